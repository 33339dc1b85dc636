// Ownership of a scene's nodes and attributes.
#include "fbx/Scene.h"

namespace fbx {

Scene::Scene(std::string name) : Object(std::move(name)) { clear(); }

Scene::~Scene() = default;

void Scene::clear() {
    nodes_.clear();
    attributes_.clear();
    fileVersion_ = 0;
    root_ = createNode("RootNode");
}

Node* Scene::createNode(std::string name) {
    nodes_.push_back(std::make_unique<Node>(std::move(name)));
    return nodes_.back().get();
}

}  // namespace fbx
