// Turns one mesh node of the scene file into a drawable RenderObject: vertex
// data per control point in static GL buffers, polygons as a triangle fan
// each, the texture named after the mesh itself, and the node's own local
// transform. Needs a current GL context.
#pragma once

class ResourceManager;
class Scene;
namespace fbx {
class Node;
}

// `node` must carry a mesh. The new object becomes the last child of `scene`;
// a mesh whose triangles need more indices than a draw call counts is
// reported and left out.
// NOTE: the texture key is the mesh attribute's name, not the node's.
void buildMeshObject(ResourceManager* manager, fbx::Node* node, Scene* scene);
