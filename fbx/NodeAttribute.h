// What a node carries: a mesh, a camera, a light, ... Only meshes have data
// in this reader; other kinds are kept with their type so callers can skip them.
#pragma once

#include "fbx/Object.h"

namespace fbx {

// NOTE: the numeric values are fixed; callers compare against 4 for a mesh.
enum class AttributeType {
    Unknown = 0,
    Null = 1,
    Marker = 2,
    Skeleton = 3,
    Mesh = 4,
    Nurbs = 5,
    Patch = 6,
    Camera = 7,
    CameraSwitcher = 8,
    Light = 9,
    Line = 10,
    Shape = 11,
};

class NodeAttribute : public Object {
public:
    NodeAttribute(std::string name, AttributeType type) : Object(std::move(name)), type_(type) {}

    AttributeType attributeType() const { return type_; }

private:
    AttributeType type_;
};

}  // namespace fbx
