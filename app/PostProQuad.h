// The full-screen quad of the second pass: its shader reads the three G-buffer
// attachments and the noise texture and computes the ambient occlusion.
#pragma once

#include "scene/RenderObject.h"

#include <cstdint>

class PostProQuad : public RenderObject {
public:
    PostProQuad() = default;

    // Binds the four texture slots to units 0 to 3, sets the SSAO uniforms from
    // `activeCamera`, `ssaoRadius` and `renderMode`, and draws the unit square.
    // Leaves the last texture unit it used active.
    void render() override;

    // Slot 0 is the inherited `texture`; slot k is always bound to unit k.
    std::int32_t texture1 = 0;
    std::int32_t texture2 = 0;
    std::int32_t texture3 = 0;
};
