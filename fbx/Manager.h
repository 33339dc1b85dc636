// Owner of every importer, options object and scene made through it. Objects
// stay registered until destroyObject(); destroy() ends the manager and
// whatever is still registered with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fbx/IoPluginRegistry.h"

namespace fbx {

class Importer;
class ImportOptions;
class Object;
class Scene;

class Manager {
public:
    // Null when the manager cannot be made.
    static Manager* create();
    // Destroys every registered object, then the manager itself.
    void destroy();

    // Each returns a new object registered with the manager, or null.
    Importer* createImporter(const std::string& name);
    ImportOptions* createOptions(const std::string& name);
    Scene* createScene(const std::string& name);

    IoPluginRegistry& ioPluginRegistry() { return registry_; }

    // Unregisters and deletes the object. Null, or an object this manager
    // does not hold (a node of a scene, say), is ignored.
    void destroyObject(Object* object);

    int objectCount() const { return static_cast<int>(objects_.size()); }

private:
    Manager() = default;
    ~Manager();
    template <typename T>
    T* registerObject(std::unique_ptr<T> object);

    IoPluginRegistry registry_;
    std::vector<std::unique_ptr<Object>> objects_;
};

}  // namespace fbx
