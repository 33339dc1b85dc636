// Attribute lookup of a node.
#include "fbx/Node.h"

#include "fbx/Mesh.h"

namespace fbx {

NodeAttribute* Node::nodeAttribute() const {
    if (attributes_.empty()) return nullptr;
    // An index out of range, such as the -1 the builder stores for a bad DefaultAttributeIndex,
    // falls back to the first attribute.
    if (defaultAttribute_ >= 0 && defaultAttribute_ < attributeCount())
        return attributes_[static_cast<std::size_t>(defaultAttribute_)];
    return attributes_.front();
}

Mesh* Node::meshAttribute() const {
    NodeAttribute* preferred = nodeAttribute();
    // The cast relies on type Mesh being given only to Mesh objects; other meshes are then
    // searched in attach order.
    if (preferred && preferred->attributeType() == AttributeType::Mesh) return static_cast<Mesh*>(preferred);
    for (NodeAttribute* attribute : attributes_)
        if (attribute->attributeType() == AttributeType::Mesh) return static_cast<Mesh*>(attribute);
    return nullptr;
}

}  // namespace fbx
