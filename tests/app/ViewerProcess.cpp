/*
 * Starts a private Xvfb server and the viewer as a child process pointed at it, then drives the
 * viewer's window through an Xlib connection of its own. The constructor starts the server first,
 * reads back its display number, forks the viewer with DISPLAY set and standard output sent to a
 * temporary file, and then opens the connection with retries. Capture, geometry, resize and key
 * presses all act on the window that waitForWindow finds, so that call has to succeed first.
 * waitForExit reaps the viewer and clears its pid, so the destructor's kill then skips it and only
 * stops the server.
 */
#include "tests/app/ViewerProcess.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_viewer {

namespace {

using Clock = std::chrono::steady_clock;

void pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Starts Xvfb on the first free display number; -displayfd tells us which.
int startServer(std::string& displayName)
{
    // Xvfb writes its display number, ended by a newline, into the write end of this pipe; the
    // parent reads it from the read end.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe failed");
    const int pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string fd = std::to_string(pipeFds[1]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // The 24-bit screen fixes the pixel layout that capture() unpacks with fixed shifts, and
        // -nolisten tcp keeps the server on local sockets only.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // If exec fails, the child exits here and its end of the pipe closes, so the parent's read
        // sees end of file, total stays 0 and the constructor throws.
        _exit(127);
    }
    // The parent has to drop its own copy of the write end; otherwise a server that died would
    // never produce end of file, and read would block.
    close(pipeFds[1]);
    char buffer[32] = {};
    ssize_t total = 0;
    // Reads until a newline, end of file, an error, or 31 bytes, which leaves one byte of the
    // buffer unused. The newline is only looked for at the end of each chunk that read returns.
    while (total < ssize_t(sizeof buffer) - 1) {
        const ssize_t got = read(pipeFds[0], buffer + total, sizeof buffer - 1 - size_t(total));
        if (got <= 0 || buffer[total + got - 1] == '\n') {
            total += got > 0 ? got : 0;
            break;
        }
        total += got;
    }
    close(pipeFds[0]);
    if (total == 0)
        throw std::runtime_error("Xvfb did not start");
    // Drops a trailing newline: "1\n" becomes the display name ":1".
    displayName = ":" + std::string(buffer, size_t(total) - (buffer[total - 1] == '\n' ? 1 : 0));
    return pid;
}

// Depth-first search below `parent` for the first window whose name starts with `prefix`; returns
// 0 when there is none or the tree query fails.
Window findWindowNamed(Display* display, Window parent, const char* prefix)
{
    Window root = 0, parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string(name).rfind(prefix, 0) == 0)
                found = children[i];
            XFree(name);
        }
        // Searches a child's own subtree only when the child itself did not match.
        if (!found)
            found = findWindowNamed(display, children[i], prefix);
    }
    if (children)
        XFree(children);
    return found;
}

// A pid of zero or less marks a process that never started or was already reaped. Any other pid is
// killed with SIGKILL and then waited for, so no zombie is left.
void stop(int pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

ViewerProcess::ViewerProcess(const std::string& executable, const std::string& workingDirectory,
                             const std::vector<std::string>& arguments)
{
    std::string displayName;
    serverPid_ = startServer(displayName);

    char outputTemplate[] = "/tmp/viewer-output-XXXXXX";
    const int outputFd = mkstemp(outputTemplate);
    outputPath_ = outputTemplate;

    viewerPid_ = fork();
    // In the child, a failed chdir exits with 126 and a failed exec with 127. Only standard output
    // goes to the file; standard error is left as it is.
    if (viewerPid_ == 0) {
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        setenv("DISPLAY", displayName.c_str(), 1);
        dup2(outputFd, STDOUT_FILENO);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(executable.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes its copy of the output file, and output() later reopens it by path.
    close(outputFd);

    // Gives the new server about 5 seconds (100 tries, 50 ms apart) to accept a connection. If it
    // never does, display_ stays null and waitForWindow returns false at once.
    for (int attempt = 0; attempt < 100 && !display_; ++attempt) {
        display_ = XOpenDisplay(displayName.c_str());
        if (!display_)
            pause(0.05);
    }
}

ViewerProcess::~ViewerProcess()
{
    if (display_)
        XCloseDisplay(display_);
    stop(viewerPid_);
    stop(serverPid_);
    std::remove(outputPath_.c_str());
}

bool ViewerProcess::waitForWindow(double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (display_ && viewerPid_ > 0 && Clock::now() < deadline) {
        // The window is looked up again on every round, because the viewer may create it or rename
        // it at any time.
        window_ = findWindowNamed(display_, DefaultRootWindow(display_), "Tavrel");
        XWindowAttributes attributes{};
        if (window_ && XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable)
            return true;
        // Reaps a viewer that has exited early, so that the wait ends at once instead of running
        // to the deadline.
        if (waitpid(viewerPid_, nullptr, WNOHANG) == viewerPid_) {
            viewerPid_ = -1;
            return false;
        }
        pause(0.05);
    }
    return false;
}

Image ViewerProcess::capture() const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    // Grabs the whole window at its current size. If the grab fails, the returned Image has a
    // width and height of 0.
    XImage* shot = XGetImage(display_, window_, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                             AllPlanes, ZPixmap);
    Image image;
    if (!shot)
        return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long value = XGetPixel(shot, x, y);
            unsigned char* out = &image.rgb[3 * (size_t(y) * size_t(image.width) + size_t(x))];
            // The shifts assume 8 bits per channel, with red in bits 16 to 23, as on the server's
            // 24-bit screen: the value 0x336699 gives r 0x33, g 0x66 and b 0x99.
            out[0] = static_cast<unsigned char>((value & shot->red_mask) >> 16);
            out[1] = static_cast<unsigned char>((value & shot->green_mask) >> 8);
            out[2] = static_cast<unsigned char>(value & shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
}

ViewerProcess::Geometry ViewerProcess::geometry() const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window_, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    // The window's own x and y attributes are relative to its parent, so its origin is translated
    // to root coordinates to get the screen position.
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

bool ViewerProcess::resize(int width, int height) const
{
    // The flush sends the request now; the loop then polls for up to about 10 seconds (200 tries
    // at 50 ms).
    XResizeWindow(display_, window_, unsigned(width), unsigned(height));
    XFlush(display_);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const Geometry now = geometry();
        if (now.width == width && now.height == height)
            return true;
        pause(0.05);
    }
    return false;
}

void ViewerProcess::pressKey(const char* keyName) const
{
    const KeySym symbol = XStringToKeysym(keyName);
    XKeyEvent event{};
    event.display = display_;
    event.window = window_;
    event.root = DefaultRootWindow(display_);
    event.same_screen = True;
    event.keycode = XKeysymToKeycode(display_, symbol);
    event.state = 0;
    // Symbols like '+' and ':' sit on the shifted level of their key.
    for (int level = 0; level < 2; ++level) {
        if (XkbKeycodeToKeysym(display_, KeyCode(event.keycode), 0, level) == symbol)
            event.state = level == 1 ? ShiftMask : 0;
    }
    event.type = KeyPress;
    // Press and release go straight to the viewer's window, and the flush makes sure both leave
    // before the call returns.
    XSendEvent(display_, window_, True, KeyPressMask, reinterpret_cast<XEvent*>(&event));
    event.type = KeyRelease;
    XSendEvent(display_, window_, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display_);
}

int ViewerProcess::waitForExit(double timeoutSeconds)
{
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (viewerPid_ > 0 && Clock::now() < deadline) {
        int status = 0;
        // A viewer killed by a signal also yields -1. On time-out viewerPid_ is kept, so the
        // destructor still kills the viewer.
        if (waitpid(viewerPid_, &status, WNOHANG) == viewerPid_) {
            viewerPid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        pause(0.05);
    }
    return -1;
}

std::string ViewerProcess::output() const
{
    // Reads the whole file again on each call, so later calls return everything printed since the
    // start, including the lines returned before.
    std::ifstream file(outputPath_);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace testing_viewer
