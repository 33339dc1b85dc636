// 2D textures through the material table and ILUT, on a real GL context with
// images written into a scratch folder.
#include "tests/resources/LoaderGLTest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using namespace resource_test;

namespace {

// Reports what is bound to GL_TEXTURE_2D on the active unit. This tells whether a load bound its
// texture.
GLint boundTexture2D()
{
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

// Reads from whatever texture is bound to GL_TEXTURE_2D, so callers rely on loadTexture leaving
// its texture bound.
GLint parameter2D(GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// Notes whether anything opened the FIFO for reading while it lived, and lets
// such a reader reach end of file instead of waiting for a writer for good.
class FifoWatch {
public:
    // thread is the last member, so path and both flags are initialised before the thread starts
    // running watch().
    explicit FifoWatch(std::string path) : path(std::move(path)) {}
    // The thread must be joined before destruction; destroying a joinable std::thread ends the
    // program.
    ~FifoWatch()
    {
        stop = true;
        thread.join();
    }
    bool opened() const { return wasOpened; }

private:
    void watch()
    {
        while (!stop) {
            // Opening the write end without blocking succeeds only while a reader has it open.
            if (const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
                wasOpened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::string path;
    std::atomic<bool> stop{false};
    std::atomic<bool> wasOpened{false};
    std::thread thread{[this] { watch(); }};
};

}  // namespace

using TextureLoadingGLTest = LoaderGLTest;

// "BODEN" resolves through the material table to textures/gras_1.bmp, which becomes the cache key.
// The image is 4 by 2 RGB, which is 24 bytes.
TEST_F(TextureLoadingGLTest, MaterialNameLoadsItsImageOnceUnderThePath)
{
    saveRgbImage("textures/gras_1.bmp", 4, 2, std::vector<uint8_t>(24, 200));
    StdoutCapture output;
    const int texture = manager.loadTexture("BODEN");
    ASSERT_GT(texture, 0);
    EXPECT_EQ(boundTexture2D(), texture);
    EXPECT_EQ(parameter2D(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter2D(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(parameter2D(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter2D(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 4);
    ASSERT_EQ(manager.textureCache.size(), 1u);
    EXPECT_EQ(manager.textureCache.count("textures/gras_1.bmp"), 1u);

    // With the file gone, only the cache can answer; a hit binds nothing.
    std::filesystem::remove("textures/gras_1.bmp");
    // Unbinding first lets the check after the two loads show that a cache hit leaves the binding
    // alone.
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(manager.loadTexture("BODEN"), texture);
    // The resolved path hits the same entry as the material name.
    EXPECT_EQ(manager.loadTexture("textures/gras_1.bmp"), texture);
    EXPECT_EQ(boundTexture2D(), 0);
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(manager.textureCache.size(), 1u);
    EXPECT_NO_GL_ERROR("loading by material name");
}

// Three material names resolve to one image path, so one cache entry serves all three. The image
// is 2 by 2 RGB, which is 12 bytes.
TEST_F(TextureLoadingGLTest, ThreePaintingsShareOneTexture)
{
    saveRgbImage("textures/gemaelde.tga", 2, 2, std::vector<uint8_t>(12, 30));
    const int marvek = manager.loadTexture("gemaelde_marvek");
    ASSERT_GT(marvek, 0);
    EXPECT_EQ(manager.loadTexture("gemaelde_dobel"), marvek);
    EXPECT_EQ(manager.loadTexture("gemaelde_lune"), marvek);
    EXPECT_EQ(manager.textureCache.size(), 1u);
}

TEST_F(TextureLoadingGLTest, ImagePathIsLoadedWithItsPixels)
{
    const std::vector<uint8_t> rgba = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 255};
    writeFile("textures/noise.png", encodePng(2, 2, PngColour::rgba, 8, rgba));
    const int texture = manager.loadTexture("textures/noise.png");
    ASSERT_GT(texture, 0);
    EXPECT_EQ(manager.textureCache.at("textures/noise.png"), texture);

    std::vector<uint8_t> pixels(16, 0);
    // With alignment 1 the read-back is tightly packed, so the 16 bytes compare directly with the
    // source pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads level 0 of the texture that loadTexture left bound.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    EXPECT_EQ(pixels, rgba);
}

// Each row is loaded twice on one manager. Two identical messages and an empty cache show that
// failures are not cached. A table entry's path is used as it stands: "ALIAS" maps to "BODEN",
// which is opened as a file, not looked up again. "Fackelhalterung" resolves to "textures/", a
// folder.
TEST_F(TextureLoadingGLTest, KeyWithoutLoadableImageFailsEachTimeWithItsPath)
{
    std::filesystem::create_directories("textures/folder.png");
    writeFile("textures/empty.png", std::string());
    writeFile("textures/corrupt.png", std::string("this is no image"));
    const std::vector<uint8_t> whole = encodePng(8, 8, PngColour::rgb, 8, std::vector<uint8_t>(192, 7));
    // Only the first half of a valid 8 by 8 RGB PNG is written.
    writeFile("textures/truncated.png", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    manager.materialTable["ALIAS"] = "BODEN";

    const struct {
        const char* name;
        const char* key;
        const char* output;
    } cases[] = {
        {"material naming a folder", "Fackelhalterung", "file textures/ not found\n"},
        {"unknown mesh name", "MAUER_NORD", "file MAUER_NORD not found\n"},
        {"material names are case-sensitive", "boden", "file boden not found\n"},
        {"table path is not looked up again", "ALIAS", "file BODEN not found\n"},
        {"empty key", "", "file  not found\n"},
        {"missing file", "textures/missing.png", "file textures/missing.png not found\n"},
        {"empty file", "textures/empty.png", "file textures/empty.png not found\n"},
        {"corrupt file", "textures/corrupt.png", "file textures/corrupt.png not found\n"},
        {"truncated file", "textures/truncated.png", "file textures/truncated.png not found\n"},
        {"directory", "textures/folder.png", "file textures/folder.png not found\n"},
    };
    for (const auto& c : cases) {
        StdoutCapture output;
        EXPECT_EQ(manager.loadTexture(c.key), -1) << c.name;
        EXPECT_EQ(manager.loadTexture(c.key), -1) << c.name;
        EXPECT_EQ(output.text(), std::string(c.output) + c.output) << c.name;
        EXPECT_TRUE(manager.textureCache.empty()) << c.name;
    }
    EXPECT_NO_GL_ERROR("failed texture loads");
}

TEST_F(TextureLoadingGLTest, NameOutsideTheTableIsOpenedOnlyAsARegularFileBelowTheWorkingDirectory)
{
    const std::vector<uint8_t> rgb(12, 90);
    writeFile("textures/ok.png", encodePng(2, 2, PngColour::rgb, 8, rgb));
    // A FIFO opened for reading waits for a writer; FifoWatch opens the write end so that cannot
    // hang the test, and records the open.
    ASSERT_EQ(::mkfifo("textures/pipe.png", 0600), 0);
    const std::string absolute = folder.path() + "/textures/ok.png";
    // This leaves the scratch folder through its parent and comes back by the folder's name, so it
    // names the same file as textures/ok.png.
    const std::string upAndBack = "../" + std::filesystem::path(folder.path()).filename().string() + "/textures/ok.png";

    const struct {
        const char* name;
        std::string key;
    } refused[] = {
        {"FIFO", "textures/pipe.png"},
        {"absolute path", absolute},
        {"\"..\" out of the working directory and back", upAndBack},
        {"\"..\" inside the working directory", "textures/../textures/ok.png"},
    };
    for (const auto& c : refused) {
        // Each row gets a new watch on the pipe, even rows whose key names another file, so no
        // refused key may touch it.
        FifoWatch watch("textures/pipe.png");
        StdoutCapture output;
        EXPECT_EQ(manager.loadTexture(c.key), -1) << c.name;
        EXPECT_EQ(output.text(), "file " + c.key + " not found\n") << c.name;
        EXPECT_FALSE(watch.opened()) << c.name << ": the FIFO was opened";
        EXPECT_TRUE(manager.textureCache.empty()) << c.name;
    }

    // Plain relative names still load, from the folder or below it.
    writeFile("ok.png", encodePng(2, 2, PngColour::rgb, 8, rgb));
    // "./" is accepted while "textures/../" was refused above, and each key is cached as it was
    // written.
    for (const char* key : {"ok.png", "textures/ok.png", "./textures/ok.png"}) {
        const int texture = manager.loadTexture(key);
        EXPECT_GT(texture, 0) << key;
        EXPECT_EQ(manager.textureCache.at(key), texture) << key;
    }
    EXPECT_NO_GL_ERROR("texture loads by path");
}
