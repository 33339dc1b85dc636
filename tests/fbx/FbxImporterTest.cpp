// The owner, reader registry, importer and options: what the scene import
// calls before and around the parse, and the binary header checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/fbx/FbxTestSupport.h"

using namespace fbxtest;

namespace {

TEST(FbxImporter, ReaderIsDetectedFromTheExtension) {
    const struct {
        const char* name;
        bool detected;
        int format;
    } cases[] = {
        {"models/divazivor/divazivor.fbx", true, 0},
        {"SCENE.FBX", true, 0},
        {"a.Fbx", true, 0},
        {"drawing.dxf", true, 1},
        {"mesh.OBJ", true, 2},
        {"old.3ds", true, 3},
        {"collada.dae", true, 4},
        {"noextension", false, -1},
        {"image.png", false, -1},
        {"trailing.", false, -1},
        {"backup.fbx.bak", false, -1},
        {"folder.fbx/file", false, -1},
        {"a.fbxx", false, -1},
        {"", false, -1},
    };
    fbx::Manager* manager = fbx::Manager::create();
    ASSERT_NE(manager, nullptr);
    const fbx::IoPluginRegistry& registry = manager->ioPluginRegistry();
    EXPECT_EQ(registry.nativeReaderFormat(), 0);
    for (const auto& c : cases) {
        int format = -1;
        EXPECT_EQ(registry.detectReaderFormat(c.name, format), c.detected) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
    manager->destroy();
}

TEST(FbxImporter, OpenChecksTheFileAndTheChosenReader) {
    const std::string fbxFile = corpusPath("maya_cube_7400_binary.fbx");
    const std::string objFile = corpusPath("maya_cube.obj");
    const struct {
        const char* name;
        std::string file;
        int format;
        bool opens;
        bool imports;
        const char* error;
    } cases[] = {
        {"fbx with the fbx reader", fbxFile, 0, true, true, ""},
        {"obj with the obj reader", objFile, 2, true, false, "obj reader cannot import"},
        {"fbx with the dae reader", fbxFile, 4, true, false, "dae reader cannot import"},
        {"obj with the fbx reader", objFile, 0, false, false, "not an FBX file"},
        {"missing fbx", corpusPath("missing.fbx"), 0, false, false, "missing.fbx"},
        {"missing obj", corpusPath("missing.obj"), 2, false, false, "missing.obj"},
        {"a folder", std::string(FBX_CORPUS_DIR), 0, false, false, "not a regular file"},
        {"no reader", fbxFile, -1, false, false, "no reader"},
    };
    for (const auto& c : cases) {
        fbx::Manager* manager = fbx::Manager::create();
        fbx::Importer* importer = manager->createImporter("");
        ASSERT_NE(importer, nullptr) << c.name;
        importer->setFileFormat(c.format);
        EXPECT_EQ(importer->isFbxFormat(), c.format == 0) << c.name;
        EXPECT_EQ(importer->openFile(c.file), c.opens) << c.name << ": " << importer->lastErrorText();
        if (c.opens) {
            fbx::Scene* scene = manager->createScene("");
            EXPECT_EQ(importer->importScene(scene, nullptr), c.imports) << c.name << ": " << importer->lastErrorText();
            // The file is closed after an import, whatever its outcome.
            EXPECT_FALSE(importer->importScene(scene, nullptr)) << c.name;
            EXPECT_NE(importer->lastErrorText().find("no file is open"), std::string::npos) << c.name;
        } else {
            EXPECT_NE(importer->lastErrorText().find(c.error), std::string::npos) << c.name << ": " << importer->lastErrorText();
        }
        manager->destroy();
    }
}

TEST(FbxImporter, ImportNeedsAScene) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    ASSERT_TRUE(importer->openFile(corpusPath("maya_cube_7400_ascii.fbx"))) << importer->lastErrorText();
    EXPECT_EQ(importer->fileVersion(), 7400);
    EXPECT_FALSE(importer->isBinary());
    EXPECT_FALSE(importer->importScene(nullptr, nullptr));
    EXPECT_NE(importer->lastErrorText().find("no scene"), std::string::npos);
    manager->destroy();
}

TEST(FbxImporter, OptionsHoldNamedBooleans) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::ImportOptions* options = manager->createOptions("");
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->boolOption("MODEL", true));
    EXPECT_FALSE(options->boolOption("MODEL", false));
    options->setBoolOption("MODEL", true);
    options->setBoolOption("TEXTURE", false);
    EXPECT_TRUE(options->boolOption("MODEL", false));
    EXPECT_FALSE(options->boolOption("TEXTURE", true));
    EXPECT_FALSE(options->boolOption("model", false));  // names are exact
    options->setBoolOption("TEXTURE", true);
    EXPECT_TRUE(options->boolOption("TEXTURE", false));

    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    ASSERT_TRUE(importer->openFile(corpusPath("maya_cube_6100_binary.fbx")));
    EXPECT_TRUE(importer->importScene(scene, options)) << importer->lastErrorText();
    EXPECT_EQ(scene->fileVersion(), 6100);
    manager->destroy();
}

TEST(FbxImporter, ManagerOwnsWhatItMakes) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("importer");
    fbx::ImportOptions* options = manager->createOptions("options");
    fbx::Scene* scene = manager->createScene("scene");
    EXPECT_STREQ(importer->objectName(), "importer");
    EXPECT_STREQ(scene->objectName(), "scene");
    ASSERT_NE(scene->rootNode(), nullptr);
    EXPECT_EQ(scene->rootNode()->childCount(), 0);
    EXPECT_EQ(manager->objectCount(), 3);

    ASSERT_TRUE(importer->openFile(corpusPath("maya_cube_7500_binary.fbx")));
    ASSERT_TRUE(importer->importScene(scene, options));
    fbx::Node* node = scene->rootNode()->childAt(0);
    ASSERT_NE(node, nullptr);

    manager->destroyObject(options);
    manager->destroyObject(importer);
    EXPECT_EQ(manager->objectCount(), 1);
    // Not registered with the manager: a node belongs to its scene.
    manager->destroyObject(node);
    manager->destroyObject(nullptr);
    manager->destroyObject(importer);
    EXPECT_EQ(manager->objectCount(), 1);
    EXPECT_STREQ(node->objectName(), "pCube1");
    // The scene and its nodes go with the manager (the sanitizer build checks the memory).
    manager->destroy();
}

// -- Binary header and record checks

std::string binaryHeader(std::uint32_t version) {
    std::string bytes("Kaydara FBX Binary  \0\x1a\0", 23);
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    return bytes;
}

TEST(FbxImporter, BinaryHeaderAndRecordsAreChecked) {
    const std::string good = readFile(corpusPath("maya_cube_7400_binary.fbx"));
    const std::string wide = readFile(corpusPath("maya_cube_7500_binary.fbx"));
    auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const std::uint32_t hugeEnd = 0xfffffff0u;
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"old version", binaryHeader(5800), "unsupported binary FBX version 5800"},
        {"unknown version", binaryHeader(7800), "unsupported binary FBX version 7800"},
        {"header cut inside the version", binaryHeader(7400).substr(0, 25), "header is truncated"},
        {"record end past the file", patched(good, 27, std::string(reinterpret_cast<const char*>(&hugeEnd), 4)),
         "out of bounds at byte 27"},
        {"record cut short", good.substr(0, 40), "at byte 27"},
        {"64-bit record end past the file", patched(wide, 27, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)),
         "out of bounds at byte 27"},
        {"unknown property type", patched(good, 27 + 13 + 18 + 13 + 16, "Q"), "unknown property type"},
    };
    for (const auto& c : cases) {
        Import import;
        EXPECT_FALSE(import.bytes(c.file)) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
    }
    // Records end exactly at a record boundary: taken as they stand.
    Import justHeader;
    EXPECT_TRUE(justHeader.bytes(binaryHeader(7400))) << justHeader.error();
    EXPECT_EQ(justHeader.root()->childCount(), 0);
}

}  // namespace
