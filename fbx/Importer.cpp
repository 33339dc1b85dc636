// Opening and importing one FBX file.
#include "fbx/Importer.h"

#include "fbx/FileData.h"
#include "fbx/IoPluginRegistry.h"
#include "fbx/Scene.h"

namespace fbx {

Importer::Importer(std::string name, const IoPluginRegistry& registry)
    : Object(std::move(name)), registry_(registry), format_(registry.nativeReaderFormat()) {}

Importer::~Importer() = default;

bool Importer::isFbxFormat() const { return format_ == registry_.nativeReaderFormat(); }

bool Importer::fail(std::string text) {
    error_ = std::move(text);
    return false;
}

bool Importer::openFile(const std::string& fileName) {
    file_ = std::make_unique<FileData>();
    std::string error;
    if (!file_->map(fileName, error)) {
        file_.reset();
        return fail(error);
    }
    return checkHeader();
}

bool Importer::openMemory(const void* data, std::size_t size) {
    file_ = std::make_unique<FileData>();
    file_->copy(data, size);
    return checkHeader();
}

bool Importer::checkHeader() {
    // Filled in with the readers.
    return true;
}

bool Importer::importScene(Scene* scene, const ImportOptions*) {
    if (!scene) return fail("no scene to import into");
    if (!file_) return fail("no file is open");
    return fail("not implemented yet");
}

}  // namespace fbx
