#include "tools/DemoScene.h"

#include "tools/CastleParts.h"
#include "tools/Noise.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Half the side of the square of ground; beyond the far plane from every camera point.
constexpr double groundHalfSize = 150;

MeshBuilder ground()
{
    MeshBuilder m;
    const double tile = 5.0;
    const double h = groundHalfSize;
    // s runs east, t north, so the surface faces up.
    m.addSurface(120, 120, [h](double s, double t) {
        const double x = -h + 2 * h * s, z = h - 2 * h * t;
        return Vec3{x, groundHeight(x, z), z};
    }, {-h / tile, -h / tile, h / tile, h / tile});
    return m;
}

}  // namespace

double groundHeight(double x, double z)
{
    // A flat plateau for the castle, rising into rolling hills further out.
    const double r = std::hypot(x, z * 1.15);
    const double hills = std::pow(smoothstep(50, 150, r), 1.3) * 22;
    const double rolling = (fbm3(x * 0.018, 0.5, z * 0.018, 4, 5) - 0.5) * 12 * smoothstep(48, 95, r);
    const double bumps = (noise3(x * 0.15, 1.3, z * 0.15, 6) - 0.5) * 0.5 * smoothstep(38, 50, r);
    return hills + rolling + bumps;
}

DemoScene buildDemoScene()
{
    DemoScene scene;
    castle::addMesh(scene, "ground", "BODEN", ground());
    castle::addCurtainWalls(scene);
    castle::addTowers(scene);
    castle::addMainHouse(scene);
    castle::addSmithy(scene);
    castle::addArmoury(scene);
    castle::addCampfireAndFurniture(scene);
    castle::addCratesAndBarrels(scene);
    castle::addBannersPostersAndWebs(scene);
    castle::addPaintings(scene);
    castle::addTreesAndFlora(scene);

    // Ten points on a circle of 58 around the castle, starting south of the gate,
    // high enough to see over the walls and towers into the courtyard.
    const double heights[10] = {24, 28, 22, 30, 25, 23, 29, 24, 31, 26};
    for (int i = 0; i < 10; ++i) {
        const double angle = 2 * pi * i / 10;
        scene.cameraPath[i] = {58 * std::sin(angle), heights[i], 58 * std::cos(angle)};
    }
    scene.cameraAim = {0, 2.5, -2};
    return scene;
}

fbxwriter::FbxNode demoSceneDocument(const DemoScene& scene, std::uint32_t version)
{
    using Transform = fbxwriter::FbxSceneBuilder::Transform;
    fbxwriter::FbxSceneBuilder builder(version);
    for (const SceneMesh& m : scene.meshes)
        builder.addMesh(m.nodeName, fbxwriter::FbxSceneBuilder::root, m.transform, m.mesh.toFbxMesh(m.meshName));

    auto at = [](Vec3 p) {
        Transform t;
        t.translation[0] = p.x;
        t.translation[1] = p.y;
        t.translation[2] = p.z;
        return t;
    };
    const std::int64_t group = builder.addNull("camera1_group", fbxwriter::FbxSceneBuilder::root, {});
    builder.addNull("camera1_aim", group, at(scene.cameraAim));
    for (int i = 0; i < 10; ++i)
        builder.addNull("camera" + std::to_string(i + 1), group, at(scene.cameraPath[i]));
    return builder.build();
}
