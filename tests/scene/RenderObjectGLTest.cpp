// A render object drawing real buffers into a frame buffer object: pixels read
// back, GL state inspected afterwards, and the model transform checked through
// the GL's own feedback of transformed vertices.
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/RenderObject.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// The width and height in pixels of the colour render buffer. The tests read pixel (side / 2, side
// / 2) as the centre and (1, 1) as a corner.
constexpr int side = 16;

// Creates a buffer, uploads size bytes and unbinds the target again, so every test starts with
// both buffer bindings at 0.
GLuint makeBuffer(GLenum target, const void* data, GLsizeiptr size)
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, size, data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return name;
}

// Four buffers of an axis-aligned square from (x0, y0) to (x1, y1) at z 0,
// every vertex with the same normal and texture coordinate.
struct SquareMesh {
    // Vertices run counter-clockwise from (x0, y0), and indices 0-1-2 and 0-2-3 split the square
    // into two triangles.
    SquareMesh(float x0, float y0, float x1, float y1)
    {
        const float positions[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
        // A normal y of 0.5 ends up as blue 0.5 × 255 = 127.5, which the tests read back as 128
        // within 1.
        const float normals[] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
        // Every vertex has s = 0.25, so green is 0.25 × 255 = 63.75, read back as 64 within 1.
        const float texCoords[] = {0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 0.25f, 0.75f};
        const GLuint indices[] = {0, 1, 2, 0, 2, 3};
        buffers[0] = makeBuffer(GL_ARRAY_BUFFER, positions, sizeof positions);
        buffers[1] = makeBuffer(GL_ARRAY_BUFFER, normals, sizeof normals);
        buffers[2] = makeBuffer(GL_ARRAY_BUFFER, texCoords, sizeof texCoords);
        buffers[3] = makeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices, sizeof indices);
    }
    // Deletes all four names at once. The mesh therefore has to stay alive while any object filled
    // from it renders.
    ~SquareMesh() { glDeleteBuffers(4, buffers); }

    // Sets the four names and an index count of six, for two triangles.
    void fill(RenderObject& object) const
    {
        object.vertexBuffer = buffers[0];
        object.normalBuffer = buffers[1];
        object.texCoordBuffer = buffers[2];
        object.indexBuffer = buffers[3];
        object.indexCount = 6;
    }

    GLuint buffers[4] = {};
};


// Shows the texel of unit 0 in red, the texture coordinate s in green and the
// normal's y in blue, so each of the three arrays and the texture show up.
const char* const arraysVertexShader = R"(
varying vec2 uv;
varying vec3 normal;
void main() {
    uv = gl_MultiTexCoord0.xy;
    normal = gl_Normal;
    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
})";
// Alpha is step(near, far), which is 1 whenever the far plane is not below the near plane.
const char* const arraysFragmentShader = R"(
uniform sampler2D image;
uniform vec2 cameraRange;
varying vec2 uv;
varying vec3 normal;
void main() {
    // cameraRange is used only so that it stays an active uniform.
    gl_FragColor = vec4(texture2D(image, uv).r, uv.x, normal.y, step(cameraRange.x, cameraRange.y));
})";

// These two shaders use the fixed transform and solid red, so they only show where something was
// drawn.
const char* const plainVertexShader = "void main() { gl_Position = ftransform(); }";
const char* const redFragmentShader = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }";

// Setting both filters to GL_NEAREST makes this single-level 1×1 texture complete without mipmaps.
GLuint makeTexture(unsigned char red)
{
    const unsigned char texel[4] = {red, 0, 0, 255};
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

GLint integer(GLenum which)
{
    GLint value = -1;
    glGetIntegerv(which, &value);
    return value;
}

std::array<float, 16> modelView()
{
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// Records the model-view stack as it stands when the child is drawn.
class ProbeChild : public RenderNode {
public:
    // Does not call RenderNode::render. It only counts calls, so renders shows the parent visited
    // it exactly once.
    void render() override
    {
        ++renders;
        matrix = modelView();
    }
    int renders = 0;
    std::array<float, 16> matrix{};
};

// The tests draw into a side x side RGBA frame buffer with both stacks at the
// identity, so mesh coordinates are normalised device coordinates.
class RenderObjectGLTest : public testing_gl::GlTest {
protected:
    // Attaches a side × side RGBA8 render buffer to a new framebuffer object, so drawing and
    // glReadPixels both use it. A failed completeness check aborts the test here.
    void SetUp() override
    {
        GlTest::SetUp();
        glGenFramebuffersEXT(1, &framebuffer);
        glGenRenderbuffersEXT(1, &colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, side, side);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
        ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
        glViewport(0, 0, side, side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();

        // Only its planes are read: near 1, far 200.
        camera = new Camera(Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, true);
        // The test later expects cameraRange to equal this camera's near and far planes, so the
        // global is set before any test draws.
        activeCamera = camera;
    }
    // Clears the global before deleting the camera so it never points at freed memory. It then
    // unbinds the program and framebuffer before deleting the framebuffer and render buffer.
    void TearDown() override
    {
        activeCamera = nullptr;
        delete camera;
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glDeleteRenderbuffersEXT(1, &colour);
        glDeleteFramebuffersEXT(1, &framebuffer);
    }

    // Reads one pixel from the bound framebuffer, with y counted from the bottom row.
    std::array<int, 4> pixel(int x, int y)
    {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    GLuint framebuffer = 0;
    GLuint colour = 0;
    Camera* camera = nullptr;
};

TEST_F(RenderObjectGLTest, DrawsItsMeshAndLeavesCleanBuffersAndArrays)
{
    const SquareMesh mesh(-0.5f, -0.5f, 0.5f, 0.5f);
    const GLuint program = testing_gl::compileProgram(arraysVertexShader, arraysFragmentShader);
    const GLuint texture = makeTexture(255);
    // The real texture has red 255 and the decoy red 0. If the object bound its texture on the
    // active unit 1, unit 0 would still sample the decoy and red would read 0.
    const GLuint decoy = makeTexture(0);

    RenderObject object;
    mesh.fill(object);
    object.program = static_cast<int>(program);
    object.texture = static_cast<int>(texture);
    auto* child = new ProbeChild();
    object.addChild(child);

    // The object must select unit 0 itself rather than bind on whatever unit is active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, decoy);
    glActiveTexture(GL_TEXTURE1);
    // Unit 1 is active before rendering, so finding unit 0 active afterwards shows the object
    // switched units itself.
    const GLint depthBefore = integer(GL_MODELVIEW_STACK_DEPTH);

    object.render();
    EXPECT_NO_GL_ERROR("render");

    // The square spans −0.5 to 0.5 in device coordinates, which is pixels 4 to 12 of 16. The
    // centre (8, 8) is inside it and (1, 1) is outside.
    const auto inside = pixel(side / 2, side / 2);
    EXPECT_EQ(inside[0], 255) << "texture on unit 0";
    EXPECT_NEAR(inside[1], 64, 1) << "texture coordinate array";
    EXPECT_NEAR(inside[2], 128, 1) << "normal array";
    EXPECT_EQ(pixel(1, 1), (std::array<int, 4>{0, 0, 0, 255})) << "outside the mesh";

    // An unchanged stack depth shows that every push render made was matched by a pop.
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depthBefore);
    EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    // Nothing is restored: program, unit 0 and its texture stay.
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(program));
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(texture));

    float range[2] = {};
    // The uniform is read back from the program after rendering, so render must have set it while
    // the program was current.
    glGetUniformfv(program, glGetUniformLocation(program, "cameraRange"), range);
    EXPECT_EQ(range[0], 1.0f) << "near plane of the active camera";
    EXPECT_EQ(range[1], 200.0f) << "far plane of the active camera";
    EXPECT_EQ(child->renders, 1);

    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &decoy);
    glDeleteProgram(program);
}

TEST_F(RenderObjectGLTest, WithoutIndexBufferNothingIsDrawnButStateIsStillReset)
{
    const SquareMesh mesh(-1, -1, 1, 1);
    struct {
        const char* name;
        bool withArrays;
    } cases[] = {
        {"newly constructed object", false},
        {"arrays set, index buffer 0", true},
    };
    // A fresh program and texture for each case keep one case's bindings from making the other
    // case pass.
    for (const auto& c : cases) {
        const GLuint program = testing_gl::compileProgram(plainVertexShader, redFragmentShader);
        const GLuint texture = makeTexture(255);
        RenderObject object;
        if (c.withArrays) {
            mesh.fill(object);
            // The vertex, normal and texture-coordinate buffers are set, but an index buffer of 0
            // alone must be enough to skip drawing.
            object.indexBuffer = 0;
        }
        auto* child = new ProbeChild();
        object.addChild(child);

        // State a draw would use and that the object must not touch, except the
        // buffer bindings and client arrays that it always resets.
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture);
        // These bind the mesh's own buffers, which render must set back to 0 even though it draws
        // nothing.
        glBindBuffer(GL_ARRAY_BUFFER, mesh.buffers[0]);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.buffers[3]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        const GLint depthBefore = integer(GL_MODELVIEW_STACK_DEPTH);

        object.render();
        EXPECT_NO_GL_ERROR(c.name);

        // The square covers the whole viewport, so any draw at all would turn the centre red.
        EXPECT_EQ(pixel(side / 2, side / 2), (std::array<int, 4>{0, 0, 0, 255})) << c.name << ": drew something";
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(program)) << c.name;
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1) << c.name;
        EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), GLint(texture)) << c.name;
        EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING), 0) << c.name;
        EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY)) << c.name;
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << c.name;
        EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), depthBefore) << c.name;
        EXPECT_EQ(child->renders, 1) << c.name;

        glUseProgram(0);
        glDeleteTextures(1, &texture);
        glDeleteProgram(program);
    }
}

TEST_F(RenderObjectGLTest, ModelMatrixRotatesThenScalesThenTranslatesItsOwnMeshOnly)
{
    // One triangle whose first vertex is (1, 0, 0).
    const float positions[] = {1, 0, 0, 0, 0, 0, 1, 1, 0};
    const float zeros[] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    const GLuint indices[] = {0, 1, 2};
    GLuint buffers[4] = {makeBuffer(GL_ARRAY_BUFFER, positions, sizeof positions),
                         makeBuffer(GL_ARRAY_BUFFER, zeros, sizeof zeros),
                         makeBuffer(GL_ARRAY_BUFFER, zeros, sizeof zeros),
                         makeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices, sizeof indices)};

    // Each rotated a quarter turn about z and moved by (1, 0, 0). Only a scale
    // that differs between x and y tells scale-after-rotation from the reverse.
    struct {
        const char* name;
        float scale[3];
        float expected[3][2];  // where (1, 0, 0), the origin and (1, 1, 0) end
    } cases[] = {
        {"uniform scale", {2, 2, 2}, {{1, 2}, {1, 0}, {-1, 2}}},
        {"scale 2 in x, 3 in y", {2, 3, 1}, {{1, 3}, {1, 0}, {-1, 3}}},
    };
    for (const auto& c : cases) {
        RenderObject object;
        object.vertexBuffer = buffers[0];
        object.normalBuffer = buffers[1];
        object.texCoordBuffer = buffers[2];
        object.indexBuffer = buffers[3];
        object.indexCount = 3;
        object.setTranslation(9, 9, 9);  // replaced by the next call, not added to
        object.setTranslation(1, 0, 0);
        object.setScale(5, 5, 5);
        object.setScale(c.scale[0], c.scale[1], c.scale[2]);
        // Worked for the 2, 3, 1 case: (1, 0, 0) rotates to (0, 1, 0), scales to (0, 3, 0) and
        // moves to (1, 3). Scaling before rotating would give (0, 2, 0) and then (1, 2), so only
        // rotate, then scale, then translate matches.
        object.rotation = rotationMatrix('z', 90 * degreesToRadians);
        auto* child = new ProbeChild();
        object.addChild(child);

        // Window coordinates are object coordinates shifted by (4.5, 4.25) before the
        // model matrix, and z 0 becomes depth 0.5.
        glViewport(0, 0, 8, 8);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-4, 4, -4, 4, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0.5f, 0.25f, 0);  // a view the child must see unchanged
        const auto view = modelView();

        // 64 floats leave room for the 11 that one triangle produces: a token, a vertex count and
        // three x, y, z triples.
        std::vector<GLfloat> feedback(64);
        glFeedbackBuffer(GLsizei(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        object.render();
        // Switching back to GL_RENDER returns the number of floats written, or a negative value if
        // the buffer overflowed.
        const GLint count = glRenderMode(GL_RENDER);
        EXPECT_NO_GL_ERROR(c.name);

        ASSERT_GE(count, 11) << c.name << ": one triangle: token, vertex count, three vertices";
        ASSERT_EQ(feedback[0], GLfloat(GL_POLYGON_TOKEN)) << c.name;
        ASSERT_EQ(feedback[1], 3.0f) << c.name;
        // Feedback may start the triangle at any of its vertices, so each expected point is
        // searched for among all three.
        for (const auto& point : c.expected) {
            bool found = false;
            for (int v = 0; v < 3; ++v) {
                const float* fed = &feedback[2 + 3 * v];
                found = found || (std::fabs(fed[0] - 4.5f - point[0]) < 1e-4f &&
                                  std::fabs(fed[1] - 4.25f - point[1]) < 1e-4f && std::fabs(fed[2] - 0.5f) < 1e-4f);
            }
            EXPECT_TRUE(found) << c.name << ": no vertex at (" << point[0] << ", " << point[1] << ", 0)";
        }

        EXPECT_EQ(child->renders, 1) << c.name;
        // The child must see exactly the view captured before render, not that view multiplied by
        // the object's model matrix.
        EXPECT_EQ(child->matrix, view) << c.name << ": a child must not inherit its parent's model matrix";
    }

    glDeleteBuffers(4, buffers);
}

TEST_F(RenderObjectGLTest, ProgramZeroDrawsWithTheEarlierObjectsProgram)
{
    const SquareMesh left(-1, -1, 0, 1);
    const SquareMesh right(0, -1, 1, 1);
    const GLuint program = testing_gl::compileProgram(plainVertexShader, redFragmentShader);

    RenderObject first;
    left.fill(first);
    first.program = static_cast<int>(program);
    RenderObject second;
    right.fill(second);

    // The second object has program 0. The left mesh covers pixels 0 to 8, so pixel (4, 8) lies in
    // the first object and (12, 8) in the second.
    first.render();
    second.render();
    EXPECT_NO_GL_ERROR("render both");

    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), GLint(program));
    EXPECT_EQ(pixel(side / 4, side / 2), (std::array<int, 4>{255, 0, 0, 255})) << "first object";
    EXPECT_EQ(pixel(3 * side / 4, side / 2), (std::array<int, 4>{255, 0, 0, 255}))
        << "second object, program 0: still the first object's program, not fixed function";

    glDeleteProgram(program);
}

TEST_F(RenderObjectGLTest, MinusOneFromAFailedLoadIsHandedToOpenGL)
{
    RenderObject object;
    object.program = -1;
    object.texture = -1;
    // Unit 1 is made active first, so finding unit 0 active afterwards shows texture −1 still went
    // through the unit switch.
    glActiveTexture(GL_TEXTURE1);

    object.render();

    // As a GLuint, −1 becomes the largest possible name, which is no program, so glUseProgram
    // reports GL_INVALID_VALUE.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE)) << "program -1 must reach glUseProgram";
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0) << "texture -1 must select unit 0";
    // The name ~0u reads back through glGetIntegerv as −1.
    EXPECT_EQ(integer(GL_TEXTURE_BINDING_2D), -1) << "texture -1 must be bound";

    // The compatibility profile made a texture of the name on binding.
    const GLuint minusOne = ~0u;
    glDeleteTextures(1, &minusOne);
}

}  // namespace
