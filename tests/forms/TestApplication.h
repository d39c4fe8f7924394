#pragma once

#include "forms/TApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <string>
#include <vector>

namespace forms_test {

// The design face's file as the forms tests' application is given it: missing.
constexpr const char* MissingDesignFace = "/nonexistent/fonts/ms_sans_serif.ttf";

// Runs the event loop until `done` holds; fails the test (and gives up) after a
// generous limit, so that a fault shows as a failure rather than a hang.
bool WaitUntil(const std::function<bool()>& done, int limit_ms = 10000);

// Records the error boxes the application would show, instead of showing them.
class BoxRecorder {
public:
    struct Box {
        std::string caption;
        std::string text;
    };

    BoxRecorder();
    ~BoxRecorder();

    // Runs inside each box, as if while it is on screen.
    void SetWhileShown(std::function<void(const Box&)> while_shown) { while_shown_ = std::move(while_shown); }

    const std::vector<Box>& Boxes() const { return boxes_; }

private:
    std::vector<Box> boxes_;
    std::function<void(const Box&)> while_shown_;
};

} // namespace forms_test
