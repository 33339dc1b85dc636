// Root of the imported scene: a plain group whose children are the sky box
// and one render object per mesh.
#pragma once

#include "scene/RenderNode.h"

class Scene : public RenderNode {
public:
    void update() override { RenderNode::update(); }
    void render() override { RenderNode::render(); }
};
