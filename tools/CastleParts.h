// The pieces of the castle ruin, each adding its meshes to the scene. Shared
// layout: the curtain walls enclose x in [-32, 32] and z in [-26, 26], the gate
// opens to the south (+z), towers stand on the four corners.
#pragma once

#include "tools/DemoScene.h"

namespace castle {

inline constexpr double west = -32, east = 32, north = -26, south = 26;
inline constexpr double wallThickness = 2.0, wallHeight = 7.0;
inline constexpr double gateHalfWidth = 3.5;

// Adds a mesh with a pure placement (turn about +Y, uniform scale, move).
void addMesh(DemoScene& scene, const std::string& node, const std::string& mesh, MeshBuilder builder,
             Vec3 translation = {}, double yawDegrees = 0, double scale = 1);

void addCurtainWalls(DemoScene& scene);
void addTowers(DemoScene& scene);
void addMainHouse(DemoScene& scene);
void addSmithy(DemoScene& scene);
void addArmoury(DemoScene& scene);

void addCampfireAndFurniture(DemoScene& scene);
void addCratesAndBarrels(DemoScene& scene);
void addBannersPostersAndWebs(DemoScene& scene);
void addPaintings(DemoScene& scene);
void addTreesAndFlora(DemoScene& scene);

}  // namespace castle
