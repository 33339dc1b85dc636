// Entry point of the SSAO viewer; see app/Startup.h.
#include "app/Startup.h"

int main(int argc, char** argv)
{
    return runViewer(argc, argv);
}
