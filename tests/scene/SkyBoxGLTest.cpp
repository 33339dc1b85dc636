// The sky box on a real GL context: where update puts it, the size and centre
// of the drawn cube (captured with GL feedback), what it binds and which
// program it uses, and the matrix stack it leaves behind.
#include "scene/Camera.h"
#include "scene/Globals.h"
#include "scene/SkyBox.h"
#include "tests/support/GlTestContext.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Window coordinates equal object coordinates plus 500 in x and y (see drawnBounds).
constexpr float feedbackHalfRange = 500.0f;

// Holds the running minimum and maximum of the object-space vertices. The ±1e9 starting values let
// the first vertex set both. vertices shows whether anything was drawn, since size() of an empty
// Bounds is negative.
struct Bounds {
    float low[3] = {1e9f, 1e9f, 1e9f};
    float high[3] = {-1e9f, -1e9f, -1e9f};
    int vertices = 0;

    float size(int axis) const { return high[axis] - low[axis]; }
    // Gives the midpoint on each axis, which equals the eye coordinate when the cube is centred on
    // the eye.
    float centre(int axis) const { return 0.5f * (high[axis] + low[axis]); }
};

// Renders the node in feedback mode under an orthographic projection that maps
// object space one to one onto a 1000-pixel viewport, and gives the object-space
// bounds of every polygon vertex drawn. The model-view matrix is taken as found.
Bounds drawnBounds(RenderNode& node)
{
    // 1000 pixels over 1000 units gives one unit per pixel, so window x and y are object x and y
    // plus 500.
    glViewport(0, 0, 1000, 1000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With near −500 and far 500, depth is (1 − z / 500) / 2. The conversion below inverts this as
    // z = (1 − 2 × depth) × 500; for example, depth 0.25 gives z = 250.
    glOrtho(-feedbackHalfRange, feedbackHalfRange, -feedbackHalfRange, feedbackHalfRange, -feedbackHalfRange,
            feedbackHalfRange);
    glMatrixMode(GL_MODELVIEW);

    // If this buffer overflowed, glRenderMode would return a negative count. The parsing loop
    // would then read nothing and vertices would stay 0.
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    node.render();
    const GLint count = glRenderMode(GL_RENDER);

    Bounds bounds;
    // Only polygon tokens are expected. Any other token has a different record length, so parsing
    // stops there and the test fails.
    for (GLint i = 0; i < count;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) {
            ADD_FAILURE() << "unexpected feedback token " << token;
            break;
        }
        const GLint corners = static_cast<GLint>(buffer[i++]);
        // GL_3D writes three floats per vertex, so i advances by three for each corner.
        for (GLint v = 0; v < corners; ++v, i += 3) {
            const float object[3] = {buffer[i] - feedbackHalfRange, buffer[i + 1] - feedbackHalfRange,
                                     (1.0f - 2.0f * buffer[i + 2]) * feedbackHalfRange};
            for (int axis = 0; axis < 3; ++axis) {
                bounds.low[axis] = std::min(bounds.low[axis], object[axis]);
                bounds.high[axis] = std::max(bounds.high[axis], object[axis]);
            }
            ++bounds.vertices;
        }
    }
    return bounds;
}

GLint integerState(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The fragment colour uses cameraRange, which keeps the uniform active so glGetUniformLocation can
// find it.
GLuint compileProgram()
{
    const char* vertex = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
    const char* fragment = "#version 110\nuniform vec2 cameraRange;\n"
                           "void main() { gl_FragColor = vec4(cameraRange / 255.0, 0.0, 1.0); }\n";
    return testing_gl::compileProgram(vertex, fragment);
}

// Binding the name once makes it a cube-map texture object with no images. Unbinding it leaves
// GL_TEXTURE_BINDING_CUBE_MAP at 0 for the tests.
GLuint makeCubeMap()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    return name;
}

// The GL's own report of each call it rejected, in order.
std::vector<std::string> rejectedCalls;

// Keeps only messages of the error type, whose text is later searched for the names of GL
// functions.
void GLAPIENTRY recordError(GLenum, GLenum type, GLuint, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type == GL_DEBUG_TYPE_ERROR)
        rejectedCalls.emplace_back(message);
}

// Counts the calls that reach it.
class CountingNode : public RenderNode {
public:
    // deletions is a reference, so the count survives the node's own deletion. The counter must
    // therefore outlive the node.
    explicit CountingNode(int& deletions) : deletions(deletions) {}
    ~CountingNode() override { ++deletions; }
    // Neither update nor render forwards to RenderNode, so the counts reflect only calls made
    // directly on this node.
    void update() override { ++updates; }
    void render() override { ++renders; }

    int& deletions;
    int updates = 0;
    int renders = 0;
};

}  // namespace

class SkyBoxGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        testing_gl::GlTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glActiveTexture(GL_TEXTURE0);
    }
    // Deletes whatever camera makeCamera left in the global. A test that deletes the camera itself
    // must set the global to nullptr, as the first test does.
    void TearDown() override
    {
        delete activeCamera;
        activeCamera = nullptr;
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
    }

    // The camera is held only through activeCamera and is freed in TearDown.
    void makeCamera(Vector3 eye, Vector3 target, Vector3 up)
    {
        activeCamera = new Camera(target, eye, up, true);
    }
};

TEST_F(SkyBoxGLTest, UpdateMovesTheCubeToTheEyeWithoutTurningIt)
{
    SkyBox sky;
    // With no camera yet, update must leave the transform as the identity.
    sky.update();
    const Matrix4 identity = identityMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sky.transform[i], identity[i]) << "without a camera, element " << i;

    // Up along x and a target off every axis mean that any rotation copied into the transform
    // would break the exact comparison with a pure translation to the eye.
    makeCamera({10, 2, -5}, {3, 4, 5}, {1, 0, 0});
    sky.update();
    const Matrix4 expected = translationMatrix(10, 2, -5);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sky.transform[i], expected[i]) << "element " << i;

    delete activeCamera;
    activeCamera = nullptr;
    // Once the camera is gone, update keeps the last translation rather than resetting it.
    sky.update();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sky.transform[i], expected[i]) << "camera gone, element " << i;
}

TEST_F(SkyBoxGLTest, CubeIsCentredOnTheEyeAndSizedFromTheFarPlane)
{
    const struct {
        const char* name;
        float farPlane;
        float side;
    } cases[] = {
        {"follow camera's far plane", 200.0f, 230.94155f},
        {"half the far plane", 100.0f, 115.470775f},
        {"far plane 1", 1.0f, 1.1547078f},
    };
    // Every case uses the same eye and changes only the far plane. The side scales with the far
    // plane: 115.470775 × 2 = 230.94155.
    makeCamera({10, 2, -5}, {0, 0, 0}, {0, 1, 0});
    for (const auto& c : cases) {
        activeCamera->farPlane = c.farPlane;
        SkyBox sky;
        sky.update();
        const Bounds drawn = drawnBounds(sky);
        // An ASSERT here keeps a case that drew nothing from comparing the sizes of empty bounds.
        ASSERT_GT(drawn.vertices, 0) << c.name;
        const float eye[3] = {10, 2, -5};
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(drawn.size(axis), c.side, 2e-4f) << c.name << ", axis " << axis;
            EXPECT_NEAR(drawn.centre(axis), eye[axis], 1e-3f) << c.name << ", axis " << axis;
        }
        EXPECT_NO_GL_ERROR(c.name);
    }
}

TEST_F(SkyBoxGLTest, CubeIsWholeWithBufferObjectsLeftBound)
{
    // Loading a mesh leaves its texture-coordinate and index buffers bound,
    // and the sky is the first thing the next frame draws.
    makeCamera({10, 2, -5}, {0, 0, 0}, {0, 1, 0});
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    const float texCoords[6] = {0, 0, 1, 0, 1, 1};
    const unsigned indices[3] = {0, 1, 2};
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof texCoords, texCoords, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);

    SkyBox sky;
    sky.update();
    const Bounds drawn = drawnBounds(sky);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    ASSERT_GT(drawn.vertices, 0);
    // Expects the side the previous test found for a far plane of 200.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(drawn.size(axis), 230.94155f, 2e-4f) << "axis " << axis;
    EXPECT_NO_GL_ERROR("drawing with buffers bound");
}

TEST_F(SkyBoxGLTest, ProgramZeroDrawsFixedFunctionWithTheCubeMapOnTheActiveUnit)
{
    makeCamera({0, 0, 0}, {0, 0, 10}, {0, 1, 0});
    const GLuint earlier = compileProgram();
    // An earlier program is current, and render with program 0 must reset the current program to 0
    // rather than keep it.
    glUseProgram(earlier);
    SkyBox sky;
    sky.cubeMap = static_cast<int>(makeCubeMap());
    // With unit 1 active, the cube map must be bound to unit 1. Switching back to unit 0 below
    // shows that unit 0 stayed unbound.
    glActiveTexture(GL_TEXTURE1);

    const Bounds drawn = drawnBounds(sky);
    EXPECT_GT(drawn.vertices, 0) << "the cube is still drawn";
    EXPECT_EQ(integerState(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(integerState(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_CUBE_MAP), sky.cubeMap);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    EXPECT_NO_GL_ERROR("drawing with program 0");
}

TEST_F(SkyBoxGLTest, ProgramReceivesTheCameraRangeAndStaysCurrent)
{
    makeCamera({0, 0, 0}, {0, 0, 10}, {0, 1, 0});
    SkyBox sky;
    sky.program = static_cast<int>(compileProgram());
    sky.cubeMap = static_cast<int>(makeCubeMap());
    glMatrixMode(GL_MODELVIEW);
    sky.render();
    EXPECT_EQ(integerState(GL_CURRENT_PROGRAM), sky.program);
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_CUBE_MAP), sky.cubeMap);
    GLfloat range[2] = {};
    glGetUniformfv(static_cast<GLuint>(sky.program),
                   glGetUniformLocation(static_cast<GLuint>(sky.program), "cameraRange"), range);
    // These are the near and far planes of a camera made by makeCamera, the same 1 and 200 the
    // render object tests expect.
    EXPECT_EQ(range[0], 1.0f);
    EXPECT_EQ(range[1], 200.0f);
    EXPECT_NO_GL_ERROR("drawing with a program");
}

TEST_F(SkyBoxGLTest, ProgramMinusOneFromAFailedLoadIsHandedToOpenGL)
{
    // Only the GL's debug output shows that the uniform look-up was made: it
    // fails on -1 without changing any state.
    makeCamera({0, 0, 0}, {0, 0, 10}, {0, 1, 0});
    SkyBox sky;
    sky.program = -1;
    sky.cubeMap = -1;
    rejectedCalls.clear();
    // Synchronous output makes the callback run inside each rejected call, so every message is
    // recorded before render returns.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(recordError, nullptr);
    glEnable(GL_DEBUG_OUTPUT);
    sky.render();
    glDisable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(nullptr, nullptr);
    // Drains the errors left by the rejected calls, so later checks start from GL_NO_ERROR.
    while (glGetError() != GL_NO_ERROR) {
    }

    // Matches by substring, so it relies on the driver naming the rejected function in its message
    // text.
    const auto rejected = [](const char* call) {
        return std::any_of(rejectedCalls.begin(), rejectedCalls.end(),
                           [&](const std::string& message) { return message.find(call) != std::string::npos; });
    };
    EXPECT_TRUE(rejected("glUseProgram")) << "-1 must reach glUseProgram";
    EXPECT_TRUE(rejected("glGetUniformLocation")) << "-1 is not 0: \"cameraRange\" must be looked up in it";
    // The name ~0u reads back through glGetIntegerv as −1.
    EXPECT_EQ(integerState(GL_TEXTURE_BINDING_CUBE_MAP), -1) << "cube map -1 must be bound";

    // The compatibility profile made a texture of the name on binding.
    const GLuint minusOne = ~0u;
    glDeleteTextures(1, &minusOne);
}

TEST_F(SkyBoxGLTest, ModelViewStackIsLeftAsFound)
{
    makeCamera({4, 5, 6}, {0, 0, 0}, {0, 1, 0});
    SkyBox sky;
    sky.update();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    // Draws inside a pushed matrix with a rotation on top, so render must restore both the matrix
    // values and the stack depth exactly.
    glPushMatrix();
    glRotatef(30, 0, 1, 0);
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    const GLint depth = integerState(GL_MODELVIEW_STACK_DEPTH);

    sky.render();

    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_EQ(integerState(GL_MODELVIEW_STACK_DEPTH), depth);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], before[i]) << "element " << i;
    glPopMatrix();
    EXPECT_NO_GL_ERROR("drawing inside a pushed matrix");
}

TEST_F(SkyBoxGLTest, ChildIsNeitherUpdatedNorDrawnButDeletedWithTheSkyBox)
{
    makeCamera({0, 0, 0}, {0, 0, 10}, {0, 1, 0});
    int deletions = 0;
    auto* sky = new SkyBox();
    auto* child = new CountingNode(deletions);
    // After addChild, the sky is responsible for deleting the child.
    sky->addChild(child);
    sky->update();
    sky->render();
    EXPECT_EQ(child->updates, 0);
    EXPECT_EQ(child->renders, 0);
    // Deleting the sky must delete the child exactly once, even though the sky never passed update
    // or render on to it.
    delete sky;
    EXPECT_EQ(deletions, 1);
}
