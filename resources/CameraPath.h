// The fly-through camera from the scene file's camera rig: the direct children
// of the node "camera1_group" give the target ("camera1_aim") and the ten path
// points ("camera1" to "camera10"), each by its local translation alone.
#pragma once

namespace fbx {
class Node;
}

// Appends a new FollowCamera to `cameraList` and makes it `activeCamera`.
// Children of any other name, or with a number outside 1 to 10, are passed
// over without a message.
void buildCameraPath(fbx::Node* group);
