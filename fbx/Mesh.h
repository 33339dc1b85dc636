// A polygon mesh: control points, polygons as lists of control-point indices,
// and layers of per-vertex data. Indices are kept as the file has them: one
// may lie past the control points, and users check before they index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fbx/Buffer.h"
#include "fbx/Layer.h"
#include "fbx/NodeAttribute.h"
#include "fbx/Vector.h"

namespace fbx {

class Mesh : public NodeAttribute {
public:
    explicit Mesh(std::string name) : NodeAttribute(std::move(name), AttributeType::Mesh) {}

    int layerCount() const { return static_cast<int>(layers_.size()); }
    // Null when i is not below layerCount().
    const Layer* layerAt(int i) const {
        return i >= 0 && i < layerCount() ? layers_[static_cast<std::size_t>(i)].get() : nullptr;
    }

    int controlPointCount() const { return static_cast<int>(controlPoints_.size()); }
    // controlPointCount() points, contiguous; w is 1. Null when there are none.
    const Vector4* controlPoints() const { return controlPoints_.data(); }

    int polygonCount() const { return polygonStarts_.empty() ? 0 : static_cast<int>(polygonStarts_.size() - 1); }
    // 0 when i is not below polygonCount().
    int polygonSize(int i) const;
    // Control-point index of vertex k of polygon i; -1 when there is no such vertex.
    int polygonVertex(int i, int k) const;
    // Sum of all polygon sizes.
    int polygonVertexTotal() const { return static_cast<int>(polygonVertices_.size()); }

    // Bulk access: polygonVertexTotal() control-point indices, polygon after
    // polygon; polygon i covers [polygonStart(i), polygonStart(i + 1)).
    // polygonStart is 0 below polygon 0 and the total from polygonCount() on.
    const std::int32_t* polygonVertices() const { return polygonVertices_.data(); }
    int polygonStart(int i) const;
    // polygonCount() + 1 offsets, the last one the total; null when there are
    // no polygons.
    const std::int32_t* polygonStarts() const { return polygonStarts_.data(); }

    // Filled by the importer.
    Buffer<Vector4>& controlPointStorage() { return controlPoints_; }
    Buffer<std::int32_t>& polygonVertexStorage() { return polygonVertices_; }
    Buffer<std::int32_t>& polygonStartStorage() { return polygonStarts_; }
    Layer& addLayer() { layers_.push_back(std::make_unique<Layer>()); return *layers_.back(); }

private:
    Buffer<Vector4> controlPoints_;
    Buffer<std::int32_t> polygonVertices_;
    // polygonCount() + 1 offsets into polygonVertices_ (empty when there are no polygons).
    Buffer<std::int32_t> polygonStarts_;
    std::vector<std::unique_ptr<Layer>> layers_;
};

}  // namespace fbx
