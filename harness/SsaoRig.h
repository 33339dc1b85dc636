// The viewer's own start-up and frame, off-screen, for the tests of the shaders
// and the demo data and for measuring the occlusion: a real ResourceManager
// working in the data folder, the G-buffer, screen camera and SSAO quad of
// initPostProcessing, scenes from loadScene, and the second pass drawn into a
// frame buffer of the rig's own so it can be read back. Holds the application
// globals for its life and clears them afterwards; one rig at a time. Needs a
// current GL context.
#pragma once

#include "tools/Vec3.h"

#include <GL/glew.h>

#include <string>
#include <vector>

class Camera;
class Scene;

namespace harness {

// The data folder of the source tree, where the build writes the demo data.
std::string dataPath(const std::string& relative);

// Empty when `program` (a loadShader result) has a vertex and a fragment stage
// that both compiled and has linked; otherwise what is wrong, with the
// compiler's and linker's logs. The resource manager prints such failures but
// still hands the program out.
std::string programProblems(int program);

struct View {
    Vec3 eye;
    Vec3 target;
};

class SsaoRig {
public:
    SsaoRig(int width, int height);
    ~SsaoRig();
    SsaoRig(const SsaoRig&) = delete;
    SsaoRig& operator=(const SsaoRig&) = delete;

    // The image libraries started, and both the G-buffer and the rig's output
    // frame buffer are complete.
    bool complete() const { return complete_; }

    // The scene becomes `loadedScene`, owned by the rig; null when loading failed.
    // A scene with a camera path makes its follow camera the active one.
    Scene* loadScene(const std::string& path);
    // Points the active camera from the eye at the target.
    void look(const View& view);
    Camera& camera() const;

    // First pass of the viewer's frame: the scene is updated (the sky follows
    // the camera), then drawn into the cleared G-buffer through the active camera.
    void renderGeometry();
    // Makes the rig's RGBA8 output current, with a viewport covering it.
    void bindOutput();
    // Second pass into the output: the screen camera and the SSAO quad, with
    // `renderMode` and `ssaoRadius` set first.
    void resolve(int mode, float radius);

    // The final image, RGB, bottom row first.
    std::vector<unsigned char> readImage() const;
    // One attachment of the G-buffer (0..2), RGBA floats, bottom row first.
    std::vector<float> readAttachment(int index) const;
    // Writes the final image as a PNG into the folder the rig was made in, for looking at.
    void saveImage(const std::string& name) const;

private:
    void deleteGlObjects();

    int width_, height_;
    std::string startFolder_;
    GLuint output_ = 0, outputColour_ = 0;
    bool complete_ = false;
};

}  // namespace harness
