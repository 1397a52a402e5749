// An X display of the test's own (Xvfb): no other test's window lies over its windows, takes
// their keyboard focus or sees its compositing manager. Any local user may connect to it: a
// program under test may run as another user than the test.
#pragma once

#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace tavelo::test {

class VirtualScreen {
public:
    VirtualScreen() = default;
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // Starts the server on a free display number; false when it does not come up.
    bool Start();
    // ":N", for DISPLAY; empty until started.
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};

}  // namespace tavelo::test
