// An imported scene: the root node ("RootNode", no attribute) and every node
// and attribute under it. The scene owns them all; they die with it.
#pragma once

#include <memory>
#include <vector>

#include "fbx/Node.h"
#include "fbx/NodeAttribute.h"
#include "fbx/Object.h"

namespace fbx {

class Scene : public Object {
public:
    explicit Scene(std::string name);
    ~Scene() override;

    // Never null for a scene made by the Manager.
    Node* rootNode() const { return root_; }

    // The file's version (6100, 7400, ...), 0 before an import.
    int fileVersion() const { return fileVersion_; }

    // Used by the importer: drop everything but a fresh root, then add objects.
    void clear();
    Node* createNode(std::string name);
    template <typename T, typename... Args>
    T* createAttribute(Args&&... args) {
        attributes_.push_back(std::make_unique<T>(std::forward<Args>(args)...));
        return static_cast<T*>(attributes_.back().get());
    }
    void setFileVersion(int version) { fileVersion_ = version; }

private:
    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<std::unique_ptr<NodeAttribute>> attributes_;
    Node* root_ = nullptr;
    int fileVersion_ = 0;
};

}  // namespace fbx
