/*
 * Builds triangle meshes from primitives. Each add* call works out positions, normals and texture
 * coordinates, appends its own vertices through addVertex and indexes them with addTriangle, so
 * each primitive keeps hard edges to the others. Tiled mappings take UVs from world positions
 * projected on the axes from faceAxes, so neighbouring faces in one plane line up; fitted mappings
 * stretch a face over a UvRect. Boxes go through addOrientedBox into addQuad, and blobs through
 * addSurface. append and transform merge and place finished meshes, and toFbxMesh flattens the
 * result into the FBX writer's arrays.
 */
#include "tools/MeshBuilder.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// In-plane axes of a face: u runs horizontally, v "up" the face (along +z for
// floors), so wall textures stand upright.
void faceAxes(Vec3 normal, Vec3& tu, Vec3& tv)
{
    // Floors and ceilings (normal within about 26 degrees of vertical) take world x for u and -z
    // (up faces) or +z (down faces) for v. For up faces these are the axes addCylinder's tiled
    // caps use.
    if (std::fabs(normal.y) > 0.9) {
        tu = {1, 0, 0};
        tv = normal.y > 0 ? Vec3{0, 0, -1} : Vec3{0, 0, 1};
        return;
    }
    // Walls: u is horizontal and perpendicular to the normal, and v = n × u then points upward.
    // For n = (0, 0, 1) this gives u = (1, 0, 0) and v = (0, 1, 0).
    tu = normalized(cross({0, 1, 0}, normal));
    tv = cross(normal, tu);
}

}  // namespace

int MeshBuilder::addVertex(Vec3 position, Vec3 normal, double u, double v)
{
    // The normal is normalized here, so callers may pass raw cross products. The returned index is
    // the vertex's place in vertices_.
    vertices_.push_back({position, normalized(normal), u, v});
    return static_cast<int>(vertices_.size()) - 1;
}

void MeshBuilder::addTriangle(int a, int b, int c)
{
    triangles_.push_back({a, b, c});
}

void MeshBuilder::addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const UvMapping& uv)
{
    // Adds the corner normals at a and c. For a planar quad both point the same way; for a
    // slightly bent quad the sum averages them.
    const Vec3 n = normalized(cross(b - a, d - a) + cross(d - c, b - c));
    double us[4], vs[4];
    const Vec3 corners[4] = {a, b, c, d};
    if (uv.tile > 0) {
        Vec3 tu, tv;
        faceAxes(n, tu, tv);
        for (int i = 0; i < 4; ++i) {
            // Tiled UVs are the projection of the world position on the face axes, divided by
            // tile. With tile 2, a corner 3 units along u gets u = 1.5, so the texture stays
            // continuous across quads in one plane.
            us[i] = dot(corners[i], tu) / uv.tile;
            vs[i] = dot(corners[i], tv) / uv.tile;
        }
    } else {
        const UvRect& r = uv.rect;
        // Fitted UVs put a at (u0, v0) and go round the rect to d at (u0, v1).
        us[0] = r.u0, vs[0] = r.v0;
        us[1] = r.u1, vs[1] = r.v0;
        us[2] = r.u1, vs[2] = r.v1;
        us[3] = r.u0, vs[3] = r.v1;
    }
    int index[4];
    for (int i = 0; i < 4; ++i)
        index[i] = addVertex(corners[i], n, us[i], vs[i]);
    // Splits along the a-c diagonal, keeping the a-b-c-d winding in both halves.
    addTriangle(index[0], index[1], index[2]);
    addTriangle(index[0], index[2], index[3]);
}

void MeshBuilder::addTriangleFace(Vec3 a, Vec3 b, Vec3 c, const UvMapping& uv)
{
    const Vec3 n = normalized(cross(b - a, c - a));
    const Vec3 corners[3] = {a, b, c};
    int index[3];
    if (uv.tile > 0) {
        Vec3 tu, tv;
        faceAxes(n, tu, tv);
        for (int i = 0; i < 3; ++i)
            index[i] = addVertex(corners[i], n, dot(corners[i], tu) / uv.tile, dot(corners[i], tv) / uv.tile);
    } else {
        const UvRect& r = uv.rect;
        index[0] = addVertex(a, n, r.u0, r.v0);
        index[1] = addVertex(b, n, r.u1, r.v0);
        // A fitted triangle puts a and b on the rect's bottom corners and c at the middle of its
        // top edge.
        index[2] = addVertex(c, n, 0.5 * (r.u0 + r.u1), r.v1);
    }
    addTriangle(index[0], index[1], index[2]);
}

void MeshBuilder::addOrientedBox(Vec3 centre, Vec3 ax, Vec3 ay, Vec3 az, Vec3 half, const UvMapping& uv,
                                 unsigned skip)
{
    const Vec3 x = ax * half.x, y = ay * half.y, z = az * half.z;
    // Each of sx, sy and sz is -1 or +1 and picks a side along its box axis.
    auto corner = [&](int sx, int sy, int sz) { return centre + x * sx + y * sy + z * sz; };
    // Each face: counter-clockwise seen from outside.
    if (!(skip & 1u))
        addQuad(corner(-1, -1, -1), corner(-1, -1, 1), corner(-1, 1, 1), corner(-1, 1, -1), uv);
    if (!(skip & 2u))
        addQuad(corner(1, -1, 1), corner(1, -1, -1), corner(1, 1, -1), corner(1, 1, 1), uv);
    if (!(skip & 4u))
        addQuad(corner(-1, -1, -1), corner(1, -1, -1), corner(1, -1, 1), corner(-1, -1, 1), uv);
    if (!(skip & 8u))
        addQuad(corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1), corner(-1, 1, -1), uv);
    if (!(skip & 16u))
        addQuad(corner(1, -1, -1), corner(-1, -1, -1), corner(-1, 1, -1), corner(1, 1, -1), uv);
    if (!(skip & 32u))
        addQuad(corner(-1, -1, 1), corner(1, -1, 1), corner(1, 1, 1), corner(-1, 1, 1), uv);
}

void MeshBuilder::addBox(Vec3 min, Vec3 max, const UvMapping& uv, unsigned skip)
{
    // Axis-aligned: the centre is the midpoint and half is half the extent. For example, min
    // (0,0,0) and max (2,4,2) give centre (1,2,1) and half (1,2,1).
    addOrientedBox((min + max) * 0.5, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, (max - min) * 0.5, uv, skip);
}

void MeshBuilder::addBoxYaw(Vec3 centre, Vec3 half, double yawDegrees, const UvMapping& uv, unsigned skip)
{
    // Only the x and z axes turn while y stays up, so the box yaws about its own centre.
    addOrientedBox(centre, rotateY({1, 0, 0}, yawDegrees), {0, 1, 0}, rotateY({0, 0, 1}, yawDegrees), half, uv,
                   skip);
}

void MeshBuilder::addCylinder(Vec3 base, double radius, double topRadius, double height, int sides,
                              const UvMapping& uv, bool bottomCap, bool topCap)
{
    // Side texture: tiled around by whole repeats so the seam does not show.
    const double meanRadius = 0.5 * (radius + topRadius);
    // With radius and topRadius both 1 and tile 2, the circumference of about 6.28 covers 3.14
    // tiles, which rounds to 3 repeats. The floor of 1 gives a thin column at least one whole
    // texture.
    const double repeats = uv.tile > 0 ? std::max(1.0, std::round(2 * pi * meanRadius / uv.tile)) : 1.0;
    // Radius lost per unit of height. Adding it as the normal's y component tilts the side normals
    // upward when the shape narrows toward the top.
    const double slope = (radius - topRadius) / height;
    const int first = static_cast<int>(vertices_.size());
    // There are sides + 1 columns: the last has the first one's position but u at the far end of
    // the range, so the texture seam gets its own vertices.
    for (int i = 0; i <= sides; ++i) {
        const double a = 2 * pi * i / sides;
        const Vec3 dir{std::cos(a), 0, -std::sin(a)};
        const Vec3 n = normalized(dir + Vec3{0, slope, 0});
        const double u = uv.tile > 0 ? repeats * i / sides : uv.rect.u0 + (uv.rect.u1 - uv.rect.u0) * i / sides;
        const double v0 = uv.tile > 0 ? base.y / uv.tile : uv.rect.v0;
        const double v1 = uv.tile > 0 ? (base.y + height) / uv.tile : uv.rect.v1;
        addVertex(base + dir * radius, n, u, v0);
        addVertex(base + dir * topRadius + Vec3{0, height, 0}, n, u, v1);
    }
    for (int i = 0; i < sides; ++i) {
        // Vertices alternate bottom and top per column, so column i's bottom is at first + 2i and
        // its top is the next one.
        const int b0 = first + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
        addTriangle(b0, b1, t1);
        if (topRadius > 0)  // a cone's tip would make this one a needle
            addTriangle(b0, t1, t0);
    }
    auto cap = [&](double y, double r, bool up) {
        const Vec3 n{0, up ? 1.0 : -1.0, 0};
        const Vec3 centre = base + Vec3{0, y, 0};
        // Fitted caps are scaled so the rim lies 0.5 from the centre in texture space, and the
        // disc spans the whole rect. The 1e-9 floor avoids dividing by a zero radius.
        const double scale = uv.tile > 0 ? 1.0 / uv.tile : 0.5 / std::max(r, 1e-9);
        auto texture = [&](Vec3 p, double& u, double& v) {
            if (uv.tile > 0) {
                // Tiled caps use world x and -z, as faceAxes does for upward faces, so a cap's
                // texture matches a tiled floor's.
                u = p.x * scale;
                v = -p.z * scale;
            } else {
                u = uv.rect.u0 + (uv.rect.u1 - uv.rect.u0) * (0.5 + (p.x - centre.x) * scale);
                v = uv.rect.v0 + (uv.rect.v1 - uv.rect.v0) * (0.5 - (p.z - centre.z) * scale);
            }
        };
        double u, v;
        texture(centre, u, v);
        const int middle = addVertex(centre, n, u, v);
        // Cap vertices are new ones, separate from the side's, so the rim keeps a hard edge
        // between the flat cap and the smooth side normals.
        const int ring = static_cast<int>(vertices_.size());
        for (int i = 0; i < sides; ++i) {
            const double a = 2 * pi * i / sides;
            const Vec3 p = centre + Vec3{std::cos(a) * r, 0, -std::sin(a) * r};
            texture(p, u, v);
            addVertex(p, n, u, v);
        }
        for (int i = 0; i < sides; ++i) {
            // The modulo closes the fan: the last segment joins ring vertex sides - 1 back to ring
            // vertex 0.
            const int a = ring + i, b = ring + (i + 1) % sides;
            // Bottom caps reverse the order so that they wind counter-clockwise seen from below.
            if (up)
                addTriangle(middle, a, b);
            else
                addTriangle(middle, b, a);
        }
    };
    if (bottomCap)
        cap(0, radius, false);
    // A cone (topRadius 0) gets no top cap, since the cap would have no area.
    if (topCap && topRadius > 0)
        cap(height, topRadius, true);
}

void MeshBuilder::addSurface(int columns, int rows, const std::function<Vec3(double, double)>& surface,
                             const UvRect& rect)
{
    // Vertices are laid out row by row, with columns + 1 per row and rows + 1 rows, i changing
    // fastest. The triangle loop below depends on this order.
    const int first = static_cast<int>(vertices_.size());
    // Step in parameter space for the finite differences. The difference vectors are left
    // unnormalized because addVertex normalizes their cross product.
    const double e = 1e-4;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const double s = double(i) / columns, t = double(j) / rows;
            const Vec3 p = surface(s, t);
            // Normal from the surface's own derivatives, one-sided at the borders.
            const double s0 = std::max(0.0, s - e), s1 = std::min(1.0, s + e);
            const double t0 = std::max(0.0, t - e), t1 = std::min(1.0, t + e);
            const Vec3 n = cross(surface(s1, t) - surface(s0, t), surface(s, t1) - surface(s, t0));
            addVertex(p, n, rect.u0 + (rect.u1 - rect.u0) * s, rect.v0 + (rect.v1 - rect.v0) * t);
        }
    }
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            // a and b are neighbours in row j, and d and c are the vertices above them in row j +
            // 1. For example, with 4 columns and first 0, cell (1, 0) uses a, b, c, d = 1, 2, 7,
            // 6.
            const int a = first + j * (columns + 1) + i, b = a + 1, d = a + columns + 1, c = d + 1;
            // Rows that meet in a point (the poles of a blob) would give needle triangles.
            auto area = [&](int p, int q, int r) {
                return length(cross(vertices_[q].position - vertices_[p].position,
                                    vertices_[r].position - vertices_[p].position));
            };
            // The test measures twice the triangle's area (the cross product's length). Triangles
            // with almost no area are dropped, but their vertices stay in the list.
            if (area(a, b, c) > 1e-12)
                addTriangle(a, b, c);
            if (area(a, c, d) > 1e-12)
                addTriangle(a, c, d);
        }
    }
}

void MeshBuilder::addBlob(Vec3 centre, Vec3 radii, int rings, int segments, const UvMapping& uv,
                          const std::function<double(Vec3)>& radiusAt)
{
    // Only the rect of uv is passed on, so a blob's texture is always fitted.
    const UvRect r = uv.rect;
    addSurface(segments, rings,
               [&](double s, double t) {
                   // t = 0 at the bottom pole, s around; the seam closes exactly.
                   const double polar = pi * (1 - t), azimuth = 2 * pi * s;
                   const Vec3 dir{std::sin(polar) * std::cos(azimuth), std::cos(polar), -std::sin(polar) * std::sin(azimuth)};
                   const double k = radiusAt(dir);
                   return centre + Vec3{dir.x * radii.x, dir.y * radii.y, dir.z * radii.z} * k;
               },
               r);
    // At the poles the derivative along s vanishes: point those normals straight out.
    const int perRing = segments + 1;
    // addSurface appended perRing * (rings + 1) vertices, so counting back from the end finds its
    // first row (bottom pole, t = 0) and last row (top pole, t = 1). Earlier vertices of the
    // builder are not touched.
    const int last = static_cast<int>(vertices_.size());
    for (int i = 0; i < perRing; ++i) {
        vertices_[last - perRing * (rings + 1) + i].normal = {0, -1, 0};
        vertices_[last - perRing + i].normal = {0, 1, 0};
    }
}

void MeshBuilder::append(const MeshBuilder& other)
{
    // The appended triangles' indices shift by this builder's vertex count: with 10 vertices here,
    // other's triangle {0, 1, 2} becomes {10, 11, 12}.
    const int offset = static_cast<int>(vertices_.size());
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    for (const auto& t : other.triangles_)
        triangles_.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
}

void MeshBuilder::transform(double yawDegrees, double scale, Vec3 offset)
{
    for (MeshVertex& v : vertices_) {
        v.position = rotateY(v.position, yawDegrees) * scale + offset;
        // Normals get only the rotation: a positive uniform scale keeps their direction, and an
        // offset does not apply to directions.
        v.normal = rotateY(v.normal, yawDegrees);
    }
}

fbxwriter::FbxSceneBuilder::Mesh MeshBuilder::toFbxMesh(const std::string& name) const
{
    fbxwriter::FbxSceneBuilder::Mesh mesh;
    mesh.name = name;
    fbxwriter::FbxSceneBuilder::LayerElement normals, uvs;
    // All three arrays are indexed by vertex, with three values per vertex for positions and
    // normals and two for UVs, so the i-th control point's normal and UV sit at the matching
    // index.
    for (const MeshVertex& v : vertices_) {
        mesh.positions.insert(mesh.positions.end(), {v.position.x, v.position.y, v.position.z});
        normals.values.insert(normals.values.end(), {v.normal.x, v.normal.y, v.normal.z});
        uvs.values.insert(uvs.values.end(), {v.u, v.v});
    }
    for (const auto& t : triangles_)
        mesh.polygons.push_back({t[0], t[1], t[2]});
    mesh.normals = normals;
    mesh.uvs = uvs;
    return mesh;
}
