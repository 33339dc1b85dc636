/*
 * Runs the viewer's start-up in the data folder and adds an RGBA8 output frame buffer so frames
 * can be read back; the destructor deletes the GL objects the viewer leaves alive and restores the
 * folder and globals. A test loads a scene, points the camera with look, fills the G-buffer with
 * renderGeometry, draws the SSAO pass with resolve, then reads pixels back or saves them. Every
 * method after construction works on the application globals the constructor set.
 */
#include "harness/SsaoRig.h"

#include "app/PostProQuad.h"
#include "app/PostProcessing.h"
#include "app/Startup.h"
#include "resources/ImageLibraries.h"
#include "resources/ResourceManager.h"
#include "resources/ShaderLog.h"
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "scene/Scene.h"
#include "tools/FileOutput.h"
#include "tools/ImageFiles.h"

#include <algorithm>
#include <filesystem>
#include <list>

namespace harness {

namespace {

// Narrows each component to float for the camera's Vector3.
Vector3 toVector3(Vec3 v)
{
    return {float(v.x), float(v.y), float(v.z)};
}

}  // namespace

std::string dataPath(const std::string& relative)
{
    // An empty relative path gives the data folder with a trailing slash, which the constructor
    // uses as the working folder.
    return std::string(SOURCE_DIR) + "/data/" + relative;
}

std::string programProblems(int program)
{
    // Returns before any stage query when the value is zero, negative or not a program name GL
    // knows.
    if (program <= 0 || !glIsProgram(GLuint(program)))
        return "no program (" + std::to_string(program) + ")\n";
    std::string problems;
    GLuint stages[4] = {};
    GLsizei count = 0;
    // Fetches up to four shader names; count receives how many were written.
    glGetAttachedShaders(GLuint(program), 4, &count, stages);
    bool vertex = false, fragment = false;
    for (GLsizei i = 0; i < count; ++i) {
        GLint type = 0, compiled = 0;
        glGetShaderiv(stages[i], GL_SHADER_TYPE, &type);
        glGetShaderiv(stages[i], GL_COMPILE_STATUS, &compiled);
        vertex = vertex || type == GL_VERTEX_SHADER;
        fragment = fragment || type == GL_FRAGMENT_SHADER;
        // Any stage that is not a vertex shader is reported as "fragment".
        if (!compiled)
            problems += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " +
                        shaderLog(stages[i]);
    }
    if (!vertex)
        problems += "no vertex stage attached\n";
    if (!fragment)
        problems += "no fragment stage attached\n";
    GLint linked = 0;
    glGetProgramiv(GLuint(program), GL_LINK_STATUS, &linked);
    if (!linked)
        problems += "link: " + programLog(GLuint(program));
    return problems;
}

SsaoRig::SsaoRig(int width, int height)
    : width_(width), height_(height), startFolder_(std::filesystem::current_path().string())
{
    // Start-up as the viewer's, run in the data folder.
    static const bool imageLibraries = startImageLibraries();
    complete_ = imageLibraries;
    // Clears whatever an earlier rig left before this one fills the globals.
    resetGlobals();
    // Relative resource paths now resolve in the data folder until the destructor restores
    // startFolder_.
    std::filesystem::current_path(dataPath(""));
    // NOTE: a fresh context's unit 0: the cube map is bound there at load and
    // the sky shader reads it from there, while the quad leaves unit 3 active.
    glActiveTexture(GL_TEXTURE0);
    setFixedGlState();
    windowWidth = float(width);
    windowHeight = float(height);
    resourceManager = new ResourceManager();
    cameraList = new std::list<Camera*>();
    activeCamera = new Camera(Vector3{0, 0, -1}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, true);
    cameraList->push_back(activeCamera);
    initPostProcessing();
    // Checks the frame buffer initPostProcessing leaves bound, the G-buffer, before the output's
    // binding replaces it.
    complete_ = complete_ && glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;

    // Where the viewer draws the second pass into the window.
    glGenFramebuffersEXT(1, &output_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glGenTextures(1, &outputColour_);
    glBindTexture(GL_TEXTURE_2D, outputColour_);
    // A null pointer allocates the storage without uploading any pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter expects mipmaps, which this texture lacks; nearest keeps it
    // complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, outputColour_, 0);
    complete_ = complete_ && glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    // Unbinds so nothing draws into the output until bindOutput.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

SsaoRig::~SsaoRig()
{
    // Runs first because it reads postProQuad, the resource caches and the scene's buffers before
    // they are freed.
    deleteGlObjects();
    delete loadedScene;
    delete postProQuad;
    for (Camera* camera : *cameraList)
        delete camera;
    delete cameraList;
    resourceManager->release();
    std::filesystem::current_path(startFolder_);
    // Nothing left pointing at what was freed, nor the rig's size and mode.
    resetGlobals();
}

// The viewer never frees these; a test process makes many rigs.
void SsaoRig::deleteGlObjects()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glUseProgram(0);
    glDeleteFramebuffersEXT(1, &output_);
    glDeleteTextures(1, &outputColour_);
    glDeleteFramebuffersEXT(1, &gBufferFramebuffer);
    glDeleteRenderbuffersEXT(1, &depthRenderbuffer);
    // The quad's three textures are deleted as the G-buffer's colour attachments.
    const GLuint attachments[3] = {GLuint(postProQuad->texture), GLuint(postProQuad->texture1),
                                   GLuint(postProQuad->texture2)};
    glDeleteTextures(3, attachments);
    for (const auto& [key, name] : resourceManager->textureCache) {
        const GLuint texture = GLuint(name);
        glDeleteTextures(1, &texture);
    }
    for (const auto& [key, name] : resourceManager->shaderCache) {
        // The shader cache holds both programs and shaders, so the name is tested to pick the
        // matching delete.
        if (glIsProgram(GLuint(name)))
            glDeleteProgram(GLuint(name));
        else if (glIsShader(GLuint(name)))
            glDeleteShader(GLuint(name));
    }
    if (!loadedScene)
        return;
    // The scene's direct children that are RenderObjects give up their vertex, normal,
    // texture-coordinate and index buffers.
    for (RenderNode* child : loadedScene->children) {
        if (auto* object = dynamic_cast<RenderObject*>(child)) {
            const GLuint buffers[4] = {object->vertexBuffer, object->normalBuffer, object->texCoordBuffer,
                                       object->indexBuffer};
            glDeleteBuffers(4, buffers);
        }
    }
}

Scene* SsaoRig::loadScene(const std::string& path)
{
    loadedScene = resourceManager->loadScene(path);
    return loadedScene;
}

void SsaoRig::look(const View& view)
{
    activeCamera->eye = toVector3(view.eye);
    activeCamera->target = toVector3(view.target);
    // Rebuilds the view matrix from the new eye and target with the camera's existing up vector.
    activeCamera->viewMatrix = lookAtMatrix(activeCamera->eye, activeCamera->target, activeCamera->up);
}

Camera& SsaoRig::camera() const
{
    return *activeCamera;
}

void SsaoRig::renderGeometry()
{
    loadedScene->update();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBufferFramebuffer);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    activeCamera->render();
    loadedScene->render();
}

void SsaoRig::bindOutput()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glViewport(0, 0, width_, height_);
}

void SsaoRig::resolve(int mode, float radius)
{
    // The quad's shaders read these globals when it draws, so they are set before it renders.
    renderMode = mode;
    ssaoRadius = radius;
    bindOutput();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    screenCamera->render();
    postProQuad->render();
}

std::vector<unsigned char> SsaoRig::readImage() const
{
    // Three bytes per pixel: a 64-by-64 rig gives 12288 bytes.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * height_ * 3);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // Rows of width*3 bytes need not be a multiple of four; with width 5 each row is 15 bytes, and
    // the default alignment would pad it to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<float> SsaoRig::readAttachment(int index) const
{
    std::vector<float> values(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBufferFramebuffer);
    // The index is added to the first attachment's enum, so 0..2 pick the G-buffer's attachments;
    // four floats per pixel.
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT + index);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, values.data());
    return values;
}

void SsaoRig::saveImage(const std::string& name) const
{
    const std::vector<unsigned char> rgb = readImage();
    Image image(width_, height_, 3);
    const std::size_t row = static_cast<std::size_t>(width_) * 3;
    // GL returns the bottom row first and the PNG wants the top first, so with height 4 row 0 is
    // copied to row 3.
    for (int y = 0; y < height_; ++y)
        std::copy_n(rgb.begin() + std::ptrdiff_t(y * row), row, image.pixels.begin() + std::ptrdiff_t((height_ - 1 - y) * row));
    std::string error;
    (void)writeFileAtomically(startFolder_ + "/" + name, encodePng(image), error);
}

}  // namespace harness
