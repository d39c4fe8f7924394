#include "forms/Exception.h"
#include "forms/TForm.h"
#include "platform/QtApplication.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Qt keeps a reference to the argument count for the application's life.
int argc_copy = 0;

} // namespace

// Fontconfig keeps what it allocates for a font it has matched until the process ends;
// that is outside our code and not a leak of a run. The sanitizer's runtime calls the
// hook by this name.
extern "C" const char* __lsan_default_suppressions() { // NOLINT(readability-identifier-naming)
    return "leak:libfontconfig.so\n";
}

// One application object for the whole run, as in the program; windows are never shown,
// so Qt's offscreen platform does, and no display is needed.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    argc_copy = *argc;
    new forms::QtApplication(argc_copy, *argv);
    return 0;
}

// Feeds arbitrary bytes to the design reader: the lexer, the parser, and the building
// of a form's parts from the tree through the class registry with their designed
// properties and the form's adjustment to the screen, the way a damaged or hostile
// design file would reach them. The form is built as the program builds its window,
// but never shown unless the design asks for it. Besides the sanitizers' checks, it holds the reader to its
// promise that every fault in a design is reported as the class library's own
// exception, never as another one, and that a form built part-way is torn down cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    forms::TForm form(nullptr, {});
    try {
        form.CreateFromText(text);
    } catch (const forms::Exception&) {
        return 0;
    } catch (...) {
        std::abort();
    }
    return 0;
}
