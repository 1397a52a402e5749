#include "VirtualScreen.h"

#include <vector>

namespace tavelo::test {

namespace {

constexpr int kReportFd = 3;

}  // namespace

VirtualScreen::~VirtualScreen() = default;

bool VirtualScreen::Start() {
    // -displayfd: the server picks a free display itself and writes its number once it
    // accepts connections, which leaves no race with other servers starting meanwhile.
    // -noreset: it would otherwise reset whenever its last client has gone.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(kReportFd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"},
        kReportFd);
    const std::string number = server_->ReadLine();
    if (number.empty()) {
        server_.reset();
        display_.clear();
        return false;
    }
    display_ = ":" + number;
    return true;
}

}  // namespace tavelo::test
