// Runs the program's start-up and shutdown as VornChart does, with hooks that report
// on standard output what happened: every error box, the main window being shown,
// the destruction of each table. With the argument "no-timer" the system gives no
// timers; otherwise the window is closed as soon as it is shown.
#include "app/Startup.h"
#include "forms/ClassInfo.h"
#include "forms/ClassRegistry.h"
#include "forms/DesignValue.h"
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

// Stands in for the data-access layer's table.
class TTable : public forms::TComponent {
public:
    explicit TTable(forms::TComponent* owner) : TComponent(owner) {
        static bool first = true;
        if (first) {
            first = false;
            Started();
        }
    }

    ~TTable() override {
        const bool timer = Owner()->FindComponent("Timer1") != nullptr;
        const bool labels = Owner()->FindComponent("Label1") != nullptr;
        Say("destroy " + Name() + " " + table_name_ + (timer ? " timer alive" : " timer gone") +
            (labels ? " labels alive" : " labels gone"));
    }

    static const forms::ClassInfo& StaticClass() {
        static const forms::ClassInfo info{
            "TTable",
            &TComponent::StaticClass(),
            [](forms::TComponent* owner) -> std::unique_ptr<forms::TComponent> {
                return std::make_unique<TTable>(owner);
            },
            {{"DatabaseName", [](forms::TComponent&, const forms::DesignValue& v) { v.AsString(); }},
             {"TableName", [](forms::TComponent& c, const forms::DesignValue& v) {
                  static_cast<TTable&>(c).table_name_ = v.AsString();
              }}}};
        return info;
    }
    const forms::ClassInfo& Class() const override { return StaticClass(); }

private:
    // Qt and the application exist by now.
    static void Started() {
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

    std::string table_name_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    forms::ClassRegistry::Register(TTable::StaticClass());
    forms::TApplication::SetMessageBoxHookForTesting(
        [](const std::string& caption, const std::string& text) { Say("box " + caption + ": " + text); });
    if (argc > 1 && std::string(argv[1]) == "no-timer")
        forms::TTimer::SetTimerSourceForTesting([](QObject&, int) { return 0; });
    return app::Run(argv[0]);
}
