// Camera path import. NOTE: the group's own transform and those of its
// ancestors are not applied: the children's local translations are taken as
// world positions, as the scene file was made for.
#include "resources/CameraPath.h"

#include "fbx/Node.h"
#include "fbx/Vector.h"
#include "resources/FileReading.h"
#include "scene/FollowCamera.h"
#include "scene/Globals.h"

#include <list>
#include <string>

namespace {

Vector3 toVector3(const fbx::Vector4& v)
{
    return {static_cast<float>(v.component(0)), static_cast<float>(v.component(1)),
            static_cast<float>(v.component(2))};
}

}  // namespace

void buildCameraPath(fbx::Node* group)
{
    // One vector for every child: a translation the reader cannot give leaves
    // the previous child's value in it.
    fbx::Vector4 position;
    position.setZero();

    auto* camera = new FollowCamera(Vector3{0.0f, 0.0f, 10.0f}, Vector3{0.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f});

    for (int i = 0; i < group->childCount(); ++i) {
        const fbx::Node* child = group->childAt(i);
        const std::string name = child->objectName();

        // Tested whole and first: it must not count as path point 1.
        if (name == "camera1_aim") {
            camera->target = toVector3(child->localTranslation(position));
            continue;
        }
        if (name.compare(0, 6, "camera") == 0) {
            // toInt reads the leading number only: "camera3_aim" is point 3.
            const int number = toInt(name.substr(6));
            if (number < 1 || number > FollowCamera::maxPathPoints)
                continue;
            camera->pathPoints[number - 1] = toVector3(child->localTranslation(position));
        }
    }

    // The view matrix stays the constructor's until the first update.
    camera->eye = camera->pathPoints[0];

    // Start-up makes the list before the scene is loaded; the guard keeps a
    // scene loaded without it from crashing.
    if (!cameraList)
        cameraList = new std::list<Camera*>();
    cameraList->push_back(camera);
    activeCamera = camera;
}
