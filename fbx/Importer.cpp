// Opening and importing one FBX file. Opening opens the file, checks the
// header and version and parses the record tree; importing builds the scene
// from that tree. The file stays open in between and is closed after the
// import, which fails when the file changed meanwhile.
#include "fbx/Importer.h"

#include <new>

#include "fbx/AsciiParser.h"
#include "fbx/BinaryParser.h"
#include "fbx/Document.h"
#include "fbx/FileData.h"
#include "fbx/IoPluginRegistry.h"
#include "fbx/Scene.h"
#include "fbx/SceneBuilder.h"

namespace fbx {

namespace {

constexpr int oldestVersion = 6000;
constexpr int newestVersion = 7700;

std::string versionRange() {
    return "this reader reads versions " + std::to_string(oldestVersion) + " to " + std::to_string(newestVersion);
}

// What is read to tell binary from ASCII.
constexpr std::size_t headBytes = 4096;

// ASCII FBX starts with comments, blank space and then an element name.
// `whole`: the file ends with `data`; when it goes on, comments and blank
// space up to the end of `data` may be ASCII.
bool looksLikeAscii(const std::uint8_t* data, std::size_t size, bool whole) {
    std::size_t i = 0;
    if (size >= 3 && data[0] == 0xef && data[1] == 0xbb && data[2] == 0xbf) i = 3;  // UTF-8 mark
    while (i < size) {
        const char c = static_cast<char>(data[i]);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (c == ';') {
            while (i < size && data[i] != '\n') ++i;
        } else {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        }
    }
    return !whole;
}

}  // namespace

Importer::Importer(std::string name, const IoPluginRegistry& registry)
    : Object(std::move(name)), registry_(registry), format_(registry.nativeReaderFormat()) {}

Importer::~Importer() = default;

bool Importer::isFbxFormat() const { return format_ == registry_.nativeReaderFormat(); }

bool Importer::fail(std::string text) {
    error_ = std::move(text);
    return false;
}

// A file that lost bytes while it was read fails with where the reader
// found them gone; one that changed otherwise says so before what the
// reader then found wrong.
bool Importer::failReading(const std::string& stage, const std::string& what, const std::string& error) {
    std::string change;
    if (file_->cutShort()) return fail(stage + error);
    if (!file_->unchanged(change)) return fail(stage + change + "; " + what + error);
    return fail(stage + what + error);
}

void Importer::close() {
    document_.reset();
    file_.reset();
    version_ = 0;
    binary_ = false;
}

bool Importer::openFile(const std::string& fileName) {
    close();
    error_.clear();
    if (format_ < 0 || format_ >= IoPluginRegistry::readerCount)
        return fail("no reader selected (format " + std::to_string(format_) + ")");
    file_ = std::make_unique<FileData>();
    std::string error;
    if (!file_->open(fileName, error)) {
        close();
        return fail(error);
    }
    // Other readers only need the file to be there; they import nothing.
    if (!isFbxFormat()) return true;
    return openData();
}

bool Importer::openMemory(const void* data, std::size_t size) {
    close();
    error_.clear();
    file_ = std::make_unique<FileData>();
    file_->copy(data, size);
    if (!isFbxFormat()) return true;
    return openData();
}

bool Importer::openData() {
    try {
        if (readDocument()) return true;
    } catch (const std::bad_alloc&) {
        fail("out of memory while reading the file");
    }
    close();
    return false;
}

bool Importer::readDocument() {
    const std::size_t size = file_->size();
    std::uint8_t head[headBytes];
    const std::size_t headSize = std::min(size, headBytes);
    document_ = std::make_unique<Document>();
    std::string error;
    if (!file_->read(0, headSize, head, error)) return failReading("", "", error + " at byte 0");
    if (BinaryParser::hasMagic(head, headSize)) {
        BinaryParser::Header header;
        if (!BinaryParser::readHeader(head, headSize, header, error)) return fail(error);
        const std::uint32_t version = header.version;
        if (version < oldestVersion || version > newestVersion)
            return fail("unsupported binary FBX version " + std::to_string(version) + "; " + versionRange());
        BinaryParser parser(*file_, header, *document_);
        if (!parser.parse(error)) return failReading("", "malformed binary FBX: ", error);
        version_ = static_cast<int>(version);
        binary_ = true;
        return true;
    }
    if (!looksLikeAscii(head, headSize, headSize == size))
        return fail("not an FBX file: neither the binary header nor FBX text");
    AsciiParser parser(*file_, *document_);
    if (!parser.parse(error)) return failReading("", "malformed ASCII FBX: ", error);
    std::int64_t version = 0;
    const ElementId header = document_->findChild(Document::root, "FBXHeaderExtension");
    const ElementId versionElement = header == noElement ? noElement : document_->findChild(header, "FBXVersion");
    if (versionElement == noElement || !document_->integerValue(versionElement, 0, version))
        return failReading("", "", "not an FBX file: no FBXVersion in its FBXHeaderExtension");
    if (version < oldestVersion || version > newestVersion)
        return fail("unsupported ASCII FBX version " + std::to_string(version) + "; " + versionRange());
    version_ = static_cast<int>(version);
    binary_ = false;
    return true;
}

bool Importer::importScene(Scene* scene, const ImportOptions*) {
    if (!scene) return fail("no scene to import into");
    if (!file_) return fail("no file is open");
    if (!isFbxFormat()) {
        close();
        return fail(std::string("the ") + registry_.readerExtension(format_) + " reader cannot import scenes");
    }
    std::string error;
    bool ok = false;
    try {
        SceneBuilder builder(*document_, version_, *scene, file_.get());
        ok = builder.build(error);
        if (!ok) {
            failReading("import failed: ", "", error);
        } else if (!file_->unchanged(error)) {
            ok = false;
            fail("import failed: " + error);
        }
    } catch (const std::bad_alloc&) {
        fail("import failed: out of memory");
    }
    close();
    if (!ok) scene->clear();
    return ok;
}

}  // namespace fbx
