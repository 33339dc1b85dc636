// Construction and tear-down of the resource manager: the fixed tables, empty
// caches, the FBX owner object, and GL objects that outlive the manager.
#include "fbx/Manager.h"
#include "resources/ResourceManager.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/GlTestContext.h"

#include <utility>
#include <vector>

using namespace resource_test;

// Every test here runs with the GL context from GlTest current, which shader and texture loading
// use.
class ResourceManagerGLTest : public testing_gl::GlTest {};

TEST_F(ResourceManagerGLTest, ConstructionFillsTheTablesAndLeavesTheCachesEmpty)
{
    // Rows in key order, capitals before lower case as byte-wise comparison sorts them; copying
    // materialTable into a vector makes the check cover order as well as content.
    const std::vector<std::pair<std::string, std::string>> expectedRows = {
        {"AUSSICHTSTURM", "textures/aussichtsturm.tga"},
        {"BANNER", "textures/soldknechte_banner.tga"},
        {"BAUM", "textures/tree_redbrown.tga"},
        {"BODEN", "textures/gras_1.bmp"},
        {"CONTAINER", "textures/containers.tga"},
        {"DACH", "textures/haupthaus_dach.tga"},
        {"FLORA", "textures/flora.tga"},
        {"Fackelhalterung", "textures/"},
        {"HAUPTHAUS", "textures/haupthaus.tga"},
        {"LAGERFEUER", "textures/lagerfeuer01.tga"},
        {"MAUER_SO", "textures/mauer_so.tga"},
        {"MAUER_SW", "textures/mauer_sw.tga"},
        {"MOBILIAR", "textures/table.tga"},
        {"SCHMIEDE", "textures/schmiede.tga"},
        {"STECKBRIEFE", "textures/steckbriefe.tga"},
        {"TURM", "textures/turm.tga"},
        {"VORHANG", "textures/stoff.tga"},
        {"WAFFENKAMMER", "textures/waffenkammer.tga"},
        {"WEBS", "textures/cobweb4.tga"},
        {"WEINTURM", "textures/weinturm.tga"},
        {"gemaelde_dobel", "textures/gemaelde.tga"},
        {"gemaelde_lune", "textures/gemaelde.tga"},
        {"gemaelde_marvek", "textures/gemaelde.tga"},
    };
    // The capture starts before construction, so any message the constructor prints fails the
    // test.
    StdoutCapture output;
    ResourceManager manager;
    EXPECT_EQ(output.text(), "");

    EXPECT_TRUE(manager.shaderCache.empty());
    EXPECT_TRUE(manager.textureCache.empty());
    const std::vector<std::pair<std::string, std::string>> rows(manager.materialTable.begin(),
                                                                manager.materialTable.end());
    EXPECT_EQ(rows, expectedRows);
    // Keys are matched case-sensitively: "boden" finds no row although "BODEN" does.
    EXPECT_EQ(manager.materialTable.count("boden"), 0u);

    const char* const faces[6] = {"positive_x.png", "negative_x.png", "positive_y.png",
                                  "negative_y.png", "positive_z.png", "negative_z.png"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(manager.cubeFaceNames[i], faces[i]) << "face " << i;
    EXPECT_NE(manager.fbxSdkManager, nullptr);
}

TEST_F(ResourceManagerGLTest, ManagerWithoutFbxOwnerTearsDownQuietly)
{
    auto* manager = new ResourceManager();
    // The owner is destroyed and its pointer cleared by hand, so release() must cope with a null
    // fbxSdkManager and print nothing.
    manager->fbxSdkManager->destroy();
    manager->fbxSdkManager = nullptr;
    StdoutCapture output;
    manager->release();
    EXPECT_EQ(output.text(), "");
}

TEST_F(ResourceManagerGLTest, ReleaseLeavesEveryLoadedGlObjectAlive)
{
    ScratchFolder folder;
    initImageLibraries();
    writeFile("vs.glsl", std::string("#version 110\nvoid main() { gl_Position = ftransform(); }\n"));
    writeFile("fs.glsl", std::string("#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n"));
    writeFile("d.shader", std::string("vs.glsl\nfs.glsl"));
    saveRgbImage("textures/gras_1.bmp", 2, 2, std::vector<uint8_t>(12, 90));

    // What loading prints is captured here and not checked.
    StdoutCapture faceMessages;
    auto* manager = new ResourceManager();
    const int program = manager->loadShader("d.shader");
    // The stage is cached under the file name that the first line of d.shader gives.
    const int vertexStage = manager->shaderCache.at("vs.glsl");
    // loadTexture takes a material name and finds the file through materialTable, here
    // textures/gras_1.bmp written above.
    const int texture = manager->loadTexture("BODEN");
    // The textures folder holds only the bitmap, none of the six face files named in
    // cubeFaceNames.
    const int cubeMap = manager->loadCubeMap("textures/");
    manager->release();

    // Each id still names a live GL object after release(), so releasing the manager deletes none
    // of them.
    EXPECT_TRUE(glIsProgram(static_cast<GLuint>(program)));
    EXPECT_TRUE(glIsShader(static_cast<GLuint>(vertexStage)));
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(texture)));
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(cubeMap)));
    EXPECT_NO_GL_ERROR("loading and releasing");
}
