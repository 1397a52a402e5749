// The kill test's child: appends bubbles numbered on from what the history holds, and
// after each append that returned writes its number on a line of its own to stdout.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "history/HistoryStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HISTORY-FILE\n", argv[0]);
        return 2;
    }
    tavelo::HistoryStore store(argv[1]);
    if (!tavelo::IsKeeping(store.State())) {
        return 1;
    }
    for (std::int64_t number = store.Count();; ++number) {
        tavelo::HistoryBubble bubble;
        bubble.timeMs = 1'797'076'800'000 + number;
        bubble.side = number % 2 == 0 ? tavelo::BubbleSide::kUser : tavelo::BubbleSide::kBot;
        bubble.nickname = number % 2 == 0 ? "default" : "bot";
        bubble.text = std::to_string(number) + " " + std::string(number % 300, 'k');
        if (!store.Append(bubble)) {
            return 1;
        }
        const std::string line = std::to_string(number) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
    }
}
