#include "VirtualScreen.h"

#include <chrono>

#include "support/PageProbe.h"

namespace tavelo::test {

using namespace std::chrono_literals;

VirtualScreen::~VirtualScreen() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(30000)) {
            server_.kill();
            server_.waitForFinished(30000);
        }
    }
}

bool VirtualScreen::Start() {
    // -displayfd: the server picks a free display itself and writes its number once it
    // accepts connections, which leaves no race with other servers starting meanwhile.
    // -noreset: it would otherwise reset whenever its last client has gone.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                           "-noreset"});
    QByteArray number;
    const bool ready = WaitUntil(
        [&] {
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() == QProcess::NotRunning;
        },
        60s);
    if (!ready || !number.contains('\n')) {
        return false;
    }
    display_ = ":" + QString::fromLatin1(number.trimmed());
    return true;
}

}  // namespace tavelo::test
