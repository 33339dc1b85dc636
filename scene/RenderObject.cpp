/*
 * Draws one mesh through the fixed-function client arrays under the object's model matrix, then
 * its children, which render after that matrix is popped.
 */
#include "scene/RenderObject.h"

#include "scene/Camera.h"
#include "scene/Globals.h"

#include <GL/glew.h>

RenderObject::RenderObject()
    : translation(identityMatrix()), rotation(identityMatrix()), scale(identityMatrix())
{
}

void RenderObject::render()
{
    if (program != 0) {
        glUseProgram(program);
        // Only when a program is set: the active camera's near and far planes go to uniform
        // cameraRange, so activeCamera must be set whenever such an object is drawn.
        glUniform2f(glGetUniformLocation(program, "cameraRange"), activeCamera->nearPlane, activeCamera->farPlane);
    }
    if (texture != 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
    }

    glPushMatrix();
    glMultMatrixf(modelMatrix().m);

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (normalBuffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, normalBuffer);
        glNormalPointer(GL_FLOAT, 0, nullptr);
    }
    if (texCoordBuffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, texCoordBuffer);
        glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    }
    if (vertexBuffer != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
    }
    // Without an index buffer nothing is drawn; indexCount counts indices, three per triangle.
    if (indexBuffer != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    }
    // Unbinding both targets keeps later client-memory draws, such as the sky box cube, from being
    // read as buffer offsets.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glPopMatrix();

    RenderNode::render();
}

void RenderObject::setTranslation(float x, float y, float z)
{
    translation = translationMatrix(x, y, z);
}

void RenderObject::setScale(float x, float y, float z)
{
    scale = scaleMatrix(x, y, z);
}

Matrix4 RenderObject::modelMatrix() const
{
    Matrix4 model = identityMatrix();
    // multiplyMatrix multiplies on the right, so these steps build translation x scale x rotation:
    // a vertex is rotated, then scaled, then moved.
    multiplyMatrix(translation, model);
    multiplyMatrix(scale, model);
    multiplyMatrix(rotation, model);
    return model;
}
