#include "StandinService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelo::test {
namespace {

std::vector<std::string> StandinCommand(const std::vector<std::string>& flags) {
    // Port "0" leaves the choice to the system, and --print-port makes the child report the port
    // it got, which the constructor then reads.
    std::vector<std::string> argv = {"python3", TAVELO_ANSWER_STANDIN, "0", "--print-port"};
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
    : process_(StandinCommand(flags), 1) {
    // The stand-in prints its port once it listens.
    const std::string port = process_.ReadLine(30000);
    // An empty line or any non-digit text leaves ready_ false and port_ 0, so BaseUrl then names
    // port 0.
    ready_ = !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
    port_ = ready_ ? std::stoi(port) : 0;
}

std::string StandinService::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/v1";
}

}  // namespace tavelo::test
