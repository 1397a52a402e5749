// The chat page file "ct7.html", where platform/FileLocations.h puts it.
#pragma once

#include "text/Text.h"

namespace tavelo {

// Where "ct7.html" lives for this start: the run directory or the user's data directory.
Text ChatPagePath();

// Writes the page the program carries to ChatPagePath(): deletes the file, writes the bytes
// and marks it read-only, hidden, system and archive. A file that an earlier start left
// read-only refuses the delete and the write and stays as it is; it is marked again.
void WriteChatPageFile();

}  // namespace tavelo
