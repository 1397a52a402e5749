// The project's answer stand-in (tools/answer-standin), started by a test on a local port
// that the system chooses, and ended with the test.
#pragma once

#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace tavelo::test {

class StandinService {
public:
    // Starts the stand-in with these extra flags (--key, --models, --think...) and waits
    // until it listens.
    explicit StandinService(const std::vector<std::string>& flags = {});

    bool Ready() const { return ready_; }
    int port() const { return port_; }
    // Its chat-completions base address, "http://127.0.0.1:PORT/v1".
    std::string BaseUrl() const;

private:
    ChildProcess process_;
    int port_ = 0;
    bool ready_ = false;
};

// A local port that nothing listens on at the moment of asking.
int FreeLocalPort();

}  // namespace tavelo::test
