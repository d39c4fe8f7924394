// Runs the program's start-up and shutdown as VornChart does, with hooks that report
// on standard output what happened: every error box, the main window being shown,
// the destruction of each table. With the argument "no-timer" the system gives no
// timers; otherwise the window is closed as soon as it is shown.
#include "TableStandIn.h"
#include "app/Startup.h"
#include "forms/ClassRegistry.h"
#include "forms/TApplication.h"
#include "forms/TForm.h"
#include "forms/TTimer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Says when a window is shown.
class ShowWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow())
            Say("shown " + widget->windowTitle().toStdString());
        return false;
    }
};

// Qt and the application exist once the first table is built.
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
            form->Close();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    using app_test::TTable;
    forms::ClassRegistry::Register(TTable::StaticClass());
    TTable::OnCreate() = [](TTable&) {
        static bool first = true;
        if (std::exchange(first, false))
            Started();
    };
    TTable::OnDestroy() = [](TTable& table) {
        const bool timer = table.Owner()->FindComponent("Timer1") != nullptr;
        const bool labels = table.Owner()->FindComponent("Label1") != nullptr;
        Say("destroy " + table.Name() + " " + table.table + (timer ? " timer alive" : " timer gone") +
            (labels ? " labels alive" : " labels gone"));
    };
    forms::TApplication::SetMessageBoxHookForTesting(
        [](const std::string& caption, const std::string& text) { Say("box " + caption + ": " + text); });
    if (argc > 1 && std::string(argv[1]) == "no-timer")
        forms::TTimer::SetTimerSourceForTesting([](QObject&, int) { return 0; });
    return app::Run(argv[0]);
}
