// Shader descriptions, stage compilation and the shared shader cache, on a real
// GL context with description and source files written into a scratch folder.
#include "resources/ResourceManager.h"
#include "resources/ShaderLog.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/GlTestContext.h"

#include <filesystem>
#include <set>
#include <vector>

using namespace resource_test;

namespace {

// Both stages are GLSL 1.10 and use only built-ins, so on the test context they compile and link
// into a working program.
const char* const vertexSource = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
const char* const fragmentSource = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// GL fills at most 8 names and reports how many it wrote in count. The vector keeps only those, in
// the order GL returned them.
std::vector<GLuint> attachedShaders(int program)
{
    GLuint shaders[8] = {};
    GLsizei count = 0;
    glGetAttachedShaders(static_cast<GLuint>(program), 8, &count, shaders);
    return std::vector<GLuint>(shaders, shaders + count);
}

// Starts at -1, so a query GL rejects leaves a value that is neither GL_TRUE nor GL_FALSE.
GLint programParameter(int program, GLenum parameter)
{
    GLint value = -1;
    glGetProgramiv(static_cast<GLuint>(program), parameter, &value);
    return value;
}

// The set makes the comparison ignore map order. The cache holds stage paths and description paths
// side by side.
std::set<std::string> cacheKeys(const ResourceManager& manager)
{
    std::set<std::string> keys;
    for (const auto& entry : manager.shaderCache)
        keys.insert(entry.first);
    return keys;
}

// glGetError clears one flag per call, so it is called until it reports no error and the next
// check starts clean.
void drainGlErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace

class ShaderLoadingGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        testing_gl::GlTest::SetUp();
        // The sources are written by relative path, so they land in the current working directory,
        // the scratch folder.
        writeFile("vs.glsl", std::string(vertexSource));
        writeFile("fs.glsl", std::string(fragmentSource));
    }

    // folder is declared before manager, so it is built first and destroyed after the manager.
    ScratchFolder folder;
    ResourceManager manager;
};

// Each case writes d.shader as described, loads it with a manager of its own, then checks the
// printed text, the program, the number of attached stages and the cache keys. The rows show the
// rule: the first path ends at the first line feed, and a CR just before it is dropped. The second
// path runs to the end or to a NUL, so "vs.glsl\nfs.glsl\n" asks for "fs.glsl\n" and prints that
// name with its line feed. Text with no line feed at all gives -1 and "error processing".
TEST_F(ShaderLoadingGLTest, DescriptionIsCutAtItsFirstLineFeed)
{
    // text writes the case's bytes to d.shader, none leaves nothing there, and folder puts a
    // directory under that name.
    enum class Kind { text, none, folder };
    const struct {
        const char* name;
        Kind kind;
        std::string text;
        bool givesProgram;
        std::string output;
        std::set<std::string> stageKeys;
        size_t attached;
    } cases[] = {
        {"two lines", Kind::text, "vs.glsl\nfs.glsl", true, "", {"vs.glsl", "fs.glsl"}, 2},
        {"CR LF between the paths", Kind::text, "vs.glsl\r\nfs.glsl", true, "", {"vs.glsl", "fs.glsl"}, 2},
        {"leading line feed", Kind::text, "\nfs.glsl", true, "file  not found\n", {"fs.glsl"}, 1},
        {"trailing line feed kept", Kind::text, "vs.glsl\nfs.glsl\n", true, "file fs.glsl\n not found\n",
         {"vs.glsl"}, 1},
        {"text ends at NUL", Kind::text, std::string("vs.glsl\nfs.glsl\0\nother", 21), true, "",
         {"vs.glsl", "fs.glsl"}, 2},
        {"line feed alone", Kind::text, "\n", true, "file  not found\nfile  not found\n", {}, 0},
        {"no line feed", Kind::text, "vs.glsl", false, "error processing file d.shader \n", {}, 0},
        {"empty", Kind::text, "", false, "file d.shader not found\n", {}, 0},
        {"NUL first", Kind::text, std::string("\0vs.glsl\nfs.glsl", 16), false, "file d.shader not found\n", {}, 0},
        {"missing", Kind::none, "", false, "file d.shader not found\n", {}, 0},
        {"directory", Kind::folder, "", false, "file d.shader not found\n", {}, 0},
    };
    // remove_all also clears the directory left by the folder case, so each case starts with no
    // d.shader.
    for (const auto& c : cases) {
        std::filesystem::remove_all("d.shader");
        if (c.kind == Kind::text)
            writeFile("d.shader", c.text);
        else if (c.kind == Kind::folder)
            std::filesystem::create_directory("d.shader");

        // A new manager per case keeps stages cached by earlier rows from answering this row's
        // load.
        ResourceManager fresh;
        StdoutCapture output;
        const int program = fresh.loadShader("d.shader");
        EXPECT_EQ(output.text(), c.output) << c.name;

        // A description that gives a program is cached under its own path next to the stage paths
        // it compiled.
        std::set<std::string> expectedKeys = c.stageKeys;
        if (c.givesProgram) {
            EXPECT_GT(program, 0) << c.name;
            EXPECT_EQ(attachedShaders(program).size(), c.attached) << c.name;
            expectedKeys.insert("d.shader");
        } else {
            EXPECT_EQ(program, -1) << c.name;
        }
        EXPECT_EQ(cacheKeys(fresh), expectedKeys) << c.name;
        // A failed stage is attached as -1 and rejected by GL; nothing else may go wrong.
        const GLenum expectedError = (c.givesProgram && c.attached < 2) ? GL_INVALID_VALUE : GL_NO_ERROR;
        EXPECT_EQ(glGetError(), expectedError) << c.name;
        // Only the first error flag was compared; clearing the rest keeps them out of the next
        // row's check.
        drainGlErrors();
    }
}

TEST_F(ShaderLoadingGLTest, LoadedProgramIsLinkedCachedAndGivenAgainWithoutFiles)
{
    writeFile("d.shader", std::string("vs.glsl\nfs.glsl"));
    const int program = manager.loadShader("d.shader");
    ASSERT_GT(program, 0);
    EXPECT_EQ(programParameter(program, GL_LINK_STATUS), GL_TRUE);
    const std::vector<GLuint> stages = attachedShaders(program);
    ASSERT_EQ(stages.size(), 2u);
    // The stages are attached in the order the description lists them, and each one is the id
    // cached under its source path.
    EXPECT_EQ(int(stages[0]), manager.shaderCache.at("vs.glsl"));
    EXPECT_EQ(int(stages[1]), manager.shaderCache.at("fs.glsl"));
    EXPECT_EQ(manager.shaderCache.at("d.shader"), program);

    // With every file gone, the same id and an empty console show that the answer came from the
    // "d.shader" cache entry alone.
    std::filesystem::remove("d.shader");
    std::filesystem::remove("vs.glsl");
    std::filesystem::remove("fs.glsl");
    StdoutCapture output;
    EXPECT_EQ(manager.loadShader("d.shader"), program);
    EXPECT_EQ(output.text(), "");
    EXPECT_NO_GL_ERROR("loading the program twice");
}

// vs.glsl is compiled once and attached to both programs, while each fragment source gets its own
// stage. That makes 5 cache entries: three sources and two descriptions.
TEST_F(ShaderLoadingGLTest, DescriptionsNamingOneSourceShareItsStage)
{
    writeFile("other.glsl", std::string(fragmentSource));
    writeFile("a.shader", std::string("vs.glsl\nfs.glsl"));
    writeFile("b.shader", std::string("vs.glsl\nother.glsl"));
    const int first = manager.loadShader("a.shader");
    const int second = manager.loadShader("b.shader");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    const std::vector<GLuint> firstStages = attachedShaders(first);
    const std::vector<GLuint> secondStages = attachedShaders(second);
    ASSERT_EQ(firstStages.size(), 2u);
    ASSERT_EQ(secondStages.size(), 2u);
    EXPECT_EQ(firstStages[0], secondStages[0]);
    EXPECT_NE(firstStages[1], secondStages[1]);
    EXPECT_EQ(manager.shaderCache.size(), 5u);
}

// A source that was not found is never cached. The next description that names it compiles it, but
// a program already cached keeps its one stage.
TEST_F(ShaderLoadingGLTest, MissingSourceIsTriedAgainByTheNextDescription)
{
    std::filesystem::remove("fs.glsl");
    writeFile("a.shader", std::string("vs.glsl\nfs.glsl"));
    writeFile("b.shader", std::string("vs.glsl\nfs.glsl"));
    int first = 0;
    {
        StdoutCapture output;
        first = manager.loadShader("a.shader");
        EXPECT_EQ(output.text(), "file fs.glsl not found\n");
    }
    ASSERT_GT(first, 0);
    EXPECT_EQ(manager.shaderCache.count("fs.glsl"), 0u);
    EXPECT_EQ(manager.shaderCache.at("a.shader"), first);
    EXPECT_EQ(attachedShaders(first).size(), 1u);
    // The one-stage program left an error flag from attaching the failed stage; it is cleared
    // before the later no-error check.
    drainGlErrors();

    writeFile("fs.glsl", std::string(fragmentSource));
    StdoutCapture output;
    const int second = manager.loadShader("b.shader");
    // Even though fs.glsl now exists, a.shader is answered from the cache and is not rebuilt.
    EXPECT_EQ(manager.loadShader("a.shader"), first) << "the program itself stays cached";
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(attachedShaders(second).size(), 2u);
    EXPECT_EQ(programParameter(second, GL_LINK_STATUS), GL_TRUE);
    EXPECT_NO_GL_ERROR("loading the second description");
}

// Failures are not cached, so each call checks again and prints again. The same manager then loads
// d.shader once the file exists. The "error processing" line ends in a space before its line feed.
TEST_F(ShaderLoadingGLTest, FailedDescriptionIsNotCachedAndReportedEachTime)
{
    StdoutCapture output;
    EXPECT_EQ(manager.loadShader("d.shader"), -1);
    EXPECT_EQ(manager.loadShader("d.shader"), -1);
    writeFile("n.shader", std::string("vs.glsl"));
    EXPECT_EQ(manager.loadShader("n.shader"), -1);
    EXPECT_EQ(manager.loadShader("n.shader"), -1);
    EXPECT_EQ(output.text(), "file d.shader not found\nfile d.shader not found\n"
                             "error processing file n.shader \nerror processing file n.shader \n");
    EXPECT_TRUE(manager.shaderCache.empty());

    writeFile("d.shader", std::string("vs.glsl\nfs.glsl"));
    EXPECT_GT(manager.loadShader("d.shader"), 0);
}

// Stage paths and description paths share one map, so loadShader on a source path returns the
// stage. compileShader on a description path returns the program without compiling. Each gives
// back the cached id, whichever call made the entry, and the size stays 3.
TEST_F(ShaderLoadingGLTest, ProgramsAndStagesShareOneCache)
{
    writeFile("d.shader", std::string("vs.glsl\nfs.glsl"));
    const int program = manager.loadShader("d.shader");
    ASSERT_GT(program, 0);
    const int vertexStage = manager.shaderCache.at("vs.glsl");

    StdoutCapture output;
    EXPECT_EQ(manager.loadShader("vs.glsl"), vertexStage);
    EXPECT_EQ(manager.compileShader("d.shader", GL_FRAGMENT_SHADER), program);
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(manager.shaderCache.size(), 3u);
}

// A stage that fails to compile, and a program that fails to link, are still created, cached and
// returned above zero, with their logs printed.
TEST_F(ShaderLoadingGLTest, GlslThatDoesNotCompileOrLinkIsReportedAndStillGivesACachedProgram)
{
    const struct {
        const char* name;
        std::string fragment;
        bool compiles;
    } cases[] = {
        {"fragment stage does not compile", "this is not GLSL", false},
        {"stages compile but do not link", "#version 110\nvoid helper() {}\n", true},
    };
    for (const auto& c : cases) {
        ResourceManager fresh;
        writeFile("frag.glsl", c.fragment);
        writeFile("d.shader", std::string("vs.glsl\nfrag.glsl"));
        StdoutCapture output;
        const int program = fresh.loadShader("d.shader");
        const std::string printed = output.text();
        ASSERT_GT(program, 0) << c.name;
        EXPECT_EQ(fresh.shaderCache.at("d.shader"), program) << c.name;
        const auto stage = static_cast<GLuint>(fresh.shaderCache.at("frag.glsl"));

        GLint compiled = -1;
        glGetShaderiv(stage, GL_COMPILE_STATUS, &compiled);
        EXPECT_EQ(compiled, c.compiles ? GL_TRUE : GL_FALSE) << c.name;
        // In the second case both stages compile, but the fragment source defines no main, so
        // linking still fails.
        EXPECT_EQ(programParameter(program, GL_LINK_STATUS), GL_FALSE) << c.name;

        // The file's name, then the driver's own words.
        std::string expected;
        if (!c.compiles)
            expected += "shader frag.glsl failed to compile:\n" + shaderLog(stage);
        expected += "program d.shader failed to link:\n" + programLog(GLuint(program));
        EXPECT_EQ(printed, expected) << c.name;
        // Requiring "error" in the text keeps empty logs from making the equality above pass by
        // accident.
        EXPECT_NE(printed.find("error"), std::string::npos) << c.name << ": the driver's log is missing";
        EXPECT_NO_GL_ERROR(c.name);
    }
}
