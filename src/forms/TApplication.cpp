#include "TApplication.h"

#include "Exception.h"
#include "TForm.h"
#include "platform/DisplayWatch.h"
#include "platform/FontFace.h"
#include "platform/MainIcon.h"
#include "platform/QtApplication.h"
#include "platform/ScreenScale.h"
#include "platform/SessionBusLink.h"
#include "platform/SignalPipe.h"
#include "platform/WaylandGlobals.h"
#include "report/ErrorBox.h"
#include "report/ErrorText.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace forms {

namespace {

TApplication* current_application = nullptr;

} // namespace

TApplication* Application() {
    return current_application;
}

TApplication::TApplication(std::string program_name, ApplicationSettings settings)
    : program_name_(std::move(program_name)), settings_(std::move(settings)) {
    if (current_application)
        throw Exception("There is already an application");
    argv_[0] = program_name_.data();
    // Windows adapt themselves to the screen's resolution when they are built.
    ScreenScale::DisableToolkitScaling();
    // Without a session bus nothing is to start one for the program, to outlive it.
    SessionBusLink::ForgoAutolaunch();
    qt_ = std::make_unique<QtApplication>(argc_, argv_.data());
    // The session bus is asked while the fonts are found and the window is built.
    if (SessionBusLink::UsedBy(QGuiApplication::platformName()))
        session_bus_ = std::make_unique<SessionBusLink>();
    FontFace::LoadDesignFace(QString::fromStdString(settings_.design_face_file));
    // The main icon stands in the title bar of every window and in the taskbar.
    QGuiApplication::setWindowIcon(MainIcon());
    // The application ends when its main form closes, not when its last window does:
    // an error box closing before the main form is shown must not end it.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    current_application = this;
}

TApplication::~TApplication() {
    session_bus_.reset();
    ShutDown();
    display_watch_.reset();
    // A signal that comes during the teardown waits in the pipe; the teardown ends first.
    signal_pipe_.reset();
    current_application = nullptr;
}

void TApplication::ShutDown() noexcept {
    // The forms go first, while Qt is still there; then the exit procedures, last-added first.
    main_form_ = nullptr;
    DestroyComponents();
    for (auto& clear : clear_references_)
        clear();
    clear_references_.clear();
    while (!exit_procs_.empty()) {
        std::function<void()> proc = std::move(exit_procs_.back());
        exit_procs_.pop_back();
        try {
            proc();
        } catch (...) {
            HandleCurrentException();
        }
    }
}

void TApplication::AddExitProc(std::function<void()> proc) {
    exit_procs_.push_back(std::move(proc));
}

void TApplication::SetTitle(std::string title) {
    title_ = std::move(title);
    // The window class and the desktop entry carry the title. The display name stays
    // unset, so that Qt does not append it to window captions.
    QCoreApplication::setApplicationName(QString::fromStdString(title_));
    QGuiApplication::setDesktopFileName(QString::fromStdString(title_));
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form, std::function<void()> clear_reference) {
    TForm* raw = Insert(std::move(form));
    clear_references_.push_back(std::move(clear_reference));
    if (!main_form_)
        main_form_ = raw;
}

void TApplication::BeforeFirstWindow() {
    if (first_window_made_)
        return;
    first_window_made_ = true;
    // Qt links to assistive technology when a first window is shown: from then on the bus
    // is either one that answered or none. Before the tables are opened, whose drivers
    // may read the environment on threads of their own.
    if (session_bus_)
        session_bus_->AwaitAnswer();
    // From the first window on, a lost display ends the run in order: a prompt at start-up
    // is a window too.
    display_watch_ = std::make_unique<DisplayWatch>(
        [this](WId window) {
            // A main window that another program destroyed ends the run as closing it does.
            if (main_form_ && main_form_->Widget()->internalWinId() == window)
                Terminate();
        },
        [this] { EndForLostDisplay(); });
}

void TApplication::Run() {
    if (!main_form_ || terminated_)
        return;
    BeforeFirstWindow();
    session_bus_.reset();
    main_form_->Show();
    running_ = true;
    QCoreApplication::exec();
    running_ = false;
    quitting_ = false;
    terminated_ = true;
}

void TApplication::EndForLostDisplay() noexcept {
    // The display went away, as at a logout or when the compositor stops: the run ends as
    // closing the window does, the tables, the database and the engine closed in order,
    // with exit code 0. Qt ends the process straight after telling of the loss, from deep
    // inside its event loop and without running any exit hook, so the teardown runs here
    // and the process ends itself. No box could be answered now: failures of the teardown
    // go to standard error.
    running_ = false;
    quitting_ = true;
    ShutDown();
    std::fflush(nullptr);
    _exit(0);
}

void TApplication::Terminate() {
    // Like a posted quit request: taken from the queue after the current event. It
    // ends every loop that runs, a modal window's too, so that a request that comes
    // while a prompt is up at start-up does not wait for the prompt's answer.
    QMetaObject::invokeMethod(
        qt_.get(),
        [this] {
            terminated_ = true;
            quitting_ = true;
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void TApplication::TerminateOnSignals(const std::vector<int>& signal_numbers) {
    signal_pipe_ = std::make_unique<SignalPipe>(signal_numbers, [this] { Terminate(); });
}

TApplication::ModalScope::ModalScope(TApplication* application) : application_(application) {
    if (application_)
        ++application_->modal_windows_;
}

TApplication::ModalScope::~ModalScope() {
    if (application_)
        --application_->modal_windows_;
}

void TApplication::ModalScope::Report(const std::exception& failure) const noexcept {
    if (application_)
        application_->ShowReport(failure);
    else
        std::fprintf(stderr, "%s\n", failure.what());
}

void TApplication::HandleException(const std::exception& failure) noexcept {
    if (modal_windows_ > 0)
        WriteReport(failure.what());
    else
        ShowReport(failure);
}

void TApplication::ShowReport(const std::exception& failure) noexcept {
    if (quitting_ || report_showing_) {
        WriteReport(failure.what());
        return;
    }
    report_showing_ = true;
    try {
        BeforeFirstWindow();
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        const std::string text = BoxText(ErrorReportText(failure.what()));

        QPointer<QWidget> active = QApplication::activeWindow();
        std::vector<QPointer<QWidget>> disabled;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isWindow() && window->isVisible() && window->isEnabled()) {
                window->setEnabled(false);
                disabled.emplace_back(window);
            }
        }
        try {
            ShowErrorBox(text);
        } catch (...) {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
        for (const QPointer<QWidget>& window : disabled) {
            if (window)
                window->setEnabled(true);
        }
        if (active)
            active->activateWindow();
    } catch (...) {
        std::fprintf(stderr, "%s\n", failure.what());
    }
    report_showing_ = false;
}

void TApplication::WriteReport(const std::string& text) const noexcept {
    try {
        const std::string message = ErrorReportText(text);
        // One line per report, whatever line breaks the message holds.
        std::string line = title_.empty() ? std::string() : title_ + ": ";
        for (std::size_t i = 0; i < message.size(); ++i) {
            if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
                continue;
            line += message[i] == '\r' || message[i] == '\n' ? ' ' : message[i];
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    } catch (...) {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

void TApplication::ShowErrorBox(const std::string& text) {
    if (settings_.show_error_box) {
        settings_.show_error_box(title_, text);
        return;
    }
    forms::ShowErrorBox(title_, text);
}

void TApplication::SetShowErrorBox(std::function<void(const std::string&, const std::string&)> show) {
    settings_.show_error_box = std::move(show);
}

void TApplication::SetStartTimer(std::function<int(QObject&, int)> start) {
    settings_.start_timer = std::move(start);
}

bool TApplication::FormsDrawFrames() {
    switch (settings_.form_frame) {
    case FormFrame::Platform:
        return false;
    case FormFrame::Own:
        return true;
    case FormFrame::Automatic:
        break;
    }
    // A compositor answers in well under a millisecond; one that does not answer within
    // the bound would not show the window either, and is left to draw its own frames.
    if (!qt_draws_frames_)
        qt_draws_frames_ = WaylandGlobals::QtDrawsFrames(std::chrono::milliseconds(500));
    return *qt_draws_frames_;
}

int TApplication::StartTimer(QObject& target, int interval_ms) const {
    if (settings_.start_timer)
        return settings_.start_timer(target, interval_ms);
    return target.startTimer(interval_ms, Qt::PreciseTimer);
}

int TApplication::PixelsPerInch() const {
    return settings_.pixels_per_inch > 0 ? settings_.pixels_per_inch : ScreenScale::PixelsPerInch();
}

void HandleCurrentException() noexcept {
    try {
        throw;
    } catch (const std::exception& failure) {
        if (TApplication* application = Application())
            application->HandleException(failure);
        else
            std::fprintf(stderr, "%s\n", failure.what());
    } catch (...) {
        const Exception unknown("An unknown failure occurred");
        if (TApplication* application = Application())
            application->HandleException(unknown);
        else
            std::fprintf(stderr, "%s\n", unknown.what());
    }
}

void HandleExceptionLater(std::exception_ptr failure) {
    QObject* target = QCoreApplication::instance();
    if (!target) {
        try {
            std::rethrow_exception(failure);
        } catch (...) {
            HandleCurrentException();
        }
        return;
    }
    QMetaObject::invokeMethod(
        target,
        [failure] {
            try {
                std::rethrow_exception(failure);
            } catch (...) {
                HandleCurrentException();
            }
        },
        Qt::QueuedConnection);
}

} // namespace forms
