#pragma once

#include "TComponent.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QObject;

namespace forms {

class DisplayWatch;
class QtApplication;
class SessionBusLink;
class SignalPipe;
class TForm;

// Who draws the frame of a form of a fixed size: its border, title bar and buttons.
enum class FormFrame {
    // The form itself where Qt would otherwise draw it, natively on a Wayland compositor
    // that draws no frames (Qt's frame there offers to maximise and is not the size it
    // declares); elsewhere the desktop, as for any window.
    Automatic,
    // The desktop or Qt, on every platform.
    Platform,
    // The form itself, on every platform.
    Own,
};

// How the application reaches the system. Each setting left empty is the
// system's own.
struct ApplicationSettings {
    // Shows an error box with this caption and text, returning once it is closed.
    std::function<void(const std::string& caption, const std::string& text)> show_error_box;
    // Starts a system timer for `target` and gives its id, or 0 when there is none.
    std::function<int(QObject& target, int interval_ms)> start_timer;
    // The screen's resolution in pixels per inch, above 0; else the primary screen's.
    int pixels_per_inch = 0;
    // The face every text is drawn in, whatever fonts are installed.
    std::string font_family;
    // A font file of the design's face, loaded at start where no face of its family is
    // installed; none is loaded when it is empty or missing. Debian's fonts-wine has it.
    std::string design_face_file = "/usr/share/wine/fonts/ms_sans_serif.ttf";
    FormFrame form_frame = FormFrame::Automatic;
};

// The application object: one per process. It creates Qt's application from the
// program's name alone (no other argument reaches Qt), owns the forms it creates,
// runs the event loop until the main form closes and holds the top-level error
// report, the one place where a failure that escapes an event handler is shown.
class TApplication : public TComponent {
public:
    explicit TApplication(std::string program_name = "VornChart", ApplicationSettings settings = {});
    ~TApplication() override;

    const std::string& Title() const { return title_; }
    // The title names the application to the desktop (its window class and desktop
    // entry) and is the caption of every error box; window captions stay their own.
    void SetTitle(std::string title);

    // Creates a form of class T owned by the application, sets `reference` to it and
    // builds it from its design. The first form created becomes the main form. When
    // building fails the part-built form is destroyed, `reference` is null again and
    // the failure is thrown. `reference` is cleared again when the form is destroyed.
    template <class T> void CreateForm(T*& reference);

    TForm* MainForm() const { return main_form_; }

    // Shows the main form and runs the event loop until the application terminates.
    void Run();
    // Asks the event loop to end; closing the main form does this. The loops of modal
    // windows end with it, and until Run's loop has run and ended, a modal loop
    // started afterwards returns at once.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // From now on each of `signal_numbers` terminates the application as closing its
    // main form does, from the event loop rather than the signal's handler. Until the
    // application is destroyed, when the signals get their earlier handlers back.
    void TerminateOnSignals(const std::vector<int>& signal_numbers);

    // Marks one of the application's own modal windows, such as a prompt, as up for
    // as long as it lives. A box over it would take its focus and the keys being typed
    // into it, so failures reported meanwhile go to standard error instead.
    class ModalScope {
    public:
        // With no application there is nothing to mark.
        explicit ModalScope(TApplication* application);
        ~ModalScope();

        ModalScope(const ModalScope&) = delete;
        ModalScope& operator=(const ModalScope&) = delete;

        // Reports a failure of the window's own doing, such as input it refused: that
        // answers the user, so its box is shown over the window.
        void Report(const std::exception& failure) const noexcept;

    private:
        TApplication* application_;
    };

    // The top-level error report: shows the failure's message, with a "." after it
    // unless it ends in "." or a character before it, in a modal box captioned with
    // the title, with a stop icon and one OK button. Other top-level windows are
    // disabled meanwhile. At most one box is on screen, and none over a modal window
    // of ours (ModalScope): a failure reported while one is up is written to standard
    // error, as one line after the title, and so is every failure once the
    // application is terminating, when no box could wait for its answer.
    void HandleException(const std::exception& failure) noexcept;
    bool ReportShowing() const { return report_showing_; }

    // `proc` runs once the forms are destroyed at shutdown; the last added runs first.
    void AddExitProc(std::function<void()> proc);

    // The settings can change while the application runs; a change reaches what is
    // shown, started or built afterwards.
    void SetShowErrorBox(std::function<void(const std::string& caption, const std::string& text)> show);
    void SetStartTimer(std::function<int(QObject& target, int interval_ms)> start);
    void SetPixelsPerInch(int pixels_per_inch) { settings_.pixels_per_inch = pixels_per_inch; }
    void SetFontFamily(std::string family) { settings_.font_family = std::move(family); }
    void SetFormFrame(FormFrame frame) { settings_.form_frame = frame; }

    // Starts a system timer for `target` as the settings say; 0 when there is none.
    int StartTimer(QObject& target, int interval_ms) const;
    int PixelsPerInch() const;
    const std::string& FontFamily() const { return settings_.font_family; }
    // Whether a form of a fixed size draws its own frame, as the settings say. Where that
    // depends on the compositor, it is asked once, a bounded time.
    bool FormsDrawFrames();

private:
    void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clear_reference);
    // Before a first window is made: waits, a bounded time, for the session bus to
    // answer, and starts watching the display.
    void BeforeFirstWindow();
    [[noreturn]] void EndForLostDisplay() noexcept;
    void ShowErrorBox(const std::string& text);
    void ShutDown() noexcept;
    void ShowReport(const std::exception& failure) noexcept;
    void WriteReport(const std::string& text) const noexcept;

    std::string program_name_;
    ApplicationSettings settings_;
    int argc_ = 1;
    std::array<char*, 2> argv_{};
    std::unique_ptr<QtApplication> qt_;
    // Begun with the application and ended when its first window is shown.
    std::unique_ptr<SessionBusLink> session_bus_;
    bool first_window_made_ = false;
    // Whether Qt draws windows' frames on this platform, once asked.
    std::optional<bool> qt_draws_frames_;
    std::unique_ptr<DisplayWatch> display_watch_;
    std::string title_;
    TForm* main_form_ = nullptr;
    std::vector<std::function<void()>> clear_references_;
    std::vector<std::function<void()>> exit_procs_;
    bool running_ = false;
    bool terminated_ = false;
    bool report_showing_ = false;
    int modal_windows_ = 0;
    // The event loops are told to end and none has been run since, so a modal loop
    // started now would return at once.
    bool quitting_ = false;
    std::unique_ptr<SignalPipe> signal_pipe_;
};

// The current application, or null.
TApplication* Application();

// Reports the exception being handled; call it only inside a catch block. Used by
// every place that hands an event to our code.
void HandleCurrentException() noexcept;
// Reports a failure once control is back in the event loop: for places, such as a
// paint, where a modal box must not run.
void HandleExceptionLater(std::exception_ptr failure);

template <class T> void TApplication::CreateForm(T*& reference) {
    BeforeFirstWindow();
    auto form = std::make_unique<T>(this);
    reference = form.get();
    try {
        form->Create();
    } catch (...) {
        reference = nullptr;
        throw;
    }
    AdoptForm(std::move(form), [&reference] { reference = nullptr; });
}

} // namespace forms
