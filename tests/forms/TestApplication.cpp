// The test program's main: one application object for all tests, as in the program.
#include "TestApplication.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace forms_test {

bool WaitUntil(const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit_ms) {
            ADD_FAILURE() << "gave up waiting after " << limit_ms << " ms";
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

BoxRecorder::BoxRecorder() {
    forms::Application()->SetShowErrorBox([this](const std::string& caption, const std::string& text) {
        boxes_.push_back({caption, text});
        if (while_shown_)
            while_shown_(boxes_.back());
    });
}

BoxRecorder::~BoxRecorder() {
    forms::Application()->SetShowErrorBox(nullptr);
}

} // namespace forms_test

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // Window tests need no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // These tests run as on a machine without fonts-wine: the design face's file is missing.
    forms::ApplicationSettings settings;
    settings.design_face_file = forms_test::MissingDesignFace;
    auto application = std::make_unique<forms::TApplication>("forms_tests", std::move(settings));
    application->SetTitle("Vorn2002");
    const int result = RUN_ALL_TESTS();
    application.reset();
    return result;
}
