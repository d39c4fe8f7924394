#pragma once

#include "TComponent.h"

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace forms {

class QtApplication;
class TForm;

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
    // Asks the event loop to end; closing the main form does this.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The top-level error report: shows the failure's message, with a "." after it
    // unless it ends in "." or a character before it, in a modal box captioned with
    // the title, with a stop icon and one OK button. Other top-level windows are
    // disabled meanwhile. At most one box is on screen: a failure reported while one
    // is shown is not shown again.
    // While one of the system's own prompts is up (see PromptShown), the failure is
    // written to standard error instead, so that no box takes the prompt's focus and
    // the keys being typed into it.
    void HandleException(const std::exception& failure) noexcept;
    bool ReportShowing() const { return report_showing_; }

    // A failure of the prompt's own, such as a password it cannot take: shown in a box
    // over the prompt all the same.
    void HandlePromptException(const std::exception& failure) noexcept;

    // Marks a prompt of the system's own as being on screen for as long as it lives.
    class PromptShown {
    public:
        PromptShown();
        ~PromptShown();
        PromptShown(const PromptShown&) = delete;
        PromptShown& operator=(const PromptShown&) = delete;

    private:
        TApplication* application_;
    };
    bool PromptShowing() const { return prompts_shown_ > 0; }

    // `proc` runs once the forms are destroyed at shutdown; the last added runs first.
    void AddExitProc(std::function<void()> proc);

    // The settings can change while the application runs; a change reaches what is
    // shown, started or built afterwards.
    void SetShowErrorBox(std::function<void(const std::string& caption, const std::string& text)> show);
    void SetStartTimer(std::function<int(QObject& target, int interval_ms)> start);
    void SetPixelsPerInch(int pixels_per_inch) { settings_.pixels_per_inch = pixels_per_inch; }
    void SetFontFamily(std::string family) { settings_.font_family = std::move(family); }

    // Starts a system timer for `target` as the settings say; 0 when there is none.
    int StartTimer(QObject& target, int interval_ms) const;
    int PixelsPerInch() const;
    const std::string& FontFamily() const { return settings_.font_family; }

private:
    void AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clear_reference);
    void ShowErrorBox(const std::string& text);
    void ShutDown() noexcept;

    std::string program_name_;
    ApplicationSettings settings_;
    int argc_ = 1;
    std::array<char*, 2> argv_{};
    std::unique_ptr<QtApplication> qt_;
    std::string title_;
    TForm* main_form_ = nullptr;
    std::vector<std::function<void()>> clear_references_;
    std::vector<std::function<void()>> exit_procs_;
    bool running_ = false;
    bool terminated_ = false;
    bool report_showing_ = false;
    int prompts_shown_ = 0;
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
