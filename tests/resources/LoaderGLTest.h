// Fixture of the loader tests: a real GL context with the image libraries
// started, a scratch working folder and a fresh resource manager per test.
#pragma once

#include "resources/ResourceManager.h"
#include "tests/resources/ResourceTestSupport.h"
#include "tests/support/GlTestContext.h"

namespace resource_test {

class LoaderGLTest : public testing_gl::GlTest {
protected:
    void SetUp() override
    {
        testing_gl::GlTest::SetUp();
        initImageLibraries();
    }

    ScratchFolder folder;
    ResourceManager manager;
};

}  // namespace resource_test
