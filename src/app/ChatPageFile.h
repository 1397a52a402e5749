// The chat page file "ct7.html", where platform/FileLocations.h puts it.
#pragma once

#include "text/Text.h"

namespace tavelo {

// Where "ct7.html" lives for this start: the run directory or the user's data directory.
Text ChatPagePath();

// Puts the page the program carries at ChatPagePath(), marked read-only, hidden, system and
// archive:
// - a missing page is written;
// - a page that some earlier version wrote and nobody changed (IsEarlierChatPage) is
//   replaced, and keeps its marks;
// - a page with any other content, edited by its user, is kept as it is and marked again,
//   and one line on standard error says so;
// - a page that cannot be read (no permission, a directory in its place) is left alone.
void WriteChatPageFile();

}  // namespace tavelo
