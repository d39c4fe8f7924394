// Runs the program's start-up and shutdown as VornChart does, over a scripted engine,
// with hooks that report on standard output what happened: every error box, the main
// window being shown, each engine call of the teardown. Arguments:
//   run        the window is closed as soon as it is shown
//   no-timer   the system gives no timers
//   no-table2  "TakipData2.DB" cannot be opened
//   TERM, INT, HUP  the process sends itself that signal once the window is shown
//   prompt-TERM     "TakipData.DB" asks for a password; the process sends itself
//                   SIGTERM once the prompt is shown
//   stay       the window stays up, its native id said as "window ID", until something
//              from outside ends the run (on the platform the environment chooses)
//   stay-designed  the same, but "TakipData.DB" cannot be opened, so that every tick fails
//              at its count and the window keeps its designed picture
#include "ScriptedEngine.h"
#include "app/Startup.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "forms/TTimer.h"
#include "monitor/Unit1.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::string mode;

// The signal a mode sends, or 0.
int ModeSignal(const std::string& name) {
    static const std::map<std::string, int> by_name{{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};
    const auto it = by_name.find(name);
    return it == by_name.end() ? 0 : it->second;
}

// Says when a window is shown.
class ShowWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) {
            Say("shown " + widget->windowTitle().toStdString());
            if (mode == "prompt-TERM" && widget->windowTitle() == "Enter password")
                std::raise(SIGTERM);
        }
        return false;
    }
};

// Tells, as each table's cursor closes, which parts of the window still exist.
class ProbeEngine : public tables::test::ScriptedEngine {
public:
    explicit ProbeEngine(tables::test::Script& script) : ScriptedEngine(script), script_(script) {}

    engine::Result CloseCursor(engine::CursorHandle* cursor) override {
        const auto it = script_.cursors.find(static_cast<std::uint32_t>(*cursor));
        const forms::TForm* form = monitor::Form1;
        if (it != script_.cursors.end() && form) {
            const bool timer = form->FindComponent("Timer1") != nullptr;
            const bool labels = form->FindComponent("Label1") != nullptr;
            Say("close " + it->second + (timer ? " timer alive" : " timer gone") +
                (labels ? " labels alive" : " labels gone"));
        }
        return ScriptedEngine::CloseCursor(cursor);
    }
    engine::Result CloseDatabase(engine::DatabaseHandle* database) override {
        Say("close database");
        return ScriptedEngine::CloseDatabase(database);
    }
    engine::Result Exit() override {
        Say("exit engine");
        return ScriptedEngine::Exit();
    }

private:
    tables::test::Script& script_;
};

// Qt and the application exist once the engine starts, at the first table's open.
void Started() {
    static ShowWatcher watcher;
    QCoreApplication::instance()->installEventFilter(&watcher);
    Say("application " + QCoreApplication::applicationName().toStdString() + " desktop " +
        QGuiApplication::desktopFileName().toStdString());
    forms::Application()->AddExitProc([] { Say("exit proc"); });
    // Runs once the event loop does, when the window is on screen.
    QTimer::singleShot(0, [] {
        if (forms::TForm* form = forms::Application()->MainForm()) {
            Say(std::string("running ") + (form->Widget()->isVisible() ? "visible" : "hidden"));
            if (const int signal_number = ModeSignal(mode))
                std::raise(signal_number);
            else if (mode == "stay" || mode == "stay-designed")
                Say("window " + std::to_string(form->Widget()->winId()));
            else
                form->Close();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    mode = argc > 1 ? argv[1] : "run";
    const bool stay = mode == "stay" || mode == "stay-designed";
    if (!stay)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static tables::test::Script script;
    script.tables["TakipData.DB"].records = 3;
    script.tables["TakipData2.DB"].records = 5;
    script.tables["TakipData4.DB"].records = 8;
    script.texts[engine::code::TableNotFound] = "Table does not exist.";
    if (mode == "no-table2")
        script.tables["TakipData2.DB"].open_result = engine::code::TableNotFound;
    if (mode == "stay-designed")
        script.tables["TakipData.DB"].open_result = engine::code::TableNotFound;
    if (mode == "prompt-TERM") {
        script.tables["TakipData.DB"].password = "secret";
        script.texts[engine::code::PasswordRequired] = "Invalid password.";
    }
    forms::ApplicationSettings settings;
    settings.show_error_box = [](const std::string& caption, const std::string& text) {
        Say("box " + caption + ": " + text);
    };
    if (mode == "no-timer")
        settings.start_timer = [](QObject&, int) { return 0; };
    return app::Run(
        argv[0],
        [] {
            Started();
            return std::make_unique<ProbeEngine>(script);
        },
        std::move(settings));
}
