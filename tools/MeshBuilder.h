// Triangle meshes for the demo scene with one normal and one texture
// coordinate per vertex, as the viewer reads them: hard edges get their own
// vertices. Faces wind counter-clockwise seen from the side their normal faces.
// Texture coordinates are either tiled (world distance / tile) or fitted to a
// rectangle of an atlas texture.
#pragma once

#include "tools/FbxSceneBuilder.h"
#include "tools/Vec3.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    double u = 0;
    double v = 0;
};

// A rectangle of texture space; a fitted face's corners land on its corners.
struct UvRect {
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Texture placement of a generated face: fitted to a rectangle when `tile` is 0,
// otherwise repeated once per `tile` world units, anchored to the face's plane.
struct UvMapping {
    double tile = 0;
    UvRect rect;

    static UvMapping tiled(double worldUnits) { return {worldUnits, {}}; }
    static UvMapping fitted(UvRect r = {}) { return {0, r}; }
};

class MeshBuilder {
public:
    int addVertex(Vec3 position, Vec3 normal, double u, double v);
    void addTriangle(int a, int b, int c);

    // Flat quad a-b-c-d (counter-clockwise from the front).
    void addQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, const UvMapping& uv);
    void addTriangleFace(Vec3 a, Vec3 b, Vec3 c, const UvMapping& uv);

    // Box with axes `ax`, `ay`, `az` (unit, right-handed) and half sizes; faces
    // listed in `skip` (bit 0..5: -x +x -y +y -z +z) are left out.
    void addOrientedBox(Vec3 centre, Vec3 ax, Vec3 ay, Vec3 az, Vec3 half, const UvMapping& uv, unsigned skip = 0);
    void addBox(Vec3 min, Vec3 max, const UvMapping& uv, unsigned skip = 0);
    // Box turned about +Y by `yawDegrees` around its centre.
    void addBoxYaw(Vec3 centre, Vec3 half, double yawDegrees, const UvMapping& uv, unsigned skip = 0);

    // Smooth-sided frustum of a cone along +Y from `base`; caps are flat.
    void addCylinder(Vec3 base, double radius, double topRadius, double height, int sides, const UvMapping& uv,
                     bool bottomCap, bool topCap);
    // Closed ellipsoid-like blob; `radiusAt` scales the radius per direction.
    void addBlob(Vec3 centre, Vec3 radii, int rings, int segments, const UvMapping& uv,
                 const std::function<double(Vec3)>& radiusAt);
    // Grid of (columns x rows) quads over parameters s, t in 0..1; `surface` gives
    // the position. Smooth normals from the grid; texture fitted to `uv.rect`.
    void addSurface(int columns, int rows, const std::function<Vec3(double, double)>& surface, const UvRect& rect);

    void append(const MeshBuilder& other);
    // Turns about +Y, then scales uniformly, then moves every vertex.
    void transform(double yawDegrees, double scale, Vec3 offset);

    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    const std::vector<std::array<int, 3>>& triangles() const { return triangles_; }
    bool empty() const { return triangles_.empty(); }

    // Triangles, with normals and UVs by control point, direct.
    fbxwriter::FbxSceneBuilder::Mesh toFbxMesh(const std::string& name) const;

private:
    std::vector<MeshVertex> vertices_;
    std::vector<std::array<int, 3>> triangles_;
};
