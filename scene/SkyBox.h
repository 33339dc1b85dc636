// The sky: a solid cube textured by a cube map through the sky shader, kept
// centred on the active camera's eye and sized from its far plane so that its
// corners lie near the far plane. Its children are neither updated nor drawn.
#pragma once

#include "scene/Math.h"
#include "scene/RenderNode.h"

class SkyBox : public RenderNode {
public:
    SkyBox();
    ~SkyBox() override = default;

    // Moves the cube to the active camera's eye; nothing without an active camera.
    void update() override;
    // Needs `activeCamera`. Leaves the program and the cube map bound, and no
    // array or element buffer.
    void render() override;

    // Both belong to the resource manager's caches; 0 until the creator sets them.
    int cubeMap = 0;
    int program = 0;
    Matrix4 transform;
};
