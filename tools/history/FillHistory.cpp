// tavelo_fill_history PATH N: appends a made-up conversation of N bubbles, the newest said
// now, to the history file at PATH (created when missing).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SampleHistory.h"
#include "history/BubbleTime.h"

int main(int argc, char** argv) {
    char* end = nullptr;
    const long long count = argc == 3 ? std::strtoll(argv[2], &end, 10) : -1;
    if (argc != 3 || end == argv[2] || *end != '\0' || count < 0) {
        std::fprintf(stderr, "usage: %s HISTORY-FILE COUNT\n", argv[0]);
        return 2;
    }
    if (!tavelo::FillHistory(argv[1], count, tavelo::NowMs())) {
        std::fprintf(stderr, "%s: cannot keep a history in %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
