// An X display of the test's own (Xvfb), so that no other test's window lies over the
// program's or takes its keys. Any local user may connect to it: the program under test
// may run as another user than the test.
#pragma once

#include <QProcess>
#include <QString>

namespace tavelo::test {

class VirtualScreen {
public:
    VirtualScreen() = default;
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Starts the server on a free display number; false when it does not come up.
    bool Start();
    // ":N", for DISPLAY.
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

}  // namespace tavelo::test
