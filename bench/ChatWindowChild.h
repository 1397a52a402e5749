// The program's chat window in a child process of a bench, for figures of a whole start.
#pragma once

namespace tavelo::bench {

// Runs the chat window over the run directory `directory`, with every outside request of the
// page refused at once, until the process ends; `loaded` is called once its page has loaded.
int RunChatWindowChild(int argc, char** argv, const char* directory, void (*loaded)());

}  // namespace tavelo::bench
