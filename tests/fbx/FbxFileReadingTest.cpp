// A file is read in pieces, and the large arrays and long number lists only
// when they are decoded: what that reads is what the same bytes in memory
// give, and a file that is cut short or changed on disk meanwhile, or a
// decoder that throws, ends the import with an error that says so and where.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "fbx/AsciiParser.h"
#include "fbx/BinaryParser.h"
#include "fbx/Document.h"
#include "fbx/FileData.h"
#include "fbx/Scene.h"
#include "fbx/SceneBuilder.h"
#include "tests/fbx/FbxTestSupport.h"
#include "tools/FbxWriter.h"

using namespace fbxtest;

namespace {

fbxwriter::BinaryOptions rawArrays() {
    fbxwriter::BinaryOptions options;
    options.compressFromBytes = static_cast<std::size_t>(-1);
    return options;
}

// Every array of `node`'s tree turned into its float or 64-bit kind, with
// `encoding`: the decoder converts them, from the file a chunk at a time.
void convertArrays(fbxwriter::FbxNode& node, fbxwriter::ArrayEncoding encoding) {
    for (fbxwriter::FbxProperty& p : node.properties) {
        if (const auto* doubles = std::get_if<std::vector<double>>(&p.value)) {
            p = fbxwriter::FbxProperty::floatArray(std::vector<float>(doubles->begin(), doubles->end()), encoding);
        } else if (const auto* ints = std::get_if<std::vector<std::int32_t>>(&p.value)) {
            p = fbxwriter::FbxProperty::int64Array(std::vector<std::int64_t>(ints->begin(), ints->end()), encoding);
        }
    }
    for (fbxwriter::FbxNode& child : node.children) convertArrays(child, encoding);
}

// Where the text of the "a" list of the first `name` element starts.
std::size_t listStart(const std::string& text, const std::string& name) {
    const std::size_t list = text.find("a: ", text.find(name + ":"));
    EXPECT_NE(list, std::string::npos) << name;
    return list + 3;
}

// The list value after the first comma from `at` becomes `token`.
void replaceValue(std::string& text, std::size_t at, const std::string& token) {
    const std::size_t begin = text.find(',', at) + 1;
    text.replace(begin, text.find(',', begin) - begin, token);
}

// The array with the most bytes in a binary file: its first byte and length.
std::pair<std::uint64_t, std::uint64_t> largestArray(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    fbx::Document document;
    fbx::BinaryParser::Header header;
    std::string error;
    EXPECT_TRUE(fbx::BinaryParser::readHeader(data, bytes.size(), header, error) &&
                fbx::BinaryParser(data, bytes.size(), header, document).parse(error))
        << error;
    std::pair<std::uint64_t, std::uint64_t> largest{0, 0};
    for (const fbx::Property& p : document.properties())
        if (fbx::arrayElementSize(p.type) && p.length > largest.second) largest = {p.offset, p.length};
    return largest;
}

std::size_t lineOf(const std::string& text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// Opens `path`, lets `change` change the file, then imports; false with the
// importer's error.
bool openChangeImport(const std::string& path, const std::function<void()>& change, std::string& error) {
    fbx::Manager* manager = fbx::Manager::create();
    fbx::Importer* importer = manager->createImporter("");
    fbx::Scene* scene = manager->createScene("");
    bool ok = importer->openFile(path);
    EXPECT_TRUE(ok) << importer->lastErrorText();
    if (ok) {
        change();
        ok = importer->importScene(scene, nullptr);
        EXPECT_EQ(scene->rootNode()->childCount(), ok ? 4 : 0);
    }
    error = importer->lastErrorText();
    manager->destroy();
    return ok;
}

void overwrite(const std::string& path, std::uint64_t offset, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

TEST(FbxFileReading, FileGivesWhatMemoryGives) {
    const fbxwriter::FbxNode grids = gridMeshes(4, 150);
    fbxwriter::FbxNode rawConverted = grids, zlibConverted = grids;
    convertArrays(rawConverted, fbxwriter::ArrayEncoding::Raw);
    convertArrays(zlibConverted, fbxwriter::ArrayEncoding::Zlib);
    // Comments inside a long list, one longer than a read of the file, and
    // numbers written out longer than what is read ahead of a token and
    // longer than a whole read.
    std::string quirky = asciiBytes(grids);
    const std::size_t normals = listStart(quirky, "Normals");
    quirky.insert(quirky.find(',', normals + 300000) + 1, "\n; " + std::string(300000, 'c') + "\n");
    quirky.insert(quirky.find(',', normals + 200000) + 1, "  ; short, comment 1,2\n  ");
    replaceValue(quirky, normals + 100000, "0.5" + std::string(5000, '0'));
    replaceValue(quirky, normals + 50000, "+3" + std::string(400000, '0') + "e-400000");
    // Every spelling of infinity and NaN, some of them across a read's end.
    const char* const nonFinite[] = {"-0.#INF", "2.#IND12345678", "1.#QNAN", "nan(ind)", "-nan(something)", "nan()",
                                     "nan(abc", "INF"};
    for (std::size_t i = 0; i < 64; ++i) replaceValue(quirky, normals + 1000 + i * 8191, nonFinite[i % 8]);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"zlib arrays", binaryBytes(grids, fbxwriter::BinaryOptions{})},
        {"raw arrays", binaryBytes(grids, rawArrays())},
        {"raw arrays, big-endian", binaryBytes(grids, fbxwriter::BinaryOptions{7500, SIZE_MAX, true})},
        {"raw float and 64-bit arrays", binaryBytes(rawConverted, rawArrays())},
        {"zlib float and 64-bit arrays", binaryBytes(zlibConverted, fbxwriter::BinaryOptions{})},
        {"ASCII", asciiBytes(grids)},
        {"ASCII with comments and long numbers in a list", quirky},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        fbx::Scene memory("");
        std::string error;
        ASSERT_TRUE(buildOnThreads(c.bytes, 8, memory, error)) << c.name << ": " << error;
        Import file;
        ASSERT_TRUE(file.file(folder.write("scene.fbx", c.bytes))) << c.name << ": " << file.error();
        expectSameModel(c.name, memory.rootNode(), file.root(), Closeness{0.0});
    }
}

// A bad number deep in a long list read from the file is reported at the
// line memory gives, whether or not it is the first value of a read.
TEST(FbxFileReading, BadNumberInAListReadFromTheFileIsReportedWhereMemoryReportsIt) {
    std::string text = asciiBytes(gridMeshes(1, 150));
    const std::size_t normals = listStart(text, "Normals");
    text.insert(text.find(',', normals + 1000) + 1, "\n; a comment, 1, 2\n\n");
    text.insert(text.find(',', normals + 700000) + 1, "\n\n");
    replaceValue(text, normals + 900000, "1.5q");
    fbx::Scene memory(""), read("");
    std::string memoryError, fileError;
    ASSERT_FALSE(buildOnThreads(text, 8, memory, memoryError));
    fbx::FileData file;
    file.copy(text.data(), text.size());
    ASSERT_FALSE(buildOnThreads(file, 8, read, fileError));
    EXPECT_NE(memoryError.find("bad number \"1.5q\" at line "), std::string::npos) << memoryError;
    EXPECT_EQ(memoryError, fileError);
}

// A long list's text is let go as the file is read, up to its last number:
// a value after it stays, wherever one read of the file (64 KiB) ends.
TEST(FbxFileReading, ValueAfterALongListIsKeptWhereverAReadEnds) {
    // The first 65536 numbers make one run, the rest a short one.
    std::string list;
    for (int i = 0; i < 65536 + 3; ++i) list += (i ? "," : "") + std::to_string(i);
    std::size_t token = 0;
    for (int i = 0; i < 65536; ++i) token = list.find(',', token) + 1;
    const std::size_t read = 65536;
    for (std::size_t into = 1; into < 5; ++into) {
        // "; ", padding, "\nList: ", then the list: the read ends `into` bytes into the token.
        const std::size_t boundary = (token + 9 + read) / read * read;
        const std::string text = "; " + std::string(boundary - into - token - 9, 'x') + "\nList: " + list + "\n";
        ASSERT_EQ(text.compare(boundary - into, 5, "65536"), 0) << into;
        fbx::FileData file;
        file.copy(text.data(), text.size());
        fbx::Document document;
        std::string error;
        ASSERT_TRUE(fbx::AsciiParser(file, document).parse(error)) << error;
        const fbx::ElementId element = document.findChild(fbx::Document::root, "List");
        for (int k = 65536; k < 65536 + 3; ++k) {
            double value = 0;
            EXPECT_TRUE(document.numberValue(element, static_cast<std::size_t>(k), value)) << into << ", value " << k;
            EXPECT_EQ(value, k) << into;
        }
    }
}

// The reader's layout pass is over when openFile returns; the arrays are read
// when importScene decodes them.
TEST(FbxFileReading, FileCutBetweenOpeningAndImportFailsSayingWhere) {
    const fbxwriter::FbxNode grids = gridMeshes(4, 150);
    const std::string zlib = binaryBytes(grids, fbxwriter::BinaryOptions{});
    const std::string raw = binaryBytes(grids, rawArrays());
    const std::string ascii = asciiBytes(grids);
    const std::size_t asciiNormals = listStart(ascii, "Normals");
    const auto [zlibArray, zlibLength] = largestArray(zlib);
    const auto [rawArray, rawLength] = largestArray(raw);
    const struct {
        const char* name;
        const std::string& bytes;
        std::uint64_t cut;
        std::string where;  // of the first array the cut reaches
    } cases[] = {
        {"zlib", zlib, zlibArray + zlibLength / 2, "at byte " + std::to_string(zlibArray)},
        {"raw", raw, rawArray + rawLength / 2, "at byte " + std::to_string(rawArray)},
        {"ASCII", ascii, asciiNormals + 700000, "at line " + std::to_string(lineOf(ascii, asciiNormals))},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("scene.fbx", c.bytes);
        std::string error;
        EXPECT_FALSE(openChangeImport(path, [&] { std::filesystem::resize_file(path, c.cut); }, error)) << c.name;
        EXPECT_EQ(error, "import failed: file truncated while being read: its bytes from " + std::to_string(c.cut) +
                             " on are gone (it had " + std::to_string(c.bytes.size()) + " when opened) " + c.where)
            << c.name;
        // Cut where nothing is read any more: found when the import is done.
        const std::size_t end = c.bytes.size() - 4;
        EXPECT_FALSE(openChangeImport(folder.write("scene.fbx", c.bytes), [&] { std::filesystem::resize_file(path, end); },
                                      error))
            << c.name;
        EXPECT_EQ(error, "import failed: file truncated while being read: it now holds " + std::to_string(end) +
                             " of the " + std::to_string(c.bytes.size()) + " bytes it had when opened")
            << c.name;
    }
}

TEST(FbxFileReading, FileChangedBetweenOpeningAndImportFails) {
    const fbxwriter::FbxNode grids = gridMeshes(4, 150);
    const std::string zlib = binaryBytes(grids, fbxwriter::BinaryOptions{});
    const std::string raw = binaryBytes(grids, rawArrays());
    const std::string ascii = asciiBytes(grids);
    const struct {
        const char* name;
        const std::string& bytes;
        std::uint64_t at;  // where other bytes are written
        std::string written;
        std::string expected;
    } cases[] = {
        // What the decoder then found follows.
        {"zlib array rewritten", zlib, largestArray(zlib).first + 500, "garbage",
         "import failed: file changed while being read: it was written to after it was opened; "},
        {"raw array rewritten", raw, largestArray(raw).first + 800, "01234567",
         "import failed: file changed while being read: it was written to after it was opened"},
        {"ASCII list rewritten", ascii, listStart(ascii, "Normals") + 1, "9",
         "import failed: file changed while being read: it was written to after it was opened"},
        {"grown", raw, raw.size(), "appended",
         "import failed: file changed while being read: it now holds " + std::to_string(raw.size() + 8) +
             " bytes, not " + std::to_string(raw.size())},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("scene.fbx", c.bytes);
        // Written well before: a change in the same clock tick still shows.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::string error;
        EXPECT_FALSE(openChangeImport(path, [&] { overwrite(path, c.at, c.written); }, error)) << c.name;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
    }
}

// The layout pass reads the file as it goes: a file cut under it fails where
// the parser found its bytes gone.
TEST(FbxFileReading, FileCutWhileItsRecordsAreReadFailsSayingWhere) {
    const fbxwriter::FbxNode grids = gridMeshes(4, 150);
    const std::string raw = binaryBytes(grids, rawArrays());
    const std::string ascii = asciiBytes(grids);
    const std::size_t asciiNormals = listStart(ascii, "Normals");
    // The records after the largest array.
    const std::uint64_t afterArray = largestArray(raw).first + largestArray(raw).second;
    const struct {
        const char* name;
        const std::string& bytes;
        std::uint64_t cutWhenReading;  // the file is cut here when a read reaches it
        std::uint64_t cut;
        std::string expected;
    } cases[] = {
        {"binary", raw, afterArray, afterArray + 20,
         "file truncated while being read: its bytes from " + std::to_string(afterArray + 20) + " on are gone (it had " +
             std::to_string(raw.size()) + " when opened) at byte "},
        {"ASCII, inside a long list", ascii, asciiNormals + 500000, asciiNormals + 500000,
         "file truncated while being read: its bytes from " + std::to_string(asciiNormals + 500000) +
             " on are gone (it had " + std::to_string(ascii.size()) + " when opened) at line " +
             std::to_string(lineOf(ascii, asciiNormals))},
    };
    const TempFolder folder;
    for (const auto& c : cases) {
        const std::string path = folder.write("scene.fbx", c.bytes);
        fbx::FileData file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        bool cut = false;
        file.setReadHook([&](std::uint64_t offset, std::size_t length) {
            if (!cut && offset + length > c.cutWhenReading) {
                std::filesystem::resize_file(path, c.cut);
                cut = true;
            }
        });
        fbx::Scene scene("");
        EXPECT_FALSE(buildOnThreads(file, 1, scene, error)) << c.name;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
        EXPECT_TRUE(file.cutShort()) << c.name;
    }
}

// Without a catch, an exception past a worker thread, or past the calling
// thread while workers run, ends the process.
TEST(FbxFileReading, ExceptionInADecoderIsAnArrayError) {
    const std::string bytes = binaryBytes(gridMeshes(4, 150), rawArrays());
    const struct {
        const char* name;
        std::function<void()> fault;
        const char* expected;
    } cases[] = {
        {"allocation", [] { throw std::bad_alloc(); }, "decoding an array failed (out of memory) at byte "},
        {"other", [] { throw std::runtime_error("disk on fire"); }, "decoding an array failed (disk on fire) at byte "},
    };
    const TempFolder folder;
    const std::string path = folder.write("scene.fbx", bytes);
    for (const auto& c : cases) {
        fbx::FileData file;
        std::string error;
        ASSERT_TRUE(file.open(path, error)) << error;
        fbx::Document document;
        fbx::BinaryParser::Header header;
        ASSERT_TRUE(fbx::BinaryParser::readHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                  header, error));
        ASSERT_TRUE(fbx::BinaryParser(file, header, document).parse(error)) << error;
        // From here on every read is an array's, on whichever thread decodes it.
        file.setReadHook([&](std::uint64_t, std::size_t) { c.fault(); });
        fbx::Scene scene("");
        EXPECT_FALSE(fbx::SceneBuilder(document, 7400, scene, &file, 8).build(error)) << c.name;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
    }
}

}  // namespace
