// The follow camera built from "camera1_group" in scene files written by the
// tests: which children give the target and which path point, and what ends
// up in the camera list.
#include "tests/resources/SceneImportTestSupport.h"

#include "scene/FollowCamera.h"
#include "scene/Globals.h"
#include "scene/Scene.h"

#include <list>
#include <optional>

using namespace scene_import_test;

namespace {

// Each test writes scene files through the fixture and loads them with its camera list and active
// camera.
class CameraPathGLTest : public SceneImportFixture {};

// A null placed under "camera1_group" at the given translation.
struct Child {
    const char* name;
    Vector3 position;
};

// The expected content of one path slot. The index is 0-based, so "camera1" is index 0 and
// "camera10" is index 9.
struct PathPoint {
    int index;
    Vector3 position;
};

// Exact comparison is enough here, because every position is a small whole number written to the
// file and read back.
bool same(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Formats a vector for failure messages.
std::string text(const Vector3& v)
{
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace

TEST_F(CameraPathGLTest, ChildrenGiveTargetAndPathPointsByName)
{
    const Vector3 origin{0, 0, 0};
    // Each case lists the children of the group, the expected target and the expected path points.
    // Only the exact name "camera1_aim" sets the target; otherwise the target stays (0, 0, 10).
    // Any "cameraN" with N from 1 to 10 fills slot N - 1, even with text after the number. For
    // example, "camera5_aim" fills slot 4, and "camera 7" does not count as a path point.
    const struct {
        const char* name;
        std::vector<Child> children;
        Vector3 target;
        std::vector<PathPoint> points;  // every other point stays at the origin
    } cases[] = {
        {"aim sets the target, not point 1", {{"camera1_aim", {1, 2, 3}}}, {1, 2, 3}, {}},
        {"camera1 and camera10",
         {{"camera1", {1, 0, 0}}, {"camera10", {10, 0, 0}}},
         {0, 0, 10},
         {{0, {1, 0, 0}}, {9, {10, 0, 0}}}},
        {"the number, not the place, picks the point",
         {{"camera3", {3, 0, 0}}, {"camera1_aim", {0, 5, 0}}, {"camera2", {2, 0, 0}}, {"camera1", {1, 0, 0}}},
         {0, 5, 0},
         {{0, {1, 0, 0}}, {1, {2, 0, 0}}, {2, {3, 0, 0}}}},
        {"the later of two equal names wins",
         {{"camera4", {4, 0, 0}}, {"camera4", {44, 0, 0}}, {"camera1_aim", {1, 1, 1}}, {"camera1_aim", {2, 2, 2}}},
         {2, 2, 2},
         {{3, {44, 0, 0}}}},
        {"letter case counts",
         {{"Camera2", {2, 0, 0}}, {"CAMERA3", {3, 0, 0}}, {"Camera1_aim", {9, 9, 9}}, {"CAMERA1_AIM", {8, 8, 8}}},
         {0, 0, 10},
         {}},
        {"text after the number is ignored",
         {{"camera5_aim", {5, 0, 0}}, {"camera6x", {6, 0, 0}}, {"camera 7", {7, 0, 0}}},
         {0, 0, 10},
         {{4, {5, 0, 0}}, {5, {6, 0, 0}}, {6, {7, 0, 0}}}},
        {"numbers outside 1 to 10 and no number are passed over",
         {{"camera0", {1, 1, 1}},
          {"camera11", {1, 1, 1}},
          {"camera-1", {1, 1, 1}},
          {"camera99999999999", {1, 1, 1}},
          {"camera", {1, 1, 1}},
          {"camerax", {1, 1, 1}},
          {"cam", {1, 1, 1}},
          {"camera8", {8, 0, 0}}},
         {0, 0, 10},
         {{7, {8, 0, 0}}}},
        {"no children", {}, {0, 0, 10}, {}},
    };
    // Every case writes its own scene under the same file name and clears the previous import
    // first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Builder builder;
        const auto group = builder.addNull("camera1_group", Builder::root, at(0, 0, 0));
        for (const Child& child : c.children)
            builder.addNull(child.name, group, at(child.position.x, child.position.y, child.position.z));
        writeScene("scene.fbx", builder);
        resetImport();

        // load must give a result and must print nothing. The captured output is shown when it
        // fails.
        ASSERT_NE(load("scene.fbx"), nullptr) << c.name << ": " << output;
        EXPECT_EQ(output, "") << c.name;
        // A single group makes exactly one camera, a follow camera, and it becomes the active one.
        ASSERT_EQ(cameraList->size(), 1u) << c.name;
        auto* camera = dynamic_cast<FollowCamera*>(cameraList->back());
        ASSERT_NE(camera, nullptr) << c.name;
        EXPECT_EQ(activeCamera, camera) << c.name;

        EXPECT_TRUE(same(camera->target, c.target)) << c.name << ": target " << text(camera->target);
        // Every one of the maxPathPoints slots is checked. A slot no child fills must still be at
        // the origin.
        for (int i = 0; i < FollowCamera::maxPathPoints; ++i) {
            Vector3 expected = origin;
            for (const PathPoint& point : c.points) {
                if (point.index == i)
                    expected = point.position;
            }
            EXPECT_TRUE(same(camera->pathPoints[i], expected))
                << c.name << ": point " << i << " is " << text(camera->pathPoints[i]);
        }
        // The eye starts at the first path point, even when that point is the origin.
        EXPECT_TRUE(same(camera->eye, camera->pathPoints[0])) << c.name << ": eye " << text(camera->eye);
        EXPECT_TRUE(same(camera->up, Vector3{0, 1, 0})) << c.name;
        // The point count stays 10 however many children gave points.
        EXPECT_EQ(camera->pointCount, 10) << c.name;
        // The view stays the constructor's, from (0, 0, 0) towards (0, 0, 10), until the first update.
        EXPECT_EQ(camera->viewMatrix[0], -1.0f) << c.name;
        // As a look-at gives it, forward (0, 0, 1) crossed with up (0, 1, 0) yields a side of (-1,
        // 0, 0), which is entry 0. Entry 10 is the negated forward z. Entry 14 is 0 because the
        // eye is at the origin.
        EXPECT_EQ(camera->viewMatrix[10], -1.0f) << c.name;
        EXPECT_EQ(camera->viewMatrix[14], 0.0f) << c.name;
    }
}

// Both the group and its parent are moved, turned and scaled by 5, and the child itself is turned
// and stretched. Path point 0 must still be exactly the child's own translation, (1, 2, 3).
TEST_F(CameraPathGLTest, OnlyTheChildrensOwnTranslationsCount)
{
    Builder::Transform moved = at(100, 200, 300);
    moved.rotation[1] = 90;
    moved.scaling[0] = moved.scaling[1] = moved.scaling[2] = 5;
    Builder::Transform turnedChild = at(1, 2, 3);
    turnedChild.rotation[0] = 45;
    turnedChild.scaling[2] = 3;

    Builder builder;
    const auto outer = builder.addNull("rig", Builder::root, moved);
    // The group gets the same transform as its parent, so its translation would show if it were
    // added in.
    const auto group = builder.addNull("camera1_group", outer, moved);
    const auto first = builder.addNull("camera1", group, turnedChild);
    // Grandchildren are not read, whatever their name.
    builder.addNull("camera2", first, at(9, 9, 9));
    builder.addNull("camera1_aim", first, at(9, 9, 9));
    writeScene("scene.fbx", builder);

    ASSERT_NE(load("scene.fbx"), nullptr) << output;
    ASSERT_EQ(cameraList->size(), 1u);
    auto* camera = dynamic_cast<FollowCamera*>(activeCamera);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(same(camera->pathPoints[0], Vector3{1, 2, 3})) << text(camera->pathPoints[0]);
    EXPECT_TRUE(same(camera->eye, Vector3{1, 2, 3}));
    // The grandchild "camera2" fills no slot, so slot 1 stays at the origin.
    EXPECT_TRUE(same(camera->pathPoints[1], Vector3{0, 0, 0})) << text(camera->pathPoints[1]);
    EXPECT_TRUE(same(camera->target, Vector3{0, 0, 10})) << text(camera->target);
}

// Two groups, one at the root and one under "holder", each make a camera in file order. The later
// one becomes active.
TEST_F(CameraPathGLTest, EveryGroupMakesACameraAndTheLaterIsActive)
{
    Builder builder;
    const auto firstGroup = builder.addNull("camera1_group", Builder::root, at(0, 0, 0));
    builder.addNull("camera1", firstGroup, at(1, 0, 0));
    const auto holder = builder.addNull("holder", Builder::root, at(0, 0, 0));
    const auto secondGroup = builder.addNull("camera1_group", holder, at(0, 0, 0));
    builder.addNull("camera1", secondGroup, at(2, 0, 0));
    writeScene("scene.fbx", builder);

    // A camera already in the list stays in front of the new ones.
    auto* screen = new Camera(Vector3{0, 0, 0}, Vector3{0, 0, 0}, Vector3{0, 1, 0}, false);
    // Puts a plain camera in the list before loading, to check that new cameras are appended
    // behind it.
    cameraList->push_back(screen);

    ASSERT_NE(load("scene.fbx"), nullptr) << output;
    // The list holds three cameras: the plain one and one per group.
    ASSERT_EQ(cameraList->size(), 3u);
    auto it = cameraList->begin();
    EXPECT_EQ(*it++, screen);
    auto* first = dynamic_cast<FollowCamera*>(*it++);
    auto* second = dynamic_cast<FollowCamera*>(*it);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each camera's eye comes from its own group's "camera1", at x = 1 and x = 2.
    EXPECT_EQ(first->eye.x, 1.0f);
    EXPECT_EQ(second->eye.x, 2.0f);
    EXPECT_EQ(activeCamera, second);
}
