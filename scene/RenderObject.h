// A render node that draws one indexed triangle mesh from buffer objects with
// one texture on unit 0 and one shader program. Its creator fills the public
// fields directly; the object owns none of the GL names it holds.
#pragma once

#include "scene/Math.h"
#include "scene/RenderNode.h"

#include <cstdint>

class RenderObject : public RenderNode {
public:
    RenderObject();
    ~RenderObject() override = default;

    void update() override { RenderNode::update(); }
    // Draws the mesh under translation x scale x rotation, then the children
    // outside that transform. Restores no program or texture binding.
    void render() override;
    virtual void setTranslation(float x, float y, float z);
    virtual void setScale(float x, float y, float z);
    // translation x scale x rotation: what render draws the mesh under.
    Matrix4 modelMatrix() const;

    std::uint32_t vertexBuffer = 0;    // 3 floats per vertex
    std::uint32_t normalBuffer = 0;    // 3 floats per vertex
    std::uint32_t texCoordBuffer = 0;  // 2 floats per vertex
    std::uint32_t indexBuffer = 0;     // unsigned 32-bit, three per triangle
    std::int32_t indexCount = 0;
    // As the resource manager returns them: 0 is "none", -1 a failed load.
    std::int32_t texture = 0;
    std::int32_t program = 0;
    Matrix4 translation;
    Matrix4 rotation;
    Matrix4 scale;
};
