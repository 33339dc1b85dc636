// Double-precision vectors of the FBX reader: control points, normals,
// texture coordinates and local transforms are handed out in these.
// Plain values; components are addressed 0..3 (Vector4) or 0..1 (Vector2).
#pragma once

#include <cassert>

namespace fbx {

// x, y, z, w.
struct Vector4 {
    double data[4] = {0.0, 0.0, 0.0, 0.0};

    void setZero() { data[0] = data[1] = data[2] = data[3] = 0.0; }
    double& component(int i) { assert(i >= 0 && i < 4); return data[i]; }
    double component(int i) const { assert(i >= 0 && i < 4); return data[i]; }
};

// u, v.
struct Vector2 {
    double data[2] = {0.0, 0.0};

    void setZero() { data[0] = data[1] = 0.0; }
    double& component(int i) { assert(i >= 0 && i < 2); return data[i]; }
    double component(int i) const { assert(i >= 0 && i < 2); return data[i]; }
};

}  // namespace fbx
