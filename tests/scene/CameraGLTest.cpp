// Camera sizing and what its render leaves in the GL: viewport, projection
// and model-view are read back from the context, not from the object.
#include "scene/Camera.h"
#include "scene/FollowCamera.h"
#include "scene/Globals.h"
#include "tests/support/GlTestContext.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using Elements = std::array<float, 16>;

// Elements are column-major, the order glGetFloatv returns.
constexpr Elements identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Reads the 16 elements of the matrix now on top of the stack named by which.
Elements glMatrix(GLenum which)
{
    Elements result{};
    glGetFloatv(which, result.data());
    return result;
}

// Copies by index, so the comparisons below assume Matrix4 keeps GL's column-major order.
Elements elementsOf(const Matrix4& m)
{
    Elements result{};
    for (int i = 0; i < 16; ++i)
        result[i] = m[i];
    return result;
}

class CameraGLTest : public testing_gl::GlTest {
protected:
    // The camera reads the window-size globals. frameTimer is cleared so no timer from another
    // test is left in use. TearDown restores the size.
    void SetUp() override
    {
        GlTest::SetUp();
        windowWidth = 800.0f;
        windowHeight = 600.0f;
        frameTimer = nullptr;
    }
    void TearDown() override
    {
        windowWidth = 800.0f;
        windowHeight = 600.0f;
    }
};

// A height of zero or less becomes 1, so the perspective aspect is 800 / 1 = 800. For 800 by 600
// it is 800 / 600, which is 1.3333334f.
TEST_F(CameraGLTest, ResizeThenRenderSetsViewportProjectionAndView)
{
    struct {
        const char* name;
        bool perspective;
        int width;
        int height;
        int expectedHeight;
        float expectedAspect;  // perspective only
    } cases[] = {
        {"perspective 800x600", true, 800, 600, 600, 1.3333334f},
        {"perspective, height 0 is raised to 1", true, 800, 0, 1, 800.0f},
        {"perspective, negative height is raised to 1", true, 800, -5, 1, 800.0f},
        {"orthographic ignores the size", false, 1024, 768, 768, 0.0f},
        {"orthographic, height 0 is raised to 1", false, 640, 0, 1, 0.0f},
    };
    for (const auto& c : cases) {
        // The screen camera's arguments for the orthographic cases: eye on target.
        const Vector3 target = c.perspective ? Vector3{1, 2, 13} : Vector3{0, 0, 0};
        const Vector3 eye = c.perspective ? Vector3{1, 2, 3} : Vector3{0, 0, 0};
        Camera camera(target, eye, Vector3{0, 1, 0}, c.perspective);
        camera.resize(c.width, c.height);
        EXPECT_EQ(camera.width, c.width) << c.name;
        EXPECT_EQ(camera.height, c.expectedHeight) << c.name;

        // Leave junk on both stacks and the projection stack selected.
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(7, 8, 9);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glScalef(3, 3, 3);

        // render must choose and reload both stacks itself, whatever matrices and mode the caller
        // left.
        camera.render();
        EXPECT_NO_GL_ERROR(c.name);

        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[0], 0) << c.name;
        EXPECT_EQ(viewport[1], 0) << c.name;
        EXPECT_EQ(viewport[2], c.width) << c.name;
        EXPECT_EQ(viewport[3], c.expectedHeight) << c.name;

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW) << c.name << ": the model-view stack stays selected";

        // The orthographic elements match glOrtho(0, 1, 0, 1, -1, 1): 2 / (1 - 0) = 2 and -(1 + 0)
        // / 1 = -1 on x and y. This holds for any window size.
        const Elements expectedProjection =
            c.perspective ? elementsOf(perspectiveMatrix(60, c.expectedAspect, 1, 200))
                          : Elements{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
        // The view of eye (1, 2, 3) looking along +z; the orthographic camera loads none.
        const Elements expectedModelView =
            c.perspective ? Elements{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, -2, 3, 1} : identity;
        EXPECT_EQ(glMatrix(GL_PROJECTION_MATRIX), expectedProjection) << c.name;
        // Looking from (1, 2, 3) along +z with up +y, the side axis is (-1, 0, 0), up stays (0, 1,
        // 0) and the back axis is (0, 0, -1). The translation is minus each axis dotted with the
        // eye: 1, -2 and 3.
        EXPECT_EQ(glMatrix(GL_MODELVIEW_MATRIX), expectedModelView) << c.name;
    }
}

// The size is read from the globals when the camera is built and cast to int. 799.9 becomes 799,
// 600.99 becomes 600, and a height of 0 is raised to 1.
TEST_F(CameraGLTest, ConstructionTakesTheCurrentWindowSizeTruncated)
{
    struct {
        const char* name;
        float windowWidth;
        float windowHeight;
        int expectedWidth;
        int expectedHeight;
    } cases[] = {
        {"default window", 800.0f, 600.0f, 800, 600},
        {"fractions are truncated", 799.9f, 600.99f, 799, 600},
        {"size changed before construction", 1024.0f, 768.0f, 1024, 768},
        {"zero height is raised to 1", 320.0f, 0.0f, 320, 1},
    };
    for (const auto& c : cases) {
        windowWidth = c.windowWidth;
        windowHeight = c.windowHeight;
        for (const bool perspective : {true, false}) {
            Camera camera(Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, perspective);
            EXPECT_EQ(camera.width, c.expectedWidth) << c.name << (perspective ? ", perspective" : ", ortho");
            EXPECT_EQ(camera.height, c.expectedHeight) << c.name << (perspective ? ", perspective" : ", ortho");
        }
    }
}

// Records each call into a log the test owns. The log must outlive the child, which the camera
// deletes.
class RecordingChild : public RenderNode {
public:
    explicit RecordingChild(std::vector<std::string>& log) : log(log) {}
    ~RecordingChild() override { log.push_back("delete"); }
    void update() override { log.push_back("update"); }
    void render() override { log.push_back("render"); }
    std::vector<std::string>& log;
};

// A child added to either camera is deleted with it, which logs "delete". With frameTimer null,
// the follow camera's update needs no timer.
TEST_F(CameraGLTest, CamerasPassOnlyWhatTheirClassPassesToChildren)
{
    const Vector3 target{0, 0, 10}, eye{0, 0, 0}, up{0, 1, 0};
    struct {
        const char* name;
        std::function<Camera*()> make;
        std::vector<std::string> expected;
    } cases[] = {
        {"camera: update reaches children, render does not",
         [&] { return new Camera(target, eye, up, true); }, {"update", "delete"}},
        {"follow camera: neither reaches children",
         [&] { return new FollowCamera(target, eye, up); }, {"delete"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        Camera* camera = c.make();
        camera->addChild(new RecordingChild(log));
        camera->update();
        camera->render();
        delete camera;
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

}  // namespace
