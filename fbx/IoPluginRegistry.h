// The list of file readers an importer can be set to. Only the FBX reader
// reads anything; the others (dxf, obj, 3ds, dae) exist so that such files
// are recognised by name and refused.
#pragma once

#include <string>

namespace fbx {

class IoPluginRegistry {
public:
    // Reader indices, in registry order.
    static constexpr int fbxReader = 0;
    static constexpr int readerCount = 5;

    // The extension (text after the last ".", case ignored) picks the reader;
    // its index goes to `format`. False, `format` untouched, when none matches.
    [[nodiscard]] bool detectReaderFormat(const std::string& fileName, int& format) const;
    int nativeReaderFormat() const { return fbxReader; }
    // "fbx", "dxf", ... for a valid index, "" otherwise.
    const char* readerExtension(int format) const;
};

}  // namespace fbx
