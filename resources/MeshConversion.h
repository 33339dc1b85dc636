// Turns one mesh node of the scene file into a drawable RenderObject: vertex
// data per control point in static GL buffers, polygons as a triangle fan
// each, the texture named after the mesh itself, and the node's own local
// transform. Needs a current GL context.
#pragma once

#include <cstdint>
#include <limits>

class ResourceManager;
class Scene;
namespace fbx {
class Node;
}

// Most indices that one draw call counts: its count is a signed 32-bit int.
constexpr std::uint64_t drawIndexLimit = std::numeric_limits<std::int32_t>::max();

// Indices that polygons need as triangle fans (k vertices, k - 2 triangles),
// from their starts alone: `starts` holds polygonCount + 1 offsets, polygon i
// covering [starts[i], starts[i + 1]). Only polygons whose `drawn` flag is set
// count, and each of them has three vertices or more. Counted wide: a mesh
// can need more than any 32-bit count holds.
std::uint64_t triangleIndexCount(const std::int32_t* starts, const char* drawn, int polygonCount);

// `node` must carry a mesh. The new object becomes the last child of `scene`;
// a mesh whose triangles need more than `indexLimit` indices is reported and
// left out.
// NOTE: the texture key is the mesh attribute's name, not the node's.
void buildMeshObject(ResourceManager* manager, fbx::Node* node, Scene* scene,
                     std::uint64_t indexLimit = drawIndexLimit);
