// Whole-file text reading and the integer parser, on real files in a scratch folder.
#include "resources/FileReading.h"
#include "tests/resources/ResourceTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace resource_test;

namespace {

// readTextFile's result as a string, released afterwards; "<null>" for null.
std::string readThroughBuffer(const char* path)
{
    // readTextFile hands back a buffer the caller must release with std::free; mapping null to
    // "<null>" keeps a null result from comparing equal to any expected text, the empty one
    // included.
    char* text = readTextFile(path);
    if (!text)
        return "<null>";
    std::string result(text);
    std::free(text);
    return result;
}

}  // namespace

TEST(FileReadingTest, TextIsReadWholeWithLineEndsFoldedAndCutAtNul)
{
    ScratchFolder folder;
    // Each case's bytes go through both readers, which must agree: only a CR directly before an LF
    // is folded, so "a\r\r\nb" keeps its first CR and gives "a\r\nb", and the text stops at the
    // first NUL byte, giving "" when the file starts with one.
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"plain", "void main() {}\n", "void main() {}\n"},
        {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
        {"lone CR kept", "a\rb\r", "a\rb\r"},
        {"CR CR LF keeps the first CR", "a\r\r\nb", "a\r\nb"},
        {"text ends at NUL", std::string("before\0after", 12), "before"},
        {"NUL first", std::string("\0rest", 5), ""},
        {"one byte", "x", "x"},
    };
    for (const auto& c : cases) {
        // The same name is overwritten each time, in binary, so any folding seen comes from the
        // reader and not from the write.
        writeFile("file.txt", c.bytes);
        EXPECT_EQ(readThroughBuffer("file.txt"), c.expected) << c.name;
        EXPECT_EQ(readFileToString("file.txt"), c.expected) << c.name;
    }
}

TEST(FileReadingTest, UnreadablePathsGiveNullAndEmptyText)
{
    ScratchFolder folder;
    writeFile("empty.txt", std::string());
    writeFile("plain.txt", std::string("text"));
    std::filesystem::create_directories("folder");
    writeFile("folder/inside.txt", std::string("text"));

    // An empty file is treated like an unreadable one: readTextFile gives null for it, while
    // readFileToString gives an empty string in every case.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"missing file", "missing.txt"},
        {"empty file", "empty.txt"},
        {"empty path", ""},
        {"directory", "folder"},
        {"directory with slash", "folder/"},
        {"file used as a folder", "plain.txt/inside.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTextFile(c.path), nullptr) << c.name;
        EXPECT_EQ(readFileToString(c.path), "") << c.name;
    }
    EXPECT_EQ(readTextFile(nullptr), nullptr);
}

TEST(FileReadingTest, FileWithoutReadPermissionGivesNull)
{
    ScratchFolder folder;
    writeFile("locked.txt", std::string("secret"));
    // Mode 0 removes every permission; if the probe open still succeeds, this user is not held
    // back by permissions and the test is skipped instead of failing.
    chmod("locked.txt", 0);
    if (std::FILE* probe = std::fopen("locked.txt", "r")) {
        std::fclose(probe);
        GTEST_SKIP() << "this user reads files regardless of their permissions";
    }
    EXPECT_EQ(readTextFile("locked.txt"), nullptr);
    EXPECT_EQ(readFileToString("locked.txt"), "");
}

TEST(FileReadingTest, ToIntReadsTheLeadingNumber)
{
    const struct {
        const char* name;
        const char* text;
        // toInt skips leading blanks, tabs and line feeds, takes one optional sign and then digits
        // up to the first other character; no digit right after the sign, or a value outside int,
        // gives 0. The smallest int is written as -2147483647 - 1 because the literal 2147483648
        // does not fit an int before it is negated.
        int expected;
    } cases[] = {
        {"digits", "10", 10},
        {"leading blank", " 7", 7},
        {"minus sign", "-2", -2},
        {"plus sign", "+4", 4},
        {"digits then letters", "3abc", 3},
        {"tabs and line feed", "\t\n5", 5},
        {"largest int", "2147483647", 2147483647},
        {"smallest int", "-2147483648", -2147483647 - 1},
        // Failed parses give 0.
        {"empty", "", 0},
        {"letters", "abc", 0},
        {"sign alone", "-", 0},
        {"blank between sign and digits", "- 2", 0},
        {"too large", "2147483648", 0},
        {"too small", "-2147483649", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toInt(c.text), c.expected) << c.name;
}
