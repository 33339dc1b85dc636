// Base of every object the FBX reader hands out: it carries the object's own
// name, without class prefix ("Model::", "Geometry::") or binary class suffix.
#pragma once

#include <string>

namespace fbx {

class Object {
public:
    explicit Object(std::string name) : name_(std::move(name)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // NUL-terminated; lives as long as the object.
    const char* objectName() const { return name_.c_str(); }

private:
    std::string name_;
};

}  // namespace fbx
