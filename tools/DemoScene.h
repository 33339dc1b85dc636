// The demo scene "divazivor": a castle ruin on a plateau among autumn hills,
// as named meshes with their node transforms, plus the fly-through camera
// path. Y is up; one unit is about a metre; the castle spans about 70 units.
// Every mesh is named after a key of the viewer's material table.
#pragma once

#include "tools/FbxNode.h"
#include "tools/FbxSceneBuilder.h"
#include "tools/MeshBuilder.h"

#include <array>
#include <string>
#include <vector>

struct SceneMesh {
    std::string nodeName;  // the model node's name
    std::string meshName;  // the Geometry's name: the material key
    fbxwriter::FbxSceneBuilder::Transform transform;
    MeshBuilder mesh;
};

struct DemoScene {
    std::vector<SceneMesh> meshes;
    Vec3 cameraAim;
    std::array<Vec3, 10> cameraPath;
};

DemoScene buildDemoScene();

// Every mesh straight under the root, so that each node's own transform is its
// whole transform; "camera1_group" holds "camera1_aim" and "camera1".."camera10".
fbxwriter::FbxNode demoSceneDocument(const DemoScene& scene, std::uint32_t version = 7400);

// Height of the ground at (x, z).
double groundHeight(double x, double z);
