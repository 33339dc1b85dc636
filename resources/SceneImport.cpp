// Import of the FBX scene file into a Scene: the sky box first, then one
// render object per mesh node in depth-first order, all direct children of the
// Scene, and the follow camera from the node "camera1_group". The file's node
// hierarchy and its transforms above each node are not kept.
#include "resources/ResourceManager.h"

#include "fbx/Fbx.h"
#include "resources/CameraPath.h"
#include "resources/MeshConversion.h"
#include "scene/Scene.h"
#include "scene/SkyBox.h"

#include <cstdio>
#include <cstring>

namespace {

// Set in this order before the import; every other option keeps its default.
const struct {
    const char* name;
    bool value;
} importOptionTable[] = {
    {"MODEL", true},
    {"TEXTURE", false},
    {"MATERIAL", false},
    {"MEDIA", false},
    {"LINK", false},
    {"SHAPE", false},
    {"GOBO", false},
    {"ANIMATION", false},
    {"CHARACTER", false},
    {"GLOBAL SETTINGS", false},
    {"PIVOT", false},
};

const char* const cameraGroupName = "camera1_group";

}  // namespace

// NOTE: on a failure, the importer, options and reader scene made so far stay
// registered with fbxSdkManager, which frees them when the manager is destroyed.
Scene* ResourceManager::loadScene(std::string fileName)
{
    // Every reader object is made through the owner object; without it
    // (its creation failed at start-up) nothing can be imported.
    if (!fbxSdkManager) {
        std::printf("Importer failed: fbxSdkManager is missing\n");
        return nullptr;
    }

    fbx::Importer* importer = fbxSdkManager->createImporter("");
    if (!importer) {
        std::printf("Importer failed for unknown reasons\n");
        return nullptr;
    }

    fbx::IoPluginRegistry& registry = fbxSdkManager->ioPluginRegistry();
    int fileFormat = -1;
    // No extension, or one that names no reader: try the file as FBX.
    if (!registry.detectReaderFormat(fileName, fileFormat))
        fileFormat = registry.nativeReaderFormat();
    importer->setFileFormat(fileFormat);

    if (!importer->openFile(fileName)) {
        std::printf("Initialization failed! Error: %s\n", importer->lastErrorText().c_str());
        return nullptr;
    }
    if (!importer->isFbxFormat()) {
        std::printf("No FBX Format\n");
        return nullptr;
    }

    fbx::ImportOptions* options = fbxSdkManager->createOptions("");
    if (!options) {
        std::printf("Import options failed for unknown reasons\n");
        return nullptr;
    }
    for (const auto& option : importOptionTable)
        options->setBoolOption(option.name, option.value);

    // A scene that could not be made fails in importScene, with its reason.
    fbx::Scene* fbxScene = fbxSdkManager->createScene("");
    if (!importer->importScene(fbxScene, options)) {
        std::printf("Import failed! %s\n", importer->lastErrorText().c_str());
        return nullptr;
    }
    fbxSdkManager->destroyObject(options);
    fbxSdkManager->destroyObject(importer);

    fbx::Node* root = fbxScene->rootNode();
    if (!root) {
        std::printf("There is no root node\n");
        return nullptr;
    }

    auto* scene = new Scene();
    auto* skyBox = new SkyBox();
    skyBox->program = loadShader("shaders/sky.shader");
    skyBox->cubeMap = loadCubeMap("textures/cubemap_autumn/");
    scene->addChild(skyBox);

    importNode(root, scene);

    // Nothing built above points into the reader's scene.
    fbxSdkManager->destroyObject(fbxScene);
    return scene;
}

void ResourceManager::importNode(fbx::Node* node, Scene* scene)
{
    // The count is asked afresh on every turn.
    for (int i = 0; i < node->childCount(); ++i) {
        fbx::Node* child = node->childAt(i);

        const fbx::NodeAttribute* attribute = child->nodeAttribute();
        if (attribute && attribute->attributeType() == fbx::AttributeType::Mesh)
            buildMeshObject(this, child, scene);

        // A mesh node of that name is both a render object and the camera group.
        if (std::strcmp(child->objectName(), cameraGroupName) == 0)
            buildCameraPath(child);

        importNode(child, scene);
    }
}
