// Reads one FBX file (binary or ASCII, versions 6000 to 7700) into a Scene.
// openFile opens the file, checks its header and version and parses its
// record tree; importScene gives the tree meaning (nodes, meshes, decoded
// arrays). Failures leave their reason in lastErrorText(), with the byte
// offset (binary) or line (ASCII) where the file went wrong; a file that
// shrinks or changes before the import is done makes it fail.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "fbx/Object.h"

namespace fbx {

class ImportOptions;
class IoPluginRegistry;
class Scene;
class FileData;
class Document;

class Importer : public Object {
public:
    // Files whose node tree is deeper than this are refused, so that callers
    // may walk the tree recursively.
    static constexpr int maxNodeDepth = 1000;

    Importer(std::string name, const IoPluginRegistry& registry);
    ~Importer() override;

    // A reader index of the registry; the FBX reader until set.
    void setFileFormat(int format) { format_ = format; }
    int fileFormat() const { return format_; }
    bool isFbxFormat() const;

    // With the FBX reader: opens the file, checks the header and version and
    // parses the records. With another reader: only checks that the file can
    // be read (that reader imports nothing).
    [[nodiscard]] bool openFile(const std::string& fileName);
    // The same for bytes in memory (copied), for tests and fuzzing.
    [[nodiscard]] bool openMemory(const void* data, std::size_t size);

    // Builds the opened file's content into `scene` (cleared first; left
    // with only its root on failure) and closes the file. `options` may be
    // null; the reader reads nodes and meshes whatever they say.
    [[nodiscard]] bool importScene(Scene* scene, const ImportOptions* options);

    const std::string& lastErrorText() const { return error_; }
    // Version from the header of the opened file, 0 when none is open.
    int fileVersion() const { return version_; }
    bool isBinary() const { return binary_; }

private:
    bool fail(std::string text);
    bool failReading(const std::string& stage, const std::string& what, const std::string& error);
    bool openData();
    bool readDocument();
    void close();

    const IoPluginRegistry& registry_;
    int format_;
    std::unique_ptr<FileData> file_;
    std::unique_ptr<Document> document_;
    std::string error_;
    int version_ = 0;
    bool binary_ = false;
};

}  // namespace fbx
