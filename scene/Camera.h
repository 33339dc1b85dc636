// A camera prepares one drawing pass: viewport, projection and, for a
// perspective camera, the view matrix. Cameras live in `cameraList`, never in
// the scene tree.
#pragma once

#include "scene/Math.h"
#include "scene/RenderNode.h"

class Camera : public RenderNode {
public:
    Camera(const Vector3& target, const Vector3& eye, const Vector3& up, bool isPerspective);
    ~Camera() override = default;

    void render() override;
    // A height below 1 is raised to 1; the width is taken as given.
    virtual void resize(int width, int height);

    // Input hooks; the cameras of this viewer ignore input.
    virtual void onKeyDown(unsigned char key);
    virtual void onKeyUp(unsigned char key);
    virtual void onMouseDown(int button, int x, int y);
    virtual void onMouseUp(int button, int x, int y);
    virtual void onMouseMove(int x, int y);

    bool isPerspective;
    Vector3 eye;
    Vector3 target;
    Vector3 up;
    Matrix4 viewMatrix;
    Matrix4 projectionMatrix;
    int width = 0;
    int height = 1;
    float fov;
    float nearPlane;
    float farPlane;
};
