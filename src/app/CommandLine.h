// The program's command line: --help and --version, as Qt programs give them, in Chinese or
// English by the locale, without a display.
#pragma once

#include <optional>

namespace tavelo {

// Whether messages are to be in Chinese: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty names a "zh" locale. Unset ones count as empty.
bool MessagesInChinese(const char* lcAll, const char* lcMessages, const char* lang);

// Reads the command line before any window exists. --help (-h) prints the usage and
// --version (-v) the program's name and version, on standard output, and give status 0; an
// unknown option is named on standard error and gives status 2. Nothing when the program is
// to start: no option, or only the toolkit's own (-platform, -style, ...), which the
// QApplication then takes. Arguments after --webEngineArgs belong to the browser engine.
std::optional<int> HandleCommandLine(int argc, char** argv);

}  // namespace tavelo
