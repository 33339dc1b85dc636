/*
 * Starts DevIL and ILU, then sets OpenGL as ILUT's renderer.
 */
#include "resources/ImageLibraries.h"

#define ILUT_USE_OPENGL
#include <IL/il.h>
#include <IL/ilu.h>
#include <IL/ilut.h>

bool startImageLibraries()
{
    ilInit();
    iluInit();
    // Only the renderer choice is checked, because ilInit and iluInit return nothing.
    return ilutRenderer(ILUT_OPENGL) == IL_TRUE;
}
