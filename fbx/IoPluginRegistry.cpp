// Reader detection by file-name extension.
#include "fbx/IoPluginRegistry.h"

#include <cctype>

namespace fbx {

namespace {

// Registry order; the index is the reader's format number.
constexpr const char* readerExtensions[IoPluginRegistry::readerCount] = {"fbx", "dxf", "obj", "3ds", "dae"};

// True only when text from `from` to its end equals `word`. Text is lowercased but word is not, so
// words must be lowercase. "a.FBX" from 2 matches "fbx"; "a.fbx2" fails the length test below.
bool equalsIgnoringCase(const std::string& text, std::size_t from, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (from + i >= text.size()) return false;
        if (std::tolower(static_cast<unsigned char>(text[from + i])) != word[i]) return false;
    }
    return from + i == text.size();
}

}  // namespace

// Only the text after the last dot counts. "scene.obj.fbx" gives 0, the FBX reader, while "scene."
// and "dir.v2/file" match nothing.
bool IoPluginRegistry::detectReaderFormat(const std::string& fileName, int& format) const {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return false;
    for (int i = 0; i < readerCount; ++i) {
        if (equalsIgnoringCase(fileName, dot + 1, readerExtensions[i])) {
            format = i;
            return true;
        }
    }
    return false;
}

const char* IoPluginRegistry::readerExtension(int format) const {
    return format >= 0 && format < readerCount ? readerExtensions[format] : "";
}

}  // namespace fbx
