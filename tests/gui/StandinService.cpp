#include "StandinService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tavelo::test {
namespace {

std::vector<std::string> StandinCommand(int port, const std::vector<std::string>& flags) {
    std::vector<std::string> argv = {"python3", TAVELO_ANSWER_STANDIN, std::to_string(port)};
    argv.insert(argv.end(), flags.begin(), flags.end());
    return argv;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return connected;
}

}  // namespace

int FreeLocalPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

StandinService::StandinService(const std::vector<std::string>& flags)
    : port_(FreeLocalPort()), process_(StandinCommand(port_, flags)) {
    using namespace std::chrono_literals;
    const auto giveUp = std::chrono::steady_clock::now() + 30s;
    while (process_.Started() && std::chrono::steady_clock::now() < giveUp) {
        if (Accepts(port_)) {
            ready_ = true;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
}

std::string StandinService::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

}  // namespace tavelo::test
