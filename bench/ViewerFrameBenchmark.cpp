// Frames per second of the viewer's whole two-pass frame over the demo scene
// at 800 x 600 on the machine's GL, next to the same frame with a quad shader
// that only copies the colour attachment: their ratio is the occlusion's cost.
// The second pass alone, both ways, tells the shader's own cost more steadily.
// Runs in data/ (the build generates the demo scene there); needs a display.
#include "app/Callbacks.h"
#include "app/PostProQuad.h"
#include "app/Startup.h"
#include "scene/Camera.h"
#include "scene/Globals.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

namespace {

const char* const copyVertexShader =
    "#version 120\n"
    "void main() { gl_TexCoord[0] = gl_MultiTexCoord0; gl_Position = ftransform(); }\n";
const char* const copyFragmentShader =
    "#version 120\n"
    "uniform sampler2D texture0;\n"
    "void main() { gl_FragColor = texture2D(texture0, gl_TexCoord[0].st); }\n";

GLuint compileStage(GLenum type, const char* source)
{
    const GLuint stage = glCreateShader(type);
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    return stage;
}

GLuint copyProgram()
{
    const GLuint program = glCreateProgram();
    glAttachShader(program, compileStage(GL_VERTEX_SHADER, copyVertexShader));
    glAttachShader(program, compileStage(GL_FRAGMENT_SHADER, copyFragmentShader));
    glLinkProgram(program);
    return program;
}

void runFrames(benchmark::State& state)
{
    for (auto _ : state) {
        onIdle();
        glFinish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The second pass of the frame, over the G-buffer the last whole frame left.
void runSecondPasses(benchmark::State& state)
{
    onIdle();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        screenCamera->render();
        postProQuad->render();
        glFinish();
    }
}

// Runs `frames` with the copying shader in place of the occlusion.
void copyingColourOnly(benchmark::State& state, void (*frames)(benchmark::State&))
{
    const int occlusionProgram = postProQuad->program;
    postProQuad->program = static_cast<int>(copyProgram());
    frames(state);
    postProQuad->program = occlusionProgram;
}

void BM_FrameWithOcclusion(benchmark::State& state)
{
    renderMode = 1;
    runFrames(state);
}

void BM_FrameCopyingColourOnly(benchmark::State& state) { copyingColourOnly(state, runFrames); }

void BM_SecondPassWithOcclusion(benchmark::State& state)
{
    renderMode = 1;
    runSecondPasses(state);
}

void BM_SecondPassCopyingColourOnly(benchmark::State& state) { copyingColourOnly(state, runSecondPasses); }

BENCHMARK(BM_FrameWithOcclusion)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_FrameCopyingColourOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SecondPassWithOcclusion)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_SecondPassCopyingColourOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    char name[] = "viewer_frame_bench";
    char* viewerArguments[] = {name, nullptr};
    if (chdir(SOURCE_DIR "/data") != 0 || !startViewer(1, viewerArguments)) {
        std::fprintf(stderr, "The demo scene did not load; build the project first so that data/ holds it.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
