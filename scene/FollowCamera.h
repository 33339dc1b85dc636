// The fly-through camera: its eye runs along a closed path of ten points at
// 4 seconds per segment while it looks at a fixed target. Position is a pure
// function of the frame timer, and the first five completed laps each set the
// render mode once (3, 4, 5, 6, then back to 1).
#pragma once

#include "scene/Camera.h"

class FollowCamera : public Camera {
public:
    static constexpr int maxPathPoints = 10;

    FollowCamera(const Vector3& target, const Vector3& eye, const Vector3& up);

    void update() override;
    void render() override { Camera::render(); }
    void resize(int width, int height) override { Camera::resize(width, height); }

    // Points the scene never supplies stay at the origin.
    Vector3 pathPoints[maxPathPoints];
    int pointCount = maxPathPoints;
    float pathParameter = 0.0f;
    int lapCount = 0;
};
