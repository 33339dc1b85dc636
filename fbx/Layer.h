// One layer of a mesh: at most one element of each kind this reader keeps.
#pragma once

#include <memory>

#include "fbx/LayerElement.h"

namespace fbx {

class Layer {
public:
    // Null when the layer has no such element.
    const LayerElementNormal* normalElement() const { return normal_.get(); }
    const LayerElementUv* uvElement() const { return uv_.get(); }

    void setNormalElement(std::unique_ptr<LayerElementNormal> element) { normal_ = std::move(element); }
    void setUvElement(std::unique_ptr<LayerElementUv> element) { uv_ = std::move(element); }

private:
    std::unique_ptr<LayerElementNormal> normal_;
    std::unique_ptr<LayerElementUv> uv_;
};

}  // namespace fbx
