// Import of the FBX scene into a Scene with its sky box, meshes and follow
// camera. Not written yet: every import fails, so no frame runs.
#include "resources/ResourceManager.h"

#include "scene/Scene.h"

// TODO(scene import): build the scene through fbxSdkManager.
Scene* ResourceManager::loadScene(std::string)
{
    return nullptr;
}
