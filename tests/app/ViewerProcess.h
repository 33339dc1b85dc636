// Runs the real viewer executable as a child process on a private Xvfb
// server and talks to its window the way a user would: looks at it
// (XGetImage) and types keys (XSendEvent). For end-to-end tests; keeps
// Xlib's macros out of the including file.
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace testing_viewer {

// An RGB snapshot of a window, row 0 at the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* pixel(int x, int y) const { return &rgb[3 * (size_t(y) * size_t(width) + size_t(x))]; }
};

class ViewerProcess {
public:
    // Starts a private X server, then `executable` with `arguments` in
    // `workingDirectory`; the viewer's standard output goes to a file.
    ViewerProcess(const std::string& executable, const std::string& workingDirectory,
                  const std::vector<std::string>& arguments = {});
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Waits until the viewer has mapped its window; false on time-out or exit.
    [[nodiscard]] bool waitForWindow(double timeoutSeconds);
    [[nodiscard]] Image capture() const;
    struct Geometry {
        int x, y, width, height;
    };
    // The window's position on the screen and its size.
    [[nodiscard]] Geometry geometry() const;
    // Resizes the window, as a window manager would on a user's drag, and waits
    // until the server has done it; false on time-out.
    [[nodiscard]] bool resize(int width, int height) const;
    // Presses and releases the key of an X key-symbol name ("Escape", "6", "colon").
    void pressKey(const char* keyName) const;
    // Waits for the viewer to end: its exit status, or -1 on time-out or signal.
    int waitForExit(double timeoutSeconds);
    // What the viewer printed so far.
    std::string output() const;

private:
    int serverPid_ = -1;
    int viewerPid_ = -1;
    ::_XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    std::string outputPath_;
};

}  // namespace testing_viewer
