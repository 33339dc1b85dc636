// The owner, reader registry, importer and options: what the scene import
// calls before and around the parse, and the binary header checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/fbx/FbxTestSupport.h"
#include "tools/FbxWriter.h"

#include <algorithm>

using namespace fbxtest;

namespace {

// Detection goes by the text after the last dot of the name, whatever its letter case. A dot
// inside a folder name, a second extension after .fbx, or an empty extension all fail. Each known
// extension maps to its own number: fbx 0, dxf 1, obj 2, 3ds 3, dae 4.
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
    // The native reader is the fbx one, so it has the same number that the .fbx names detect to.
    EXPECT_EQ(registry.nativeReaderFormat(), 0);
    for (const auto& c : cases) {
        // Set before every call, so a miss is checked against -1 whether detection writes that
        // value or leaves the variable alone.
        int format = -1;
        EXPECT_EQ(registry.detectReaderFormat(c.name, format), c.detected) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
    manager->destroy();
}

// Only the fbx reader (format 0) checks the content when opening, so an OBJ text fails there.
// Other readers accept any existing regular file and fail only at import. A missing file fails at
// open for every reader, with the file's name in the error, and so does format -1, which has no
// reader.
TEST(FbxImporter, OpenChecksTheFileAndTheChosenReader) {
    const TempFolder folder;
    const std::string fbxFile = folder.write("scene.fbx", binaryBytes(exporterScene(), 7400));
    const std::string objFile = folder.write("scene.obj", "# a triangle\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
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
        {"missing fbx", folder.path() + "/missing.fbx", 0, false, false, "missing.fbx"},
        {"missing obj", folder.path() + "/missing.obj", 2, false, false, "missing.obj"},
        {"a folder", folder.path(), 0, false, false, "not a regular file"},
        {"no reader", fbxFile, -1, false, false, "no reader"},
    };
    for (const auto& c : cases) {
        fbx::Manager* manager = fbx::Manager::create();
        // Each case uses its own manager, so no importer, scene or error text carries over into
        // the next case.
        fbx::Importer* importer = manager->createImporter("");
        ASSERT_NE(importer, nullptr) << c.name;
        importer->setFileFormat(c.format);
        // The format set on the importer alone decides this answer; no file has been opened yet.
        EXPECT_EQ(importer->isFbxFormat(), c.format == 0) << c.name;
        EXPECT_EQ(importer->openFile(c.file), c.opens) << c.name << ": " << importer->lastErrorText();
        if (c.opens) {
            fbx::Scene* scene = manager->createScene("");
            // A reader that cannot import still leaves the importer open until this call, so its
            // refusal shows up here and not at open.
            EXPECT_EQ(importer->importScene(scene, nullptr), c.imports) << c.name << ": " << importer->lastErrorText();
            // The file is closed after an import, whatever its outcome.
            EXPECT_FALSE(importer->importScene(scene, nullptr)) << c.name;
            EXPECT_NE(importer->lastErrorText().find("no file is open"), std::string::npos) << c.name;
        } else {
            // For a missing file the expected text is only the file name, so the test does not
            // depend on the wording the open failure puts around it.
            EXPECT_NE(importer->lastErrorText().find(c.error), std::string::npos) << c.name << ": " << importer->lastErrorText();
        }
        manager->destroy();
    }
}

// The ASCII writer's header says 7400, and the importer reports that number and the text layout as
// soon as the file is open, before any import.
TEST(FbxImporter, ImportNeedsAScene) {
    const TempFolder folder;
    std::string text, error;
    ASSERT_TRUE(fbxwriter::writeAscii(exporterScene(), {}, text, error)) << error;
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    ASSERT_TRUE(importer->openFile(folder.write("scene.fbx", text))) << importer->lastErrorText();
    EXPECT_EQ(importer->fileVersion(), 7400);
    EXPECT_FALSE(importer->isBinary());
    // A null scene is refused with its own message even though a readable file is open.
    EXPECT_FALSE(importer->importScene(nullptr, nullptr));
    EXPECT_NE(importer->lastErrorText().find("no scene"), std::string::npos);
    manager->destroy();
}

TEST(FbxImporter, OptionsHoldNamedBooleans) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::ImportOptions* options = manager->createOptions("");
    ASSERT_NE(options, nullptr);
    // A name that was never set returns the default that was passed, whichever value that is.
    EXPECT_TRUE(options->boolOption("MODEL", true));
    EXPECT_FALSE(options->boolOption("MODEL", false));
    options->setBoolOption("MODEL", true);
    options->setBoolOption("TEXTURE", false);
    EXPECT_TRUE(options->boolOption("MODEL", false));
    EXPECT_FALSE(options->boolOption("TEXTURE", true));
    // Names are compared exactly, so "model" is unset and gives back its default.
    EXPECT_FALSE(options->boolOption("model", false));  // names are exact
    // Setting a name again replaces its earlier value.
    options->setBoolOption("TEXTURE", true);
    EXPECT_TRUE(options->boolOption("TEXTURE", false));

    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    const TempFolder folder;
    // A 6.x binary file is written here, so the options are also passed through an import of the
    // older layout.
    ASSERT_TRUE(importer->openFile(folder.write("scene.fbx", binaryBytes(exporterScene(), 6100))));
    EXPECT_TRUE(importer->importScene(scene, options)) << importer->lastErrorText();
    // The scene keeps the version that was read from the file.
    EXPECT_EQ(scene->fileVersion(), 6100);
    manager->destroy();
}

// The manager counts only what it created: one importer, one options object and one scene.
// Destroying a node, null, or the importer a second time leaves that count where it was.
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

    const TempFolder folder;
    ASSERT_TRUE(importer->openFile(folder.write("scene.fbx", binaryBytes(exporterScene(), 7500))));
    ASSERT_TRUE(importer->importScene(scene, options));
    // The first child of the root is the "group" null that exporterScene puts there.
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
    // The node is still readable because destroyObject did nothing with it.
    EXPECT_STREQ(node->objectName(), "group");
    // The scene and its nodes go with the manager (the sanitizer build checks the memory).
    manager->destroy();
}

// -- Binary header and record checks

std::string binaryHeader(std::uint32_t version) {
    // A 23-byte signature, then the 4-byte version copied in host byte order. That makes 27 bytes,
    // the offset at which the first record starts.
    std::string bytes("Kaydara FBX Binary  \0\x1a\0", 23);
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    return bytes;
}

// Each damaged file must fail, and its error must name the fault and, where one applies, the byte
// at which it was found.
TEST(FbxImporter, BinaryHeaderAndRecordsAreChecked) {
    const std::string good = binaryBytes(exporterScene(), 7400);
    const std::string wide = binaryBytes(exporterScene(), 7500);
    // The bytes are taken by value, so each case patches a fresh copy of the good file.
    auto patched = [](std::string bytes, std::size_t at, const std::string& with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    fbxwriter::FbxNode nested;
    fbxwriter::FbxNode* inner = &nested;
    // Seventy records, each inside the one before, which is deeper than the limit of 64 that the
    // message names.
    for (int depth = 0; depth < 70; ++depth) inner = &inner->add("N");
    // A record header is three length fields and a name-length byte: 13 bytes at 7400 and 25 at
    // 7500. The 18-character FBXHeaderExtension at 27 therefore has its first child at 27+13+18=58
    // at 7400. That child's first property type byte is at 58+13+16=87, after the 16-character
    // FBXHeaderVersion name.
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"old version", binaryHeader(5800), "unsupported binary FBX version 5800"},
        {"unknown version", binaryHeader(7800), "unsupported binary FBX version 7800"},
        {"unknown byte order", patched(good, 22, "\x02"), "byte order 2 at byte 22"},
        // FBXHeaderExtension at 27, its first child FBXHeaderVersion at 70.
        {"64-bit child ending past its parent", patched(wide, 27 + 25 + 18, std::string("\xff\xff\xff\xff\xff\xff\xff\x7f", 8)),
         "out of bounds at byte 70"},
        {"unknown property type", patched(good, 27 + 13 + 18 + 13 + 16, "Q"), "unknown property type"},
        {"records nested too deep", binaryBytes(nested, 7400), "nested deeper than 64"},
    };
    for (const auto& c : cases) {
        // A fresh Import per case, so no error text is left over from the case before.
        Import import;
        EXPECT_FALSE(import.bytes(c.file)) << c.name;
        EXPECT_NE(import.error().find(c.message), std::string::npos) << c.name << ": " << import.error();
    }
}

// Where each top-level record starts, and where the all-zero record that
// closes the list ends.
std::vector<std::size_t> topLevelRecords(const std::string& bytes, const fbxwriter::BinaryOptions& options) {
    // From version 7500 the three length fields in each record header are 8 bytes wide; before
    // that they are 4.
    const std::size_t field = options.version >= 7500 ? 8 : 4;
    std::vector<std::size_t> starts;
    // Top-level records start right after the 27-byte header.
    std::size_t pos = 27;
    for (;;) {
        starts.push_back(pos);
        std::uint64_t end = 0;
        for (std::size_t i = 0; i < field; ++i)
            end |= std::uint64_t(std::uint8_t(bytes[pos + (options.bigEndian ? field - 1 - i : i)])) << (8 * i);
        // An end offset of zero marks the empty record that closes the list.
        if (end == 0) break;
        pos = end;
    }
    // The closing record is three fields plus one byte long: 13 bytes at 7400 and 25 at 7500. The
    // last entry is therefore where the whole list ends.
    starts.push_back(pos + 3 * field + 1);
    return starts;
}

TEST(FbxImporter, BinaryFileCutBeforeItsEndRecordIsRefusedAsTruncated) {
    // The three layouts are 7400 little-endian, 7500 with the second option at 1, and 7400
    // big-endian.
    const fbxwriter::BinaryOptions variants[] = {{7400, 128, false}, {7500, 1, false}, {7400, 128, true}};
    for (const auto& options : variants) {
        const std::string whole = binaryBytes(exporterScene(), options);
        const std::vector<std::size_t> records = topLevelRecords(whole, options);
        const std::size_t listEnd = records.back();
        const std::string variant = std::to_string(options.version) + (options.bigEndian ? " big-endian" : "");
        // More than 8 entries shows that the walk went through real records and did not stop at
        // the first one.
        ASSERT_GT(records.size(), 8u) << variant;
        // Every cut from one byte up to one byte short of the list end has to be refused, and
        // refused at open.
        for (std::size_t length = 1; length < listEnd; ++length) {
            const std::string where = variant + " cut at " + std::to_string(length);
            Import import;
            ASSERT_FALSE(import.bytes(whole.substr(0, length))) << where;
            ASSERT_TRUE(import.failedAtOpen()) << where;
            // At a record boundary the cut itself is where; elsewhere the record that runs past it.
            const bool boundary = std::find(records.begin(), records.end(), length) != records.end();
            // A cut below 27 bytes gets the header message with both counts. A cut exactly at a
            // record start gets the full message with its byte. Any other cut is only checked for
            // the shared prefix, because which record it names depends on where the cut falls.
            const std::string expected =
                length < 27 ? "binary FBX header is truncated: the file ends at byte " +
                                  std::to_string(length) + " of 27"
                : boundary  ? "malformed binary FBX: truncated file: the top-level records stop without their end "
                              "record at byte " + std::to_string(length)
                            : "malformed binary FBX: truncated file:";
            // Only a prefix is compared, so text the reader adds after the expected part is
            // allowed.
            ASSERT_EQ(import.error().compare(0, expected.size(), expected), 0) << where << ": " << import.error();
        }
        // The footer after the end record is not needed.
        Import withoutFooter;
        // A cut exactly at the end of the closing record imports, and the mesh node is still
        // found.
        EXPECT_TRUE(withoutFooter.bytes(whole.substr(0, listEnd))) << variant << ": " << withoutFooter.error();
        EXPECT_NE(findNode(withoutFooter.root(), "quadNode"), nullptr) << variant;
    }
}

}  // namespace
