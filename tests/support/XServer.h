#pragma once
// A private X server for the tests that check what really reaches the screen (x11_*.cpp): the
// test main starts Xvfb on the first free display before the application exists, points DISPLAY
// at it and stops it when the tests end. Tests never use the desktop the developer works on.
#include <string>

namespace testsupport {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb and sets DISPLAY; false with Error() when it could not be started.
    bool Start();
    const std::string& Error() const { return error_; }

private:
    int pid_ = -1;
    std::string error_;
};

// True when this test executable runs on the X11 platform (its tests are x11_*.cpp).
bool WantsXServer();

}  // namespace testsupport
