// The masonry and buildings of the ruin: curtain walls with crenellations and
// breaches, four corner towers, the half-timbered main house with its roof,
// the smithy and the armoury.
#include "tools/CastleParts.h"

#include "tools/DemoTextures.h"
#include "tools/Random.h"

#include <algorithm>
#include <cmath>

namespace castle {

namespace {

constexpr double pi = 3.14159265358979323846;
const Vec3 up{0, 1, 0};

UvRect rectOf(const double (&r)[4], double repeatU = 1)
{
    return {r[0], r[1], r[0] + (r[2] - r[0]) * repeatU, r[3]};
}

// A rectangular hole in a wall: along-wall and height ranges.
struct Opening {
    double a0, a1, y0, y1;
};

// A straight wall of given thickness from `start` along `dir`, its centre line
// on start + dir * a; the face towards cross(dir, up) is its front. Openings
// are cut out by splitting the wall into boxes.
void addWall(MeshBuilder& m, Vec3 start, Vec3 dir, double length, double y0, double y1, double thickness,
             const std::vector<Opening>& openings, const UvMapping& uv)
{
    const Vec3 across = cross(dir, up);
    std::vector<double> ys = {y0, y1};
    for (const Opening& o : openings) {
        ys.push_back(std::clamp(o.y0, y0, y1));
        ys.push_back(std::clamp(o.y1, y0, y1));
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    for (std::size_t band = 0; band + 1 < ys.size(); ++band) {
        const double ya = ys[band], yb = ys[band + 1];
        std::vector<std::pair<double, double>> cuts;
        for (const Opening& o : openings)
            if (o.y0 <= ya && o.y1 >= yb)
                cuts.emplace_back(o.a0, o.a1);
        std::sort(cuts.begin(), cuts.end());
        double a = 0;
        auto piece = [&](double from, double to) {
            if (to - from < 1e-6)
                return;
            const Vec3 centre = start + dir * ((from + to) / 2) + up * ((ya + yb) / 2);
            m.addOrientedBox(centre, dir, up, across, {(to - from) / 2, (yb - ya) / 2, thickness / 2}, uv);
        };
        for (const auto& [c0, c1] : cuts) {
            piece(a, std::min(c0, length));
            a = std::max(a, c1);
        }
        piece(a, length);
    }
}

// A triangle seen from the side `facing` points to.
void addFacingTriangle(MeshBuilder& m, Vec3 a, Vec3 b, Vec3 c, Vec3 facing, const UvMapping& uv)
{
    if (dot(cross(b - a, c - a), facing) < 0)
        std::swap(b, c);
    m.addTriangleFace(a, b, c, uv);
}

// A curtain wall from a to b; `outside` points to the field. Crenellated on the
// field side unless it is a broken stretch.
void addCurtain(MeshBuilder& m, Vec3 a, Vec3 b, Vec3 outside, bool broken, Random& random)
{
    if (dot(cross(normalized(b - a), up), outside) < 0)
        std::swap(a, b);
    const Vec3 dir = normalized(b - a);
    const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    const UvMapping uv = UvMapping::tiled(4.0);
    const Vec3 across = cross(dir, up);

    if (broken) {
        // Stepped, jagged remains of the wall, with rubble on both sides.
        for (double s = 0; s < length - 1e-6; s += 1.5) {
            const double step = std::min(1.5, length - s);
            const double middle = std::fabs((s + step / 2) / length - 0.5) * 2;  // 0 mid-breach, 1 at the ends
            const double height = wallHeight * (0.15 + 0.75 * middle * middle) + random.range(0.0, 1.2);
            addWall(m, a + dir * s, dir, step, -1, height, wallThickness, {}, uv);
        }
        for (int i = 0; i < 14; ++i) {
            const double along = random.range(0.5, length - 0.5);
            const double side = random.range(-3.5, 3.5);
            const Vec3 half{random.range(0.25, 0.6), random.range(0.2, 0.45), random.range(0.25, 0.5)};
            m.addBoxYaw(a + dir * along + across * side + Vec3{0, half.y - 0.1, 0}, half, random.range(0, 90), uv);
        }
        return;
    }

    addWall(m, a, dir, length, -1, wallHeight, wallThickness, {}, uv);
    // Parapet along the field side, with merlons every two metres.
    const Vec3 parapetLine = a + across * (wallThickness / 2 - 0.3);
    addWall(m, parapetLine, dir, length, wallHeight, wallHeight + 1.0, 0.6, {}, uv);
    for (double s = 0.5; s + 1.0 <= length + 1e-6; s += 2.0)
        addWall(m, parapetLine + dir * s, dir, 1.0, wallHeight + 1.0, wallHeight + 2.0, 0.6, {}, uv);
}

// Round tower with a corbelled rim and merlons.
void addRoundTower(MeshBuilder& m, Vec3 base, double radius, double height, int merlons, const UvMapping& uv)
{
    m.addCylinder(base + Vec3{0, -1, 0}, radius, radius, height + 1, 24, uv, false, true);
    m.addCylinder(base + Vec3{0, height - 1.2, 0}, radius + 0.45, radius + 0.45, 1.3, 24, uv, true, true);
    for (int i = 0; i < merlons; ++i) {
        const double angle = 2 * pi * i / merlons;
        const Vec3 radial{std::cos(angle), 0, -std::sin(angle)};
        const double yaw = angle * 180 / pi + 90;
        m.addBoxYaw(base + radial * (radius + 0.1) + Vec3{0, height + 0.1 + 0.7, 0}, {0.6, 0.7, 0.3}, yaw, uv);
    }
}

// Four-sided pyramid roof over a square of half size `half` at height y.
MeshBuilder pyramidRoof(Vec3 centre, double half, double height)
{
    MeshBuilder m;
    const Vec3 apex = centre + Vec3{0, height, 0};
    const Vec3 corners[4] = {centre + Vec3{-half, 0, half}, centre + Vec3{half, 0, half}, centre + Vec3{half, 0, -half},
                             centre + Vec3{-half, 0, -half}};
    for (int i = 0; i < 4; ++i) {
        const Vec3 a = corners[i], b = corners[(i + 1) % 4];
        const Vec3 outward = normalized((a + b) * 0.5 - centre) + Vec3{0, 0.5, 0};
        addFacingTriangle(m, a, b, apex, outward, UvMapping::tiled(5.0));
        addFacingTriangle(m, a, b, centre + Vec3{0, -0.01, 0}, -up, UvMapping::tiled(5.0));
    }
    return m;
}

// A roof slab hinged at `ridge` (a point on the ridge line), running down along
// `downSlope` for `slopeLength`, `length` long along `ridgeDir`.
void addRoofSlab(MeshBuilder& m, Vec3 ridgeCentre, Vec3 ridgeDir, Vec3 downSlope, double length, double slopeLength,
                 double thickness)
{
    // Right-handed box axes: ridge, slab normal, down the slope.
    const Vec3 normal = cross(downSlope, ridgeDir);
    const Vec3 centre = ridgeCentre + downSlope * (slopeLength / 2) + normal * (thickness / 2);
    m.addOrientedBox(centre, ridgeDir, normal, downSlope, {length / 2, thickness / 2, slopeLength / 2},
                     UvMapping::tiled(5.0));
}

}  // namespace

void addMesh(DemoScene& scene, const std::string& node, const std::string& mesh, MeshBuilder builder, Vec3 translation,
             double yawDegrees, double scale)
{
    SceneMesh entry;
    entry.nodeName = node;
    entry.meshName = mesh;
    entry.transform.translation[0] = translation.x;
    entry.transform.translation[1] = translation.y;
    entry.transform.translation[2] = translation.z;
    entry.transform.rotation[1] = yawDegrees;
    entry.transform.scaling[0] = entry.transform.scaling[1] = entry.transform.scaling[2] = scale;
    entry.mesh = std::move(builder);
    scene.meshes.push_back(std::move(entry));
}

void addCurtainWalls(DemoScene& scene)
{
    Random random(7);
    // South and west walls, with the gate and a breach in the west wall.
    MeshBuilder southWest;
    const double h = wallThickness / 2;
    addCurtain(southWest, {west, 0, south}, {-gateHalfWidth - 1.2, 0, south}, {0, 0, 1}, false, random);
    addCurtain(southWest, {gateHalfWidth + 1.2, 0, south}, {east, 0, south}, {0, 0, 1}, false, random);
    addCurtain(southWest, {west, 0, north}, {west, 0, -2}, {-1, 0, 0}, false, random);
    addCurtain(southWest, {west, 0, -2}, {west, 0, 7}, {-1, 0, 0}, true, random);
    addCurtain(southWest, {west, 0, 7}, {west, 0, south}, {-1, 0, 0}, false, random);

    // Gatehouse: two pillars and a lintel over the passage.
    const UvMapping uv = UvMapping::tiled(4.0);
    for (double side : {-1.0, 1.0}) {
        const double x0 = side * gateHalfWidth, x1 = side * (gateHalfWidth + 1.6);
        southWest.addBox({std::min(x0, x1), -1, south - h - 0.4}, {std::max(x0, x1), wallHeight + 3.0, south + h + 0.6},
                         uv);
        for (double z : {south - h - 0.4 + 0.3, south + h + 0.6 - 0.3})
            southWest.addBox({std::min(x0, x1) + 0.3, wallHeight + 3.0, z - 0.3},
                             {std::max(x0, x1) - 0.3, wallHeight + 4.0, z + 0.3}, uv);
    }
    southWest.addBox({-gateHalfWidth, 5.4, south - h}, {gateHalfWidth, wallHeight + 1.0, south + h}, uv);
    addMesh(scene, "wall_south_west", "MAUER_SW", std::move(southWest));

    // North and east walls, with a breach in the north wall.
    MeshBuilder southEast;
    addCurtain(southEast, {west, 0, north}, {12, 0, north}, {0, 0, -1}, false, random);
    addCurtain(southEast, {12, 0, north}, {21, 0, north}, {0, 0, -1}, true, random);
    addCurtain(southEast, {21, 0, north}, {east, 0, north}, {0, 0, -1}, false, random);
    addCurtain(southEast, {east, 0, north}, {east, 0, south}, {1, 0, 0}, false, random);
    addMesh(scene, "wall_north_east", "MAUER_SO", std::move(southEast));
}

void addTowers(DemoScene& scene)
{
    const UvMapping stone = UvMapping::tiled(4.0);

    // North-west: the tall round keep tower, placed by its node.
    MeshBuilder keep;
    addRoundTower(keep, {}, 5.0, 15.0, 14, stone);
    addMesh(scene, "tower_north_west", "TURM", std::move(keep), {west, 0, north});

    // South-west: a broken round tower with fallen stones.
    MeshBuilder ruin;
    Random random(11);
    ruin.addCylinder({0, -1, 0}, 4.6, 4.6, 7.5, 24, stone, false, true);
    for (int i = 0; i < 10; ++i) {
        if (i == 3 || i == 7)
            continue;
        const double angle = 2 * pi * (i + 0.5) / 10;
        const Vec3 radial{std::cos(angle), 0, -std::sin(angle)};
        const double height = random.range(0.8, 5.5);
        ruin.addBoxYaw(radial * 4.05 + Vec3{0, 6.5 + height / 2, 0}, {1.35, height / 2, 0.5},
                       angle * 180 / pi + 90, stone);
    }
    for (int i = 0; i < 12; ++i) {
        const double angle = random.range(0, 2 * pi), distance = random.range(5.0, 8.0);
        const Vec3 half{random.range(0.3, 0.7), random.range(0.2, 0.45), random.range(0.3, 0.6)};
        ruin.addBoxYaw({std::cos(angle) * distance, half.y - 0.1, -std::sin(angle) * distance}, half,
                       random.range(0, 90), stone);
    }
    addMesh(scene, "tower_south_west_ruin", "TURM", std::move(ruin), {west, 0, south});

    // South-east: the squat wine tower under a conical roof.
    MeshBuilder wine;
    wine.addCylinder({east, -1, south}, 5.5, 5.5, 12, 24, stone, false, false);
    wine.addCylinder({east, 10.0, south}, 5.9, 5.9, 1.0, 24, stone, true, true);
    addMesh(scene, "tower_wine", "WEINTURM", std::move(wine));
    MeshBuilder cone;
    cone.addCylinder({east, 11.0, south}, 6.6, 0.0, 6.5, 24, UvMapping::tiled(5.0), true, false);
    addMesh(scene, "tower_wine_roof", "DACH", std::move(cone));

    // North-east: the lookout tower, stone below and timber above.
    MeshBuilder lookout;
    const Vec3 c{east, 0, north};
    lookout.addBox(c + Vec3{-4, -1, -4}, c + Vec3{4, 13, 4}, UvMapping::fitted(rectOf(atlas::lookoutStone, 2)));
    lookout.addBox(c + Vec3{-5, 13, -5}, c + Vec3{5, 13.4, 5}, UvMapping::fitted(rectOf(atlas::lookoutWood, 2)));
    lookout.addBox(c + Vec3{-4.4, 13.4, -4.4}, c + Vec3{4.4, 18, 4.4}, UvMapping::fitted(rectOf(atlas::lookoutWood, 2)));
    for (double sx : {-1.0, 1.0})
        for (double sz : {-1.0, 1.0})
            lookout.addBox(c + Vec3{sx * 4.9 - 0.2, 13.4, sz * 4.9 - 0.2}, c + Vec3{sx * 4.9 + 0.2, 14.6, sz * 4.9 + 0.2},
                           UvMapping::fitted(rectOf(atlas::lookoutWood)));
    addMesh(scene, "tower_lookout", "AUSSICHTSTURM", std::move(lookout));
    addMesh(scene, "tower_lookout_roof", "DACH", pyramidRoof(c + Vec3{0, 18, 0}, 5.4, 5.5));
}

void addMainHouse(DemoScene& scene)
{
    // The house stands against the north wall: x -14..10, z -22..-13, eaves at 8.
    const double x0 = -14, x1 = 10, z0 = -22, z1 = -13, eaves = 8, ridge = 12.5, t = 0.6;
    const UvMapping plaster = UvMapping::tiled(4.0);
    MeshBuilder house;
    // South front: a door and two rows of windows.
    std::vector<Opening> front = {{10.8, 13.2, -1, 3.2}, {2.3, 3.7, 1.2, 2.8}, {20.8, 22.2, 1.2, 2.8}};
    for (double a : {3.5, 8.5, 15.5, 20.5})
        front.push_back({a - 0.7, a + 0.7, 4.8, 6.6});
    // Front and back run the full length; the gable walls fit between them.
    addWall(house, {x1, 0, z1 - t / 2}, {-1, 0, 0}, x1 - x0, -1, eaves, t, front, plaster);
    addWall(house, {x0, 0, z0 + t / 2}, {1, 0, 0}, x1 - x0, -1, eaves, t,
            {{5.3, 6.7, 4.8, 6.6}, {17.3, 18.7, 4.8, 6.6}}, plaster);
    const double inner = z1 - z0 - 2 * t;
    addWall(house, {x0 + t / 2, 0, z1 - t}, {0, 0, -1}, inner, -1, eaves, t, {{3.2, 4.6, 4.8, 6.6}}, plaster);
    addWall(house, {x1 - t / 2, 0, z0 + t}, {0, 0, 1}, inner, -1, eaves, t, {{3.1, 4.7, -1, 2.8}}, plaster);
    // Gables, outside and inside.
    for (double x : {x0, x1}) {
        const double outward = x == x0 ? -1 : 1;
        for (double offset : {0.0, t}) {
            const double px = x - outward * offset;
            const Vec3 facing{outward * (offset == 0 ? 1 : -1), 0, 0};
            addFacingTriangle(house, {px, eaves, z0}, {px, eaves, z1}, {px, ridge, (z0 + z1) / 2}, facing, plaster);
        }
    }
    // Upper floor, seen through the windows.
    house.addBox({x0 + t, 3.9, z0 + t}, {x1 - t, 4.2, z1 - t}, plaster);
    addMesh(scene, "main_house", "HAUPTHAUS", std::move(house));

    // Gable roof with 0.9 overhang, and a ridge cap.
    MeshBuilder roof;
    const double rise = ridge - eaves, run = (z1 - z0) / 2, overhang = 0.9;
    const double slope = std::sqrt(rise * rise + run * run);
    const double slopeLength = slope * (run + overhang) / run;
    const Vec3 ridgeCentre{(x0 + x1) / 2, ridge, (z0 + z1) / 2};
    const double length = x1 - x0 + 2 * overhang;
    addRoofSlab(roof, ridgeCentre, {1, 0, 0}, normalized({0, -rise, run}), length, slopeLength, 0.3);
    addRoofSlab(roof, ridgeCentre, {-1, 0, 0}, normalized({0, -rise, -run}), length, slopeLength, 0.3);
    roof.addBox({x0 - overhang, ridge + 0.1, ridgeCentre.z - 0.25}, {x1 + overhang, ridge + 0.55, ridgeCentre.z + 0.25},
                UvMapping::tiled(5.0));
    addMesh(scene, "main_house_roof", "DACH", std::move(roof));

    // Brick chimney through the roof.
    MeshBuilder chimney;
    chimney.addBox({4.5, 9.0, -20.0}, {5.7, 14.6, -18.8}, UvMapping::tiled(2.0));
    chimney.addBox({4.3, 14.6, -20.2}, {5.9, 15.0, -18.6}, UvMapping::tiled(2.0));
    addMesh(scene, "main_house_chimney", "SCHMIEDE", std::move(chimney));
}

void addSmithy(DemoScene& scene)
{
    // An open lean-to against the east wall; built around its own origin and
    // placed by its node, turned to face the courtyard.
    const UvMapping brick = UvMapping::tiled(3.0);
    MeshBuilder smithy;
    const double depth = 8, width = 10, low = 4.2, high = 5.8, t = 0.5;
    // Back wall along z, sides along x; the open front faces -x.
    addWall(smithy, {depth / 2 - t / 2, 0, -width / 2}, {0, 0, 1}, width, -1, high, t, {}, brick);
    for (double z : {-width / 2 + t / 2, width / 2 - t / 2}) {
        addWall(smithy, {-depth / 2, 0, z}, {1, 0, 0}, depth, -1, low, t, {{1.0, 3.0, -1, 2.4}}, brick);
        addFacingTriangle(smithy, {-depth / 2, low, z + t / 2}, {depth / 2, low, z + t / 2}, {depth / 2, high, z + t / 2},
                          {0, 0, 1}, brick);
        addFacingTriangle(smithy, {-depth / 2, low, z - t / 2}, {depth / 2, low, z - t / 2}, {depth / 2, high, z - t / 2},
                          {0, 0, -1}, brick);
    }
    // Forge hearth with its hood and chimney, and an anvil on a block.
    smithy.addBox({1.2, -0.5, -2.0}, {3.6, 1.1, 1.2}, brick);
    smithy.addBox({1.6, 2.6, -1.6}, {3.6, 3.4, 0.8}, brick);
    smithy.addBox({2.2, 3.4, -1.0}, {3.4, 9.5, 0.2}, brick);
    smithy.addBox({-1.6, -0.2, -0.4}, {-0.8, 0.6, 0.4}, brick);
    smithy.addBox({-1.9, 0.6, -0.25}, {-0.5, 0.95, 0.25}, brick);
    addMesh(scene, "smithy", "SCHMIEDE", std::move(smithy), {25.5, 0, -1}, 0);

    MeshBuilder roof;
    const Vec3 down = normalized({-depth, low - high, 0});
    addRoofSlab(roof, {depth / 2 + 0.4, high + 0.05, 0}, {0, 0, 1}, down, width + 0.8,
                std::sqrt((depth + 1.2) * (depth + 1.2) + (high - low) * (high - low)), 0.25);
    addMesh(scene, "smithy_roof", "DACH", std::move(roof), {25.5, 0, -1}, 0);
}

void addArmoury(DemoScene& scene)
{
    // A closed timber store with a pent roof, door to the courtyard (+x).
    const UvMapping boards = UvMapping::tiled(3.0);
    MeshBuilder armoury;
    const double depth = 7, width = 10, low = 4.0, high = 5.2, t = 0.4;
    addWall(armoury, {depth / 2 - t / 2, 0, width / 2}, {0, 0, -1}, width, -1, low, t, {{4.0, 6.0, -1, 2.8}}, boards);
    addWall(armoury, {-depth / 2 + t / 2, 0, -width / 2}, {0, 0, 1}, width, -1, high, t, {}, boards);
    for (double z : {-width / 2 + t / 2, width / 2 - t / 2}) {
        addWall(armoury, {depth / 2, 0, z}, {-1, 0, 0}, depth, -1, low, t, {}, boards);
        for (double side : {-1.0, 1.0})
            addFacingTriangle(armoury, {depth / 2, low, z + side * t / 2}, {-depth / 2, low, z + side * t / 2},
                              {-depth / 2, high, z + side * t / 2}, {0, 0, side}, boards);
    }
    addMesh(scene, "armoury", "WAFFENKAMMER", std::move(armoury), {-24.5, 0, 3}, 0);

    MeshBuilder roof;
    const Vec3 down = normalized({depth, low - high, 0});
    addRoofSlab(roof, {-depth / 2 - 0.4, high + 0.05, 0}, {0, 0, -1}, down, width + 0.8,
                std::sqrt((depth + 1.2) * (depth + 1.2) + (high - low) * (high - low)), 0.25);
    addMesh(scene, "armoury_roof", "DACH", std::move(roof), {-24.5, 0, 3}, 0);
}

}  // namespace castle
