#include "forms/TApplication.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

// One application object for all tests, as in the program. Pixel tests draw with one
// face, DejaVu Sans, so that their pictures do not depend on which other fonts
// the machine has; error boxes are recorded instead of shown.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    forms::ApplicationSettings settings;
    settings.show_error_box = [](const std::string& caption, const std::string& text) {
        ADD_FAILURE() << "unexpected error box " << caption << ": " << text;
    };
    settings.font_family = "DejaVu Sans";
    auto application = std::make_unique<forms::TApplication>("forms_look_tests", std::move(settings));
    application->SetTitle("Vorn2002");
    const int result = RUN_ALL_TESTS();
    application.reset();
    return result;
}
