// Stand-ins for the objects the application shell drives: a camera, a scene,
// a quad and a resource manager that report every call they receive, and a
// reset of the application globals for test fixtures.
#pragma once

#include "app/PostProQuad.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/Scene.h"

#include <functional>
#include <string>
#include <utility>

namespace recording {

using Sink = std::function<void(const std::string&)>;

using ::resetGlobals;

// A perspective camera whose every operation is reported as "<label> <call>".
// `onRender` may add what the GL looks like at that moment.
class Camera : public ::Camera {
public:
    Camera(std::string label, Sink sink, std::function<std::string()> onRender = {})
        : ::Camera(Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, true),
          label(std::move(label)), sink(std::move(sink)), onRender(std::move(onRender))
    {
    }
    ~Camera() override { sink(label + " delete"); }

    void update() override { sink(label + " update"); }
    void render() override { sink(label + " render" + (onRender ? " " + onRender() : "")); }
    void resize(int w, int h) override
    {
        sink(label + " resize " + std::to_string(w) + " " + std::to_string(h));
        ::Camera::resize(w, h);
    }
    void onKeyDown(unsigned char key) override { sink(label + " keyDown " + std::to_string(key)); }
    void onKeyUp(unsigned char key) override { sink(label + " keyUp " + std::to_string(key)); }
    void onMouseDown(int b, int x, int y) override { sink(label + " mouseDown " + triple(b, x, y)); }
    void onMouseUp(int b, int x, int y) override { sink(label + " mouseUp " + triple(b, x, y)); }
    void onMouseMove(int x, int y) override { sink(label + " move " + std::to_string(x) + " " + std::to_string(y)); }

    std::string label;
    Sink sink;
    std::function<std::string()> onRender;

private:
    static std::string triple(int a, int b, int c)
    {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
    }
};

class Scene : public ::Scene {
public:
    Scene(Sink sink, std::function<std::string()> onRender = {})
        : sink(std::move(sink)), onRender(std::move(onRender))
    {
    }
    ~Scene() override { sink("scene delete"); }
    void update() override { sink("scene update"); }
    void render() override { sink("scene render" + (onRender ? " " + onRender() : "")); }

    Sink sink;
    std::function<std::string()> onRender;
};

class Quad : public PostProQuad {
public:
    Quad(Sink sink, std::function<std::string()> onRender = {}) : sink(std::move(sink)), onRender(std::move(onRender))
    {
    }
    ~Quad() override { sink("quad delete"); }
    void render() override { sink("quad render" + (onRender ? " " + onRender() : "")); }

    Sink sink;
    std::function<std::string()> onRender;
};

class Resources : public ResourceManager {
public:
    explicit Resources(Sink sink) : sink(std::move(sink)) {}
    ~Resources() override { sink("resources delete"); }

    Sink sink;
};

}  // namespace recording
