// Per-vertex data of a mesh layer (normals, texture coordinates), kept as the
// file stores it: a direct array of values, an optional index array, and the
// mapping and reference modes that say how items find their value.
// Access by index is always safe: outside the arrays it gives zeros / -1.
#pragma once

#include <cstdint>

#include "fbx/Buffer.h"
#include "fbx/Vector.h"

namespace fbx {

// What one item of the element is attached to.
enum class MappingMode {
    None = 0,
    ByControlPoint = 1,
    ByPolygonVertex = 2,
    ByPolygon = 3,
    ByEdge = 4,
    AllSame = 5,
};

// How item k finds its value: Direct = value k; Index and IndexToDirect =
// value indexArray().at(k).
enum class ReferenceMode {
    Direct = 0,
    Index = 1,
    IndexToDirect = 2,
};

// Values of type T (Vector4 or Vector2) stored as `width` doubles each,
// the file's own layout (3 for normals, 2 for texture coordinates).
template <typename T>
class LayerElementArray {
public:
    explicit LayerElementArray(int width) : width_(width) {}

    int count() const { return static_cast<int>(values_.size() / static_cast<std::size_t>(width_)); }
    // Value k; all components 0 when k is negative or not below count().
    // Components the file does not store (w of a normal) are 0.
    T at(int k) const {
        T value;
        if (k >= 0 && k < count()) {
            const double* v = values_.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(width_);
            for (int i = 0; i < width_; ++i) value.data[i] = v[i];
        }
        return value;
    }
    // Raw access for bulk copies: count() * width() doubles.
    const double* data() const { return values_.data(); }
    int width() const { return width_; }

    Buffer<double>& storage() { return values_; }

private:
    int width_;
    Buffer<double> values_;
};

class LayerElementIndexArray {
public:
    int count() const { return static_cast<int>(indices_.size()); }
    // Index k; -1 when k is negative or not below count().
    int at(int k) const { return k >= 0 && k < count() ? indices_[static_cast<std::size_t>(k)] : -1; }
    const std::int32_t* data() const { return indices_.data(); }

    Buffer<std::int32_t>& storage() { return indices_; }

private:
    Buffer<std::int32_t> indices_;
};

class LayerElement {
public:
    virtual ~LayerElement() = default;

    MappingMode mappingMode() const { return mapping_; }
    ReferenceMode referenceMode() const { return reference_; }
    // Empty unless the file gave one (Index / IndexToDirect modes).
    const LayerElementIndexArray& indexArray() const { return indexArray_; }

    void setMappingMode(MappingMode mode) { mapping_ = mode; }
    void setReferenceMode(ReferenceMode mode) { reference_ = mode; }
    LayerElementIndexArray& indexArray() { return indexArray_; }

private:
    MappingMode mapping_ = MappingMode::None;
    ReferenceMode reference_ = ReferenceMode::Direct;
    LayerElementIndexArray indexArray_;
};

template <typename T, int Width>
class LayerElementTemplate : public LayerElement {
public:
    const LayerElementArray<T>& directArray() const { return direct_; }
    LayerElementArray<T>& directArray() { return direct_; }

private:
    LayerElementArray<T> direct_{Width};
};

// Normals: x, y, z (w reads 0).
using LayerElementNormal = LayerElementTemplate<Vector4, 3>;
// Texture coordinates: u, v.
using LayerElementUv = LayerElementTemplate<Vector2, 2>;

}  // namespace fbx
