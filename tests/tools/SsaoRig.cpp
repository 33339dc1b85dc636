/*
 * Renders test scenes off screen in two passes and reads the results back. Free helpers build
 * shader programs and textures from the data folder. SsaoRig owns a G-buffer with depth and three
 * colour attachments, and a separate RGBA8 output framebuffer. The intended order is: construct it
 * with a GL context current, check complete(), call beginGeometry, draw with drawSky or drawMesh,
 * then call resolve, which samples the three attachments and a noise texture on a full-screen
 * quad, and finally readImage or readAttachment. beginGeometry stores the View in view_, and
 * drawSky, drawMesh and resolve read it from there.
 */
#include "tests/tools/SsaoRig.h"

#include "tools/FileOutput.h"
#include "tools/ImageFiles.h"
#include "tools/SkySphere.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilu.h>
#include <IL/ilut.h>

#include <fstream>
#include <iterator>

namespace ssaotest {

namespace {

std::string readText(const std::string& path)
{
    // If the file cannot be opened, the stream is in a failed state and the result is an empty
    // string, which callers treat as missing.
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

GLuint compileStage(GLenum type, const std::string& path, std::string& log)
{
    const std::string source = readText(dataPath(path));
    if (source.empty()) {
        log += path + ": missing or empty\n";
        return 0;
    }
    const GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    // On failure the compiler log is appended rather than assigned, so one log can collect errors
    // from several stages; the shader object is deleted before returning 0.
    if (!status) {
        char buffer[4096] = {};
        glGetShaderInfoLog(shader, sizeof buffer, nullptr, buffer);
        log += path + ": " + buffer;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Allocates an uninitialised width x height texture and attaches it at `attachment` to whichever
// framebuffer is currently bound, so the caller must bind the target framebuffer first. The
// texture is still bound to GL_TEXTURE_2D on return.
GLuint makeAttachment(GLenum attachment, GLint internalFormat, GLenum format, GLenum type, bool mipmapped, int width,
                      int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    // Builds the mip chain so the mipmapped minification filter has a complete texture;
    // non-mipmapped attachments use GL_NEAREST for both filters and need no levels.
    if (mipmapped)
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

}  // namespace

void initImageLibraries()
{
    // Function-local flag, so the repeated calls from loadTexture and loadCubeMap initialise the
    // libraries only once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    ilInit();
    iluInit();
    ilutRenderer(ILUT_OPENGL);
}

std::string dataPath(const std::string& relative)
{
    // SOURCE_DIR is a compile-time macro. For example, dataPath("a/b.png") becomes SOURCE_DIR +
    // "/data/a/b.png".
    return std::string(SOURCE_DIR) + "/data/" + relative;
}

GLuint buildProgram(const std::string& shaderFile, std::string& log)
{
    const std::string description = readText(dataPath(shaderFile));
    // A .shader file is a path pair: the text before the first line feed is the vertex stage path,
    // and everything after it is the fragment stage path.
    const std::size_t lineFeed = description.find('\n');
    if (lineFeed == std::string::npos) {
        // Assigns rather than appends, so this message replaces any earlier content of `log`.
        log = shaderFile + ": no line feed";
        return 0;
    }
    // Both stages are compiled before the result is checked, so `log` reports errors from both
    // when both fail.
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, description.substr(0, lineFeed), log);
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, description.substr(lineFeed + 1), log);
    if (!vertex || !fragment)
        return 0;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (!status) {
        char buffer[4096] = {};
        glGetProgramInfoLog(program, sizeof buffer, nullptr, buffer);
        log += shaderFile + ": " + buffer;
        return 0;
    }
    return program;
}

int loadTexture(const std::string& path)
{
    initImageLibraries();
    // ilutGLLoadImage takes a non-const char*, hence the cast. The temporary path string lives
    // until the end of this statement. A result of 0 means the load failed and is mapped to -1.
    const GLuint texture = ilutGLLoadImage(const_cast<char*>(dataPath(path).c_str()));
    if (texture == 0)
        return -1;
    // These parameters apply to the current GL_TEXTURE_2D binding after the load.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    return static_cast<int>(texture);
}

GLuint loadCubeMap(const std::string& folder)
{
    initImageLibraries();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    // The face targets are consecutive enums starting at POSITIVE_X, so skyFaceNames must list the
    // faces in the order +X, -X, +Y, -Y, +Z, -Z. A face that fails to load is skipped and its
    // level data stays undefined. The upload declares 8-bit RGB, so the images must load in that
    // layout.
    for (int i = 0; i < 6; ++i) {
        const std::string path = dataPath(folder + skyFaceNames[i]);
        if (!ilLoadImage(path.c_str()))
            continue;
        gluBuild2DMipmaps(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, GL_RGB, ilGetInteger(IL_IMAGE_WIDTH),
                          ilGetInteger(IL_IMAGE_HEIGHT), GL_RGB, GL_UNSIGNED_BYTE, ilGetData());
    }
    // GL has copied the pixels during gluBuild2DMipmaps, so the DevIL image can be freed here.
    ilDeleteImages(1, &image);
    return texture;
}

// Attachment 0 and attachment 2 are RGBA8 with mipmaps, and attachment 1 is RGB32F sampled
// nearest. All three are written in one pass through glDrawBuffers. complete_ ends up true only if
// both framebuffers report complete, and the constructor returns with the default framebuffer
// bound.
SsaoRig::SsaoRig(int width, int height) : width_(width), height_(height)
{
    glGenFramebuffersEXT(1, &gBuffer_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBuffer_);
    glGenRenderbuffersEXT(1, &depth_);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth_);
    attachments_[0] = makeAttachment(GL_COLOR_ATTACHMENT0_EXT, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, true, width, height);
    attachments_[1] = makeAttachment(GL_COLOR_ATTACHMENT1_EXT, GL_RGB32F_ARB, GL_RGB, GL_FLOAT, false, width, height);
    attachments_[2] = makeAttachment(GL_COLOR_ATTACHMENT2_EXT, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, true, width, height);
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT};
    // The draw-buffer list is per-framebuffer state, so it must be set while gBuffer_ is bound.
    glDrawBuffers(3, buffers);
    complete_ = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;

    glGenFramebuffersEXT(1, &output_);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glGenTextures(1, &outputColour_);
    glBindTexture(GL_TEXTURE_2D, outputColour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minification filter uses mipmaps. Without GL_NEAREST here, this single-level
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, outputColour_, 0);
    complete_ = complete_ && glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    // The viewer's fixed state that matters here.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glClearColor(0, 0, 0, 1);
}

SsaoRig::~SsaoRig()
{
    // Unbinds first so that no deleted framebuffer remains current.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &gBuffer_);
    glDeleteFramebuffersEXT(1, &output_);
    glDeleteRenderbuffersEXT(1, &depth_);
    glDeleteTextures(3, attachments_);
    glDeleteTextures(1, &outputColour_);
}

void SsaoRig::beginGeometry(const View& view)
{
    view_ = view;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBuffer_);
    glViewport(0, 0, width_, height_);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect ratio is width over height, so a 640x480 rig uses 1.333.
    gluPerspective(view.fovDegrees, double(width_) / height_, view.nearPlane, view.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(view.eye.x, view.eye.y, view.eye.z, view.target.x, view.target.y, view.target.z, 0, 1, 0);
}

void SsaoRig::drawSky(GLuint program, GLuint cubeMap)
{
    glPushMatrix();
    // Centring the cube on the eye keeps the sky at a fixed distance wherever the camera is.
    glTranslated(view_.eye.x, view_.eye.y, view_.eye.z);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "cameraRange"), float(view_.nearPlane), float(view_.farPlane));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cubeMap);
    // glutSolidCube takes the edge length. With farPlane 200 the edge is about 230.9 and the
    // corners lie 115.47 * sqrt(3), about 200, from the eye, so the whole cube stays within the
    // far plane.
    glutSolidCube(view_.farPlane / 0.86602);
    glPopMatrix();
}

void SsaoRig::drawMesh(const MeshBuilder& mesh, GLuint program, GLuint texture, Vec3 translation, double yaw,
                       double scale)
{
    // Flattens the mesh into client-side arrays on every call: 3 floats per position and normal, 2
    // per UV, and 32-bit indices.
    std::vector<float> positions, normals, uvs;
    for (const MeshVertex& v : mesh.vertices()) {
        positions.insert(positions.end(), {float(v.position.x), float(v.position.y), float(v.position.z)});
        normals.insert(normals.end(), {float(v.normal.x), float(v.normal.y), float(v.normal.z)});
        uvs.insert(uvs.end(), {float(v.u), float(v.v)});
    }
    std::vector<unsigned> indices;
    for (const auto& t : mesh.triangles())
        indices.insert(indices.end(), {unsigned(t[0]), unsigned(t[1]), unsigned(t[2])});

    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "cameraRange"), float(view_.nearPlane), float(view_.farPlane));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPushMatrix();
    // Fixed-function matrices apply to vertices in reverse order, so each vertex is turned about
    // +Y first, then scaled, then moved.
    glTranslated(translation.x, translation.y, translation.z);
    glScaled(scale, scale, scale);
    glRotated(yaw, 0, 1, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, uvs.data());
    // Reads from client memory, so the vectors above must outlive this call, which they do until
    // return.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    // Disables the arrays so that later immediate-mode drawing, such as resolve's quad, does not
    // pick up stale pointers.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopMatrix();
}

void SsaoRig::bindOutput()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glViewport(0, 0, width_, height_);
}

void SsaoRig::resolve(GLuint program, GLuint noiseTexture, int renderMode, float radius)
{
    bindOutput();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 0..1 orthographic projection lets the unit quad below cover the whole viewport.
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glUseProgram(program);
    const GLuint slots[4] = {attachments_[0], attachments_[1], attachments_[2], noiseTexture};
    const char* names[4] = {"texture0", "texture1", "texture2", "texture3"};
    // Units 0 to 2 receive the G-buffer attachments and unit 3 the noise texture, with sampler
    // uniforms texture0 to texture3 set to match.
    for (int k = 0; k < 4; ++k) {
        glActiveTexture(GL_TEXTURE0 + k);
        glBindTexture(GL_TEXTURE_2D, slots[k]);
        glUniform1i(glGetUniformLocation(program, names[k]), k);
    }
    glUniform2f(glGetUniformLocation(program, "viewPort"), float(width_), float(height_));
    // Sends the field of view in radians, then height over width, near and far. With 60 degrees at
    // 640x480 this gives 1.0472, 0.75, near and far.
    glUniform4f(glGetUniformLocation(program, "viewFrustum"), float(view_.fovDegrees * 0.017453292),
                float(double(height_) / width_), float(view_.nearPlane), float(view_.farPlane));
    glUniform1f(glGetUniformLocation(program, "radius"), radius);
    glUniform1i(glGetUniformLocation(program, "renderMode"), renderMode);
    glBegin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex3f(c[0], c[1], 0);
    }
    glEnd();
    // Leaves unit 0 active; units 1 to 3 keep their bindings.
    glActiveTexture(GL_TEXTURE0);
}

std::vector<unsigned char> SsaoRig::readImage() const
{
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width_) * height_ * 3);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, output_);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // Packs rows tightly. With the default 4-byte alignment, a width of 101 would pad each
    // 303-byte row to 304 bytes and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::vector<float> SsaoRig::readAttachment(int index) const
{
    // Four floats per pixel whatever the attachment's format; RGBA8 values come back scaled to
    // 0..1. index must be 0 to 2. gBuffer_ stays bound afterwards.
    std::vector<float> values(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT + index);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, values.data());
    return values;
}

void savePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height)
{
    Image image(width, height, 3);
    // Copies GL row y to image row height-1-y, reversing the bottom-first row order of the
    // readback.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            image.pixels[static_cast<std::size_t>(height - 1 - y) * width * 3 + x] =
                rgb[static_cast<std::size_t>(y) * width * 3 + x];
    std::string error;
    (void)writeFileAtomically(path, encodePng(image), error);
}

}  // namespace ssaotest
