#pragma once

#include <QApplication>

namespace forms {

// Qt's application with one addition: no exception ever passes through Qt's event
// dispatch. Our event handlers catch their own failures; this is the last net for
// anything that gets past them.
class QtApplication : public QApplication {
public:
    QtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace forms
