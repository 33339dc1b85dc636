// The smaller things that give the ruin its life and its creases: the
// campfire, furniture, crates and barrels, banners, the notice board, cobwebs,
// the three paintings, bushes and trees.
#include "tools/CastleParts.h"

#include "tools/DemoTextures.h"
#include "tools/Noise.h"
#include "tools/Random.h"

#include <cmath>

namespace castle {

namespace {

constexpr double pi = 3.14159265358979323846;
// World up, since Y is up in this scene; it is the reference direction for beams, hanging cloth
// and bush quads.
const Vec3 up{0, 1, 0};

// Copies the four numbers of an atlas entry into a UvRect in the same order, so atlas arrays can
// feed UvMapping::fitted.
UvRect rectOf(const double (&r)[4])
{
    return {r[0], r[1], r[2], r[3]};
}

// A square-section beam from a to b.
void addBeam(MeshBuilder& m, Vec3 a, Vec3 b, double halfWidth, const UvMapping& uv)
{
    // The box's long axis runs from a to b, and the box is centred on their midpoint with half its
    // length on each side.
    const Vec3 axis = normalized(b - a);
    // The side axis is horizontal and square to the beam. For a vertical beam the cross product
    // with up vanishes, so x is used instead; for example, a = (0,0,0) and b = (0,2,0) gives side
    // (1,0,0).
    Vec3 side = cross(axis, up);
    if (length(side) < 1e-6)
        side = {1, 0, 0};
    side = normalized(side);
    // The box frame is side, axis and their cross product, with halfWidth across both short
    // directions. For a = (0,0,0) and b = (0,0,4): axis is (0,0,1), side is (-1,0,0), and the box
    // is centred at (0,0,2) with half-length 2.
    m.addOrientedBox((a + b) * 0.5, side, axis, cross(side, axis), {halfWidth, length(b - a) / 2, halfWidth}, uv);
}

// A cloth hanging from its top edge; `facing` is the side it shows.
void addHangingCloth(MeshBuilder& m, Vec3 topCentre, Vec3 facing, double width, double height, double wave,
                     const UvRect& rect)
{
    // right is chosen so that s = 0..1 runs left to right as seen from the facing side; facing
    // (0,0,1) gives right = (1,0,0).
    const Vec3 right = cross(-facing, up);
    m.addSurface(6, 12,
                 [=](double s, double t) {
                     // The sway is scaled by (1 - t), so the top edge (t = 1) stays pinned and the
                     // bottom edge (t = 0) swings by the full wave. Across the width s it makes
                     // one sine cycle, whose phase shifts down the cloth.
                     const double sway = wave * (1 - t) * std::sin(s * 2 * pi + t * 3);
                     // At t = 1 the point lies on topCentre's line, and at t = 0 it lies height
                     // below it; s = 0.5 is the centre.
                     return topCentre + right * ((s - 0.5) * width) + up * ((t - 1) * height) + facing * sway;
                 },
                 rect);
}

void addCrate(MeshBuilder& m, Vec3 centre, double size, double yaw)
{
    // size is the full edge length, so the half extents are size / 2 and a crate centred at y =
    // size / 2 rests on y = 0.
    m.addBoxYaw(centre, {size / 2, size / 2, size / 2}, yaw, UvMapping::fitted());
}

void addBarrel(MeshBuilder& m, Vec3 base)
{
    // The barrel is a straight cylinder 0.42 in radius and 1.1 tall, standing on base, with 14
    // sides.
    m.addCylinder(base, 0.42, 0.42, 1.1, 14, UvMapping::fitted({0, 0, 2, 1}), false, true);
}

// A table with two benches, centred on the origin, long side along x.
MeshBuilder tableSet()
{
    MeshBuilder m;
    const UvMapping wood = UvMapping::tiled(1.5);
    // Table top: 3.2 long, 1.0 deep, from 0.8 to 0.9 high.
    m.addBox({-1.6, 0.8, -0.5}, {1.6, 0.9, 0.5}, wood);
    // At each end of the table, an upright trestle leg sits on a wider foot 0.08 high.
    for (double x : {-1.2, 1.2}) {
        m.addBox({x - 0.06, 0, -0.4}, {x + 0.06, 0.8, 0.4}, wood);
        m.addBox({x - 0.1, 0, -0.45}, {x + 0.1, 0.08, 0.45}, wood);
    }
    // Benches on both long sides at z = ±0.95: seats 3.0 long, with tops at 0.5 and legs under the
    // table's leg positions.
    for (double z : {-0.95, 0.95}) {
        m.addBox({-1.5, 0.42, z - 0.18}, {1.5, 0.5, z + 0.18}, wood);
        for (double x : {-1.2, 1.2})
            m.addBox({x - 0.06, 0, z - 0.14}, {x + 0.06, 0.42, z + 0.14}, wood);
    }
    return m;
}

// A broad-leaved tree around the origin: trunk, a few boughs, lumpy crowns.
MeshBuilder treeShape(int variant)
{
    MeshBuilder m;
    // Seeding with the variant makes each variant come out the same on every build. Adding,
    // removing or reordering any draw below changes the shape of the later crowns.
    Random random(300 + variant);
    const double trunkHeight = 3.2 + variant * 0.6;
    // The trunk starts 0.3 below the origin and runs 0.8 past trunkHeight, tapering from 0.42 to
    // 0.22, so it is buried in the ground and reaches into the crowns. Trunk heights are 3.2, 3.8
    // and 4.4 for variants 0..2.
    m.addCylinder({0, -0.3, 0}, 0.42, 0.22, trunkHeight + 0.8, 8, UvMapping::fitted(rectOf(atlas::treeBark)), false,
                  false);
    const std::uint32_t seed = 400 + variant;
    // Even variants get 3 crowns and odd ones get 4.
    const int crowns = 3 + variant % 2;
    for (int i = 0; i < crowns; ++i) {
        const double angle = 2 * pi * i / crowns + random.range(0, 1);
        // Crown 0 sits on the trunk axis with radius 2.2. The others lie 0.8..1.4 out at evenly
        // spaced angles, each jittered by up to one radian, and are smaller.
        const double out = i == 0 ? 0 : random.range(0.8, 1.4);
        const Vec3 centre{std::cos(angle) * out, trunkHeight + 1.6 + random.range(-0.4, 1.0), std::sin(angle) * out};
        const double r = i == 0 ? 2.2 : random.range(1.4, 1.9);
        // Only the offset crowns need a bough, which runs from 0.4 below the trunk top to the
        // crown centre.
        if (i > 0)
            addBeam(m, {0, trunkHeight - 0.4, 0}, centre, 0.1, UvMapping::fitted(rectOf(atlas::treeBark)));
        // Each crown is squashed to 0.85 in height. Adding i to the noise input gives each crown
        // its own lumps while they share one seed.
        m.addBlob(centre, {r, r * 0.85, r}, 8, 12, UvMapping::fitted(rectOf(atlas::treeLeaves)), [=](Vec3 d) {
            return 0.8 + 0.45 * noise3(d.x * 2.2 + i, d.y * 2.2, d.z * 2.2, seed);
        });
    }
    return m;
}

// Three upright quads crossing at 60 degrees, the flora texture on each.
void addBush(MeshBuilder& m, Vec3 base, double width, double height, double yaw)
{
    // The quads stand at yaw, yaw + 60 and yaw + 120 degrees, all centred on base, so from above
    // they form a six-armed star.
    for (int i = 0; i < 3; ++i) {
        const Vec3 right = rotateY({1, 0, 0}, yaw + 60.0 * i) * (width / 2);
        m.addQuad(base - right, base + right, base + right + up * height, base - right + up * height,
                  UvMapping::fitted());
    }
}

}  // namespace

void addCampfireAndFurniture(DemoScene& scene)
{
    MeshBuilder fire;
    Random random(21);
    // Eleven stones evenly spaced on a ring of radius 1.15. Each stone's noise is offset by i so
    // that no two stones look alike.
    for (int i = 0; i < 11; ++i) {
        const double angle = 2 * pi * i / 11;
        const Vec3 centre{std::cos(angle) * 1.15, 0.1, std::sin(angle) * 1.15};
        fire.addBlob(centre, {0.32, 0.24, 0.28}, 5, 8, UvMapping::fitted(rectOf(atlas::campfireStones)),
                     [=](Vec3 d) { return 0.8 + 0.4 * noise3(d.x * 2 + i, d.y * 2, d.z * 2, 500); });
    }
    // Six logs lean from radius 0.9 at the ground to radius 0.1 at height 1.05, forming a cone.
    // Their angles are jittered by up to ±0.2 radians from Random(21).
    for (int i = 0; i < 6; ++i) {
        const double angle = 2 * pi * i / 6 + random.range(-0.2, 0.2);
        const Vec3 base{std::cos(angle) * 0.9, 0.05, std::sin(angle) * 0.9};
        addBeam(fire, base, {std::cos(angle) * 0.1, 1.05, std::sin(angle) * 0.1}, 0.08,
                UvMapping::fitted(rectOf(atlas::campfireLogs)));
    }
    // A flat, lumpy ash bed 0.7 across in the middle. It uses a fixed UV rect rather than an atlas
    // entry.
    fire.addBlob({0, 0.0, 0}, {0.7, 0.14, 0.7}, 4, 10, UvMapping::fitted({0.5, 0.5, 1.0, 1.0}),
                 [](Vec3 d) { return 0.9 + 0.2 * noise3(d.x * 3, d.y * 3, d.z * 3, 501); });
    // The fire is built around the origin and moved to (2, 0, 6); the stools below are centred on
    // the same point.
    addMesh(scene, "campfire", "LAGERFEUER", std::move(fire), {2, 0, 6});

    // Both tables share one builder shape and one material, and differ only in placement and turn.
    addMesh(scene, "table_west", "MOBILIAR", tableSet(), {-4.5, 0, 10}, 20);
    addMesh(scene, "table_east", "MOBILIAR", tableSet(), {8.5, 0, 10.5}, -25);

    MeshBuilder stools;
    // This mesh is added without a transform, so everything in it is placed in world coordinates.
    // The four stools stand at quarter turns, offset by 0.4 radians, 2.6 from the campfire centre
    // (2, 6).
    for (int i = 0; i < 4; ++i) {
        const double angle = 2 * pi * i / 4 + 0.4;
        stools.addCylinder({2 + std::cos(angle) * 2.6, 0, 6 + std::sin(angle) * 2.6}, 0.26, 0.22, 0.46, 10,
                           UvMapping::tiled(1.5), false, true);
    }
    // Weapon rack by the armoury door: a frame and leaning spears.
    const UvMapping wood = UvMapping::tiled(1.5);
    // Two rack uprights at z = ±1.3, and a crossbar from 1.3 to 1.45 high, just west of x = -20.
    stools.addBox({-20.3, 0, -1.4}, {-20.1, 1.6, -1.2}, wood);
    stools.addBox({-20.3, 0, 1.2}, {-20.1, 1.6, 1.4}, wood);
    stools.addBox({-20.35, 1.3, -1.4}, {-20.05, 1.45, 1.4}, wood);
    // Six spears 0.44 apart, from z = -1.1 to 1.1. Each has its foot at x = -19.6 and leans across
    // the crossbar to a tip at height 2.6.
    for (int i = 0; i < 6; ++i) {
        const double z = -1.1 + i * 0.44;
        addBeam(stools, {-19.6, 0, z}, {-20.3, 2.6, z + 0.05}, 0.03, wood);
    }
    // Market stall posts beside the gate.
    for (double x : {-12.5, -8.5})
        for (double z : {13.0, 16.0})
            stools.addBox({x - 0.08, 0, z - 0.08}, {x + 0.08, z < 14 ? 2.9 : 2.4, z + 0.08}, wood);
    // The counter runs between the z = 13 posts, which are the taller 2.9 pair, so it sits under
    // the high side of the awning.
    stools.addBox({-12.6, 0.9, 12.7}, {-8.4, 1.0, 13.5}, wood);  // the stall's counter
    // Flagpole on the lookout tower's roof.
    stools.addCylinder({east, 23.0, north}, 0.08, 0.06, 5.5, 6, wood, false, true);
    // Placed with the default identity transform, because the stools, rack, posts and flagpole are
    // already in world coordinates.
    addMesh(scene, "stools_racks_posts", "MOBILIAR", std::move(stools));

    // The stall's awning, sagging between its posts.
    MeshBuilder awning;
    awning.addSurface(8, 6,
                      [](double s, double t) {
                          // s runs the awning west to east across the posts (x -12.6..-8.4), and t
                          // runs from z = 16.1 to 12.9.
                          const double x = -12.6 + 4.2 * s;
                          const double z = 16.1 - 3.2 * t;
                          // The height rises from 2.45 at the z = 16 posts to 2.95 at the taller z
                          // = 13 posts. It sags up to 0.22 in the middle of the span and ripples
                          // slightly in z.
                          return Vec3{x, 2.45 + 0.5 * t - 0.22 * std::sin(s * pi) + 0.05 * std::sin(t * pi * 3), z};
                      },
                      {0, 0, 2, 1});
    // A curtain behind the house door.
    addHangingCloth(awning, {-2.0, 3.15, -13.75}, {0, 0, 1}, 2.4, 3.0, 0.08, {0, 0, 1, 1});
    // The awning and the curtain share one mesh and material. The curtain, 2.4 wide around x = -2,
    // spans x -3.2..-0.8, which is the same door width the cobwebs use.
    addMesh(scene, "curtains", "VORHANG", std::move(awning));
}

void addCratesAndBarrels(DemoScene& scene)
{
    struct Stack {
        Vec3 at;
        double yaw;
        int layout;
    };
    // Each entry gives a stack's world position, its turn in degrees and its layout: 0 has three
    // crates and two barrels, 1 has two crates and two barrels, and 2 has four crates and no
    // barrels.
    const Stack stacks[] = {{{-9, 0, 21}, 15, 0}, {{12, 0, 20}, -30, 1}, {{19, 0, 8}, 5, 2}, {{-17, 0, -9}, 40, 1}};
    // The index numbers the nodes crates_1..crates_4 in array order, so node names stay unique.
    int index = 0;
    for (const Stack& s : stacks) {
        MeshBuilder m;
        addCrate(m, {0, 0.55, 0}, 1.1, 0);
        addCrate(m, {1.2, 0.55, 0.1}, 1.1, 8);
        // The top crate's half size of 0.525, added to the lower crates' height of 1.1, puts its
        // centre at 1.62, so it rests on them.
        if (s.layout != 1)
            addCrate(m, {0.55, 1.62, 0.05}, 1.05, -6);
        if (s.layout != 2) {
            addBarrel(m, {-1.2, 0, 0.3});
            addBarrel(m, {-1.1, 0, -0.8});
        }
        // The extra small crate is centred at 0.4, half of its 0.8 size, so it stands on the
        // ground.
        if (s.layout == 2)
            addCrate(m, {0.2, 0.4, 1.3}, 0.8, 25);
        addMesh(scene, "crates_" + std::to_string(++index), "CONTAINER", std::move(m), s.at, s.yaw);
    }
}

void addBannersPostersAndWebs(DemoScene& scene)
{
    MeshBuilder banners;
    const UvRect whole{0, 0, 1, 1};
    for (double x : {-7.5, 7.5})
        addHangingCloth(banners, {x, 7.6, south - wallThickness / 2 - 0.08}, {0, 0, -1}, 1.8, 4.2, 0.12, whole);
    for (double x : {-4.3, 4.3})
        addHangingCloth(banners, {x, 9.4, south + wallThickness / 2 + 0.68}, {0, 0, 1}, 1.4, 3.6, 0.1, whole);
    for (double z : {-12.0, 12.0})
        addHangingCloth(banners, {east + wallThickness / 2 + 0.08, 7.4, z}, {1, 0, 0}, 1.6, 3.8, 0.12, whole);
    // The flag on the lookout tower, flying east from its pole.
    banners.addSurface(8, 4,
                       [](double s, double t) {
                           // The flag spans 2.6 east and 1.6 up from height 26. The wave amplitude
                           // grows with s, so the edge at the pole (s = 0) stays straight and the
                           // free end flutters most.
                           return Vec3{east + 0.05 + 2.6 * s, 26.0 + 1.6 * t, north + 0.25 * std::sin(s * 2 * pi) * s};
                       },
                       {0.0, 0.35, 1.0, 1.0});
    addMesh(scene, "banners", "BANNER", std::move(banners));

    // Notice board with posters by the gate, facing the courtyard.
    MeshBuilder board;
    // Board, posts and roof are three meshes with three materials but the same placement, so they
    // line up. A 180-degree turn makes the local +z face look towards -z.
    board.addBox({-1.3, 1.1, -0.06}, {1.3, 2.9, 0.06}, UvMapping::fitted());
    addMesh(scene, "notice_board", "STECKBRIEFE", std::move(board), {-6.5, 0, 18.5}, 180);
    MeshBuilder posts;
    // The posts at x = ±1.45 stand just outside the board's ends at ±1.3, and at 3.3 tall they
    // reach the roof slab at 3.4.
    for (double x : {-1.45, 1.45})
        posts.addBox({x - 0.1, 0, -0.1}, {x + 0.1, 3.3, 0.1}, UvMapping::tiled(1.5));
    addMesh(scene, "notice_board_posts", "MOBILIAR", std::move(posts), {-6.5, 0, 18.5}, 180);
    MeshBuilder boardRoof;
    boardRoof.addBoxYaw({0, 3.4, 0}, {1.75, 0.06, 0.45}, 0, UvMapping::tiled(5.0));
    addMesh(scene, "notice_board_roof", "DACH", std::move(boardRoof), {-6.5, 0, 18.5}, 180);

    // Cobwebs spun across corners: gate passage, house door, armoury door, and
    // under the smithy's roof. Each spans from `c` along two edges.
    MeshBuilder webs;
    const UvMapping web = UvMapping::fitted();
    // The triangle joins the corner c to one point at distance size along each edge. The edges are
    // normalised, so only their direction counts; for example, (0, -0.6, 1) still gives a
    // full-length side.
    auto corner = [&](Vec3 c, Vec3 edge1, Vec3 edge2, double size) {
        webs.addTriangleFace(c + normalized(edge1) * size, c + normalized(edge2) * size, c, web);
    };
    // Both ends of the gate passage, 0.8 either side of the wall's centre line. On each side the
    // web spans downward and in towards the opening.
    for (double z : {south - 0.8, south + 0.8}) {
        corner({-gateHalfWidth, 5.4, z}, {0, -1, 0}, {1, 0, 0}, 1.4);
        corner({gateHalfWidth, 5.4, z}, {0, -1, 0}, {-1, 0, 0}, 1.2);
    }
    corner({-3.2, 3.2, -13.0}, {0, -1, 0}, {1, 0, 0}, 0.9);
    corner({-0.8, 3.2, -13.0}, {0, -1, 0}, {-1, 0, 0}, 0.8);
    corner({-20.95, 2.8, 4.0}, {0, -1, 0}, {0, 0, -1}, 0.8);
    // Under the smithy's roof, the webs run along -x and slope down along ±z.
    corner({29.0, 5.3, -5.5}, {-1, 0, 0}, {0, -0.6, 1}, 1.3);
    corner({29.0, 5.3, 3.5}, {-1, 0, 0}, {0, -0.6, -1}, 1.3);
    addMesh(scene, "cobwebs", "WEBS", std::move(webs));
}

void addPaintings(DemoScene& scene)
{
    struct Painting {
        const char* node;
        const char* mesh;
        // This holds a reference to an atlas array, which stays valid because the atlas entries
        // outlive this function.
        const double (&rect)[4];
        double x;
    };
    const Painting paintings[] = {{"painting_marvek", "gemaelde_marvek", atlas::paintingMarvek, -8.0},
                                  {"painting_dobel", "gemaelde_dobel", atlas::paintingDobel, -5.2},
                                  {"painting_lune", "gemaelde_lune", atlas::paintingLune, 2.8}};
    MeshBuilder canopies;
    for (const Painting& p : paintings) {
        MeshBuilder m;
        // A panel 1.26 wide, 1.9 tall and 0.08 thick, centred on its node, with the painting's
        // atlas rect fitted to it.
        m.addBox({-0.63, -0.95, -0.04}, {0.63, 0.95, 0.04}, UvMapping::fitted({p.rect[0], p.rect[1], p.rect[2], p.rect[3]}));
        // Hung on the house front (z = -13) at eye height.
        addMesh(scene, p.node, p.mesh, std::move(m), {p.x, 2.15, -12.95});
        // In world coordinates. The slab's thin axis is tilted towards +z and its depth axis
        // points out and down (the two are perpendicular, since 0.45 - 0.45 = 0), so it slopes
        // away from the wall like a small roof. It sits 1.25 above the painting centre.
        canopies.addOrientedBox({p.x, 3.4, -12.65}, {1, 0, 0}, normalized({0, 1, 0.45}), normalized({0, -0.45, 1}),
                                {0.9, 0.05, 0.38}, UvMapping::tiled(5.0));
    }
    addMesh(scene, "painting_canopies", "DACH", std::move(canopies));
}

void addTreesAndFlora(DemoScene& scene)
{
    // Each of the three tree shapes is built once. Every planted tree passes one of them to
    // addMesh by value, so the shape is copied rather than rebuilt.
    const MeshBuilder shapes[3] = {treeShape(0), treeShape(1), treeShape(2)};
    // All tree positions, variants, turns and scales come from this one sequence, so adding or
    // removing a plant call shifts every tree after it.
    Random random(99);
    int count = 0;
    auto plant = [&](double x, double z, double scale) {
        // The variant is drawn first, then the turn; the scale was drawn by the caller before the
        // call.
        const int variant = static_cast<int>(random.next() % 3);
        // Set 0.2 into the ground at that point, so the trunk base stays buried on slopes.
        addMesh(scene, "tree_" + std::to_string(++count), "BAUM", shapes[variant], {x, groundHeight(x, z) - 0.2, z},
                random.range(0, 360), scale);
    };
    // An old tree in the courtyard.
    plant(-14, 12, 1.3);
    // A loose ring outside the walls, leaving the approach to the gate free.
    for (int i = 0; i < 16; ++i) {
        // Sixteen evenly spaced angles, each jittered by up to ±0.12 radians.
        const double angle = 2 * pi * i / 16 + random.range(-0.12, 0.12);
        // remainder gives the signed angle from pi/2 (the +z gate direction) within ±pi. Angles
        // within 0.35 radians are skipped. For example, i = 4 always lands within 0.12 and is
        // skipped, while i = 3 (about 0.39 away) is skipped only when jittered towards the gate.
        // Skipping also skips that tree's radius and scale draws.
        if (std::fabs(std::remainder(angle - pi / 2, 2 * pi)) < 0.35)
            continue;
        const double r = random.range(41, 46);
        // An ellipse of radius 41..46, stretched 1.05 in x and 0.95 in z. The walls' corners lie
        // about 41 from the centre, so these trees stand outside.
        plant(std::cos(angle) * r * 1.05, std::sin(angle) * r * 0.95, random.range(0.8, 1.1));
    }
    // Woods on the hills, beyond the camera's circle.
    for (int i = 0; i < 34; ++i) {
        // Radius 68..112, where groundHeight has already risen into hills.
        const double angle = random.range(0, 2 * pi), r = random.range(68, 112);
        plant(std::cos(angle) * r, std::sin(angle) * r, random.range(0.9, 1.4));
    }

    MeshBuilder bushes;
    // The bushes have their own sequence, so changes to the trees do not move them.
    Random bushRandom(77);
    auto bush = [&](double x, double z, double size) {
        // Bushes sit 0.05 into the ground, 1.8 wide and 1.3 tall at size 1, each with a drawn
        // turn.
        addBush(bushes, {x, groundHeight(x, z) - 0.05, z}, 1.8 * size, 1.3 * size, bushRandom.range(0, 180));
    };
    // Fixed spots inside the walls, mostly in corners and along the wall feet.
    const double inside[][2] = {{-29, -22}, {-28, 21}, {-25, 23}, {28, 22}, {29, -20}, {-16, -11},
                                {13, -12},  {-30, 12}, {30, 14},  {20, 24}, {-20, 24}, {0, -24}};
    for (const auto& p : inside)
        bush(p[0], p[1], bushRandom.range(0.8, 1.2));
    for (int i = 0; i < 30; ++i) {
        const double angle = bushRandom.range(0, 2 * pi), r = bushRandom.range(40, 52);
        // The same gate gap as for the trees, but narrower at 0.3 radians.
        if (std::fabs(std::remainder(angle - pi / 2, 2 * pi)) < 0.3)
            continue;
        bush(std::cos(angle) * r, std::sin(angle) * r, bushRandom.range(0.9, 1.5));
    }
    addMesh(scene, "bushes", "FLORA", std::move(bushes));
}

}  // namespace castle
