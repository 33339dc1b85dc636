#include "tests/support/GlTestContext.h"

#include "harness/HiddenWindow.h"

#include <cstdio>
#include <cstdlib>

namespace testing_gl {

bool ensureContext()
{
    static const bool created = harness::openHiddenWindow("gl-test");
    return created;
}

void GlTest::SetUp()
{
    // Without a context no GL test can run: fail the whole run loudly rather
    // than let fixtures go on to call into no context.
    if (!ensureContext()) {
        std::fprintf(stderr, "GL tests need a display with OpenGL 2.1: run them under Xvfb\n");
        std::exit(1);
    }
    // GLEW may leave a harmless error behind while probing, and tests start clean.
    while (glGetError() != GL_NO_ERROR) {
    }
}

}  // namespace testing_gl
