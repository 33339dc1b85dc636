/*
 * Draws the screen-filling square of the second pass, first loading its shader with the G-buffer
 * textures and the camera and SSAO settings.
 */
#include "app/PostProQuad.h"

#include "scene/Camera.h"
#include "scene/Globals.h"

#include <GL/glew.h>

void PostProQuad::render()
{
    if (program != 0) {
        glUseProgram(program);

        // Slot k goes to unit k and the sampler named "texture" followed by k; slots left at 0 are
        // skipped.
        const std::int32_t slots[4] = {texture, texture1, texture2, texture3};
        const char* samplerNames[4] = {"texture0", "texture1", "texture2", "texture3"};
        for (int k = 0; k < 4; ++k) {
            if (slots[k] == 0)
                continue;
            const GLint location = glGetUniformLocation(program, samplerNames[k]);
            glActiveTexture(GL_TEXTURE0 + k);
            glBindTexture(GL_TEXTURE_2D, slots[k]);
            glUniform1i(location, k);
        }

        const float width = static_cast<float>(activeCamera->width);
        const float height = static_cast<float>(activeCamera->height);
        glUniform2f(glGetUniformLocation(program, "viewPort"), width, height);
        // Packs the field of view in radians, the height-to-width ratio and the clip planes; a 640
        // x 480 camera gives 0.75 as its ratio.
        glUniform4f(glGetUniformLocation(program, "viewFrustum"),
                    static_cast<float>(double(activeCamera->fov) * degreesToRadians),
                    static_cast<float>(double(activeCamera->height) / double(activeCamera->width)),
                    activeCamera->nearPlane, activeCamera->farPlane);
        glUniform1f(glGetUniformLocation(program, "radius"), ssaoRadius);
        glUniform1i(glGetUniformLocation(program, "renderMode"), renderMode);
    }

    glPushMatrix();
    glBegin(GL_QUADS);
    // Texture coordinates equal the positions, so the square's corners sample the textures'
    // corners.
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& corner : corners) {
        glTexCoord2f(corner[0], corner[1]);
        glVertex3f(corner[0], corner[1], 0.0f);
    }
    glEnd();
    glPopMatrix();
}
