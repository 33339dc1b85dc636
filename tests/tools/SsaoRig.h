// A small off-screen copy of the viewer's two passes for testing the data
// files: a G-buffer with the viewer's attachment formats, the shader programs
// from data/shaders, textures loaded through DevIL as the viewer loads them,
// and a final image read back instead of shown. Needs a current GL context.
#pragma once

#include "tools/MeshBuilder.h"

#include <GL/glew.h>

#include <string>
#include <vector>

namespace ssaotest {

// The data folder of the source tree, where the build writes the demo data.
std::string dataPath(const std::string& relative);

// Builds the program a ".shader" file describes (vertex path, line feed,
// fragment path, relative to the data folder). Returns 0 and fills `log` with
// the compiler's or linker's words when a stage does not compile or link.
GLuint buildProgram(const std::string& shaderFile, std::string& log);

// DevIL, ILU and ILUT with the OpenGL renderer, as the viewer starts them; once.
void initImageLibraries();

// The viewer's texture loads: a 2D image with repeat and linear filters (-1 when
// DevIL cannot load it), and a cube map from the six faces in `folder`.
int loadTexture(const std::string& path);
GLuint loadCubeMap(const std::string& folder);

struct View {
    Vec3 eye;
    Vec3 target;
    double fovDegrees = 60;
    double nearPlane = 1;
    double farPlane = 200;
};

class SsaoRig {
public:
    SsaoRig(int width, int height);
    ~SsaoRig();
    SsaoRig(const SsaoRig&) = delete;
    SsaoRig& operator=(const SsaoRig&) = delete;

    bool complete() const { return complete_; }

    // Geometry pass: binds and clears the G-buffer and sets the camera.
    void beginGeometry(const View& view);
    // Draws the sky cube around the eye, as the sky box does.
    void drawSky(GLuint program, GLuint cubeMap);
    // Draws a mesh with its node placement (turn about +Y, uniform scale, move).
    void drawMesh(const MeshBuilder& mesh, GLuint program, GLuint texture, Vec3 translation = {}, double yaw = 0,
                  double scale = 1);

    // Makes the RGBA8 output target current, with a viewport covering it.
    void bindOutput();
    // Second pass into the output target, with the quad's uniforms.
    void resolve(GLuint program, GLuint noiseTexture, int renderMode, float radius);
    // The final image, RGB, bottom row first.
    std::vector<unsigned char> readImage() const;
    // One attachment of the G-buffer (0..2), RGBA floats, bottom row first.
    std::vector<float> readAttachment(int index) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    View view_;
    GLuint gBuffer_ = 0, depth_ = 0, attachments_[3] = {0, 0, 0};
    GLuint output_ = 0, outputColour_ = 0;
    bool complete_ = false;
};

// Writes an RGB image (bottom row first) as a PNG, for looking at.
void savePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height);

}  // namespace ssaotest
