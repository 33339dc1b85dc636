// Owner of the reader's top-level objects.
#include "fbx/Manager.h"

#include <algorithm>

#include "fbx/ImportOptions.h"
#include "fbx/Importer.h"
#include "fbx/Scene.h"

namespace fbx {

// Nothrow new turns an allocation failure into null rather than an exception.
Manager* Manager::create() { return new (std::nothrow) Manager(); }

// The destructor is private, so this is the only way to end a manager; the pointer dangles
// afterwards.
void Manager::destroy() { delete this; }

Manager::~Manager() {
    // Newest first, so a scene outlives nothing that was made after it.
    while (!objects_.empty()) objects_.pop_back();
}

template <typename T>
T* Manager::registerObject(std::unique_ptr<T> object) {
    // The raw pointer is taken before the move and stays valid until destroyObject() or destroy().
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
}

Importer* Manager::createImporter(const std::string& name) {
    return registerObject(std::make_unique<Importer>(name, registry_));
}

ImportOptions* Manager::createOptions(const std::string& name) {
    return registerObject(std::make_unique<ImportOptions>(name));
}

Scene* Manager::createScene(const std::string& name) { return registerObject(std::make_unique<Scene>(name)); }

void Manager::destroyObject(Object* object) {
    // Linear search by address; a pointer not found leaves the list unchanged.
    auto it = std::find_if(objects_.begin(), objects_.end(), [object](const auto& o) { return o.get() == object; });
    if (object && it != objects_.end()) objects_.erase(it);
}

}  // namespace fbx
