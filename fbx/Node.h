// A node of the scene tree: name, children in the file's order, attached
// attributes, and its local transform ("Lcl Translation", "Lcl Rotation",
// "Lcl Scaling"). Nodes belong to their Scene.
#pragma once

#include <vector>

#include "fbx/Object.h"
#include "fbx/Vector.h"

namespace fbx {

class Mesh;
class NodeAttribute;

class Node : public Object {
public:
    explicit Node(std::string name) : Object(std::move(name)) {}

    int childCount() const { return static_cast<int>(children_.size()); }
    // Null when i is outside 0 .. childCount() - 1.
    Node* childAt(int i) const {
        return i >= 0 && i < childCount() ? children_[static_cast<std::size_t>(i)] : nullptr;
    }
    Node* parent() const { return parent_; }

    // The default attribute (the file's "DefaultAttributeIndex", else the
    // first), or null when the node has none.
    NodeAttribute* nodeAttribute() const;
    // The default attribute when it is a mesh, else the first mesh attached, else null.
    Mesh* meshAttribute() const;
    int attributeCount() const { return static_cast<int>(attributes_.size()); }

    // NOTE: each writes x, y, z (w = 1) and returns `out`. The value is the
    // node's own property, else the file's property template for nodes, else
    // FBX's default (translation 0, rotation 0, scaling 1). Rotation is Euler
    // angles in degrees.
    Vector4& localTranslation(Vector4& out) const { return write(out, translation_); }
    Vector4& localRotation(Vector4& out) const { return write(out, rotation_); }
    Vector4& localScaling(Vector4& out) const { return write(out, scaling_); }

    // Used by the importer to build the tree.
    void addChild(Node* child) { children_.push_back(child); child->parent_ = this; }
    void addAttribute(NodeAttribute* attribute) { attributes_.push_back(attribute); }
    void setDefaultAttributeIndex(int index) { defaultAttribute_ = index; }
    void setLocalTranslation(const Vector4& v) { translation_ = v; }
    void setLocalRotation(const Vector4& v) { rotation_ = v; }
    void setLocalScaling(const Vector4& v) { scaling_ = v; }

private:
    static Vector4& write(Vector4& out, const Vector4& value) {
        out.data[0] = value.data[0];
        out.data[1] = value.data[1];
        out.data[2] = value.data[2];
        out.data[3] = 1.0;
        return out;
    }

    std::vector<Node*> children_;
    Node* parent_ = nullptr;
    std::vector<NodeAttribute*> attributes_;
    int defaultAttribute_ = 0;
    Vector4 translation_{{0.0, 0.0, 0.0, 1.0}};
    Vector4 rotation_{{0.0, 0.0, 0.0, 1.0}};
    Vector4 scaling_{{1.0, 1.0, 1.0, 1.0}};
};

}  // namespace fbx
