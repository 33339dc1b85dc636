/*
 * Builds the framebuffer the first pass draws into, with a depth render buffer and three colour
 * textures. It then sets up the screen camera and the quad that reads those textures, plus a noise
 * texture, in the second pass. It needs resourceManager and cameraList to exist, as startViewer
 * arranges.
 */
#include "app/PostProcessing.h"

#include "app/PostProQuad.h"
#include "resources/ResourceManager.h"
#include "scene/Camera.h"
#include "scene/Globals.h"

#include <GL/glew.h>

#include <cstdio>

namespace {

// NOTE: attachment 1 holds view-space positions, hence 32-bit floats and no
// filtering; attachments 0 and 2 are 8-bit and get a mip-map chain once.
GLuint createAttachment(GLenum attachment, GLint internalFormat, GLenum format, GLenum type, bool mipmapped,
                        GLsizei width, GLsizei height)
{
    // Attaches to whichever framebuffer is bound, so it is only called after initPostProcessing
    // binds gBufferFramebuffer.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A null data pointer allocates storage only; the first pass fills it.
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mipmapped ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    if (mipmapped)
        glGenerateMipmapEXT(GL_TEXTURE_2D);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

}  // namespace

void initPostProcessing()
{
    GLint maxDrawBuffers = 0;
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    // Only a warning; set-up continues.
    if (maxDrawBuffers < 3)
        std::printf("Only %d frame buffers available! 3 needed.\n", maxDrawBuffers);

    // Truncates the float size; the render buffer and all three textures take this size, e.g. 800
    // x 600 after -800.
    const GLsizei width = static_cast<GLsizei>(windowWidth);
    const GLsizei height = static_cast<GLsizei>(windowHeight);

    glGenFramebuffersEXT(1, &gBufferFramebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gBufferFramebuffer);

    glGenRenderbuffersEXT(1, &depthRenderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderbuffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                 depthRenderbuffer);

    // glDrawBuffers below routes outputs 0, 1 and 2 to these three attachments in this order.
    const GLuint colour = createAttachment(GL_COLOR_ATTACHMENT0_EXT, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, true,
                                           width, height);
    const GLuint position = createAttachment(GL_COLOR_ATTACHMENT1_EXT, GL_RGB32F_ARB, GL_RGB, GL_FLOAT, false,
                                             width, height);
    const GLuint normal = createAttachment(GL_COLOR_ATTACHMENT2_EXT, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, true,
                                           width, height);

    const int noise = resourceManager->loadTexture("textures/noise.png");

    const GLenum drawBuffers[3] = {GL_COLOR_ATTACHMENT0_EXT, GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT};
    glDrawBuffers(3, drawBuffers);

    // An incomplete framebuffer is reported but not acted on.
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        std::printf("Could not create frame buffer!\n");

    screenCamera = new Camera(Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, false);
    // In the list, the screen camera is resized by onReshape, updated by onIdle and deleted by
    // shutdown.
    cameraList->push_back(screenCamera);

    postProQuad = new PostProQuad();
    postProQuad->program = resourceManager->loadShader("shaders/ssao.shader");
    // Slot order matches the samplers texture0 to texture3 that PostProQuad::render sets: colour,
    // position, normal, noise.
    postProQuad->texture = static_cast<int>(colour);
    postProQuad->texture1 = static_cast<int>(position);
    postProQuad->texture2 = static_cast<int>(normal);
    postProQuad->texture3 = noise;
}
