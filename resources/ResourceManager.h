// The viewer's single loader and owner of shared resources: shader programs,
// textures and cube maps cached by path for the whole run, the fixed material
// table that maps mesh names to images, and the FBX reader's owner object.
// The GL objects it hands out are never deleted.
#pragma once

#include <map>
#include <string>

class Scene;
namespace fbx {
class Manager;
class Node;
}

class ResourceManager {
public:
    ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;
    virtual ~ResourceManager();

    // Destroys the manager; it must not be used afterwards.
    virtual void release();
    // Program name, or -1 when the description is missing, empty or has no line feed.
    virtual int loadShader(std::string path);
    // Texture name for a material name or image path, or -1.
    virtual int loadTexture(std::string key);
    // Cube-map name for a folder ending in "/"; there is no failure value.
    virtual int loadCubeMap(std::string folder);
    // A new scene owned by the caller, or null.
    virtual Scene* loadScene(std::string fileName);

    int compileShader(std::string path, unsigned int stageType);
    // Walks the children of `node` depth first: every mesh node becomes a
    // render object under `scene`, every "camera1_group" the follow camera.
    void importNode(fbx::Node* node, Scene* scene);

    std::map<std::string, int> shaderCache;
    std::map<std::string, int> textureCache;
    std::map<std::string, std::string> materialTable;
    fbx::Manager* fbxSdkManager = nullptr;
    std::string cubeFaceNames[6];
};
