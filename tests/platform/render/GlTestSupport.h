#pragma once
// A real window with an OpenGL context for tests that look at pixels. Without a display the test is
// skipped on a developer's machine and fails under CI (CI=true), where scripts/test.sh starts Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/window/Window.h"

namespace terminus::testing {

inline bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "0" && std::string(ci) != "false";
}

inline bool OpenTestWindow(window::Window& w, int width, int height, std::string& error) {
    window::WindowSettings s;
    s.width = width;
    s.height = height;
    s.hidden = true;
    s.vsync = false;
    return w.Open(s, error);
}

} // namespace terminus::testing

// Opens `win` (a window::Window) or ends the test: skipped without a display, failed under CI.
#define TERMINUS_OPEN_TEST_WINDOW(win, width, height)                                                                                      \
    do {                                                                                                                                   \
        std::string windowError_;                                                                                                          \
        if (!::terminus::testing::OpenTestWindow(win, width, height, windowError_)) {                                                      \
            if (::terminus::testing::UnderCi()) FAIL() << "a display is needed: " << windowError_;                                         \
            GTEST_SKIP() << "no display: " << windowError_;                                                                                \
        }                                                                                                                                  \
    } while (0)
