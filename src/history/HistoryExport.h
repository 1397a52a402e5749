// The whole history as a file for the user to keep: plain text, or one self-contained HTML
// page that looks like the chat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryBubble.h"
#include "text/Text.h"

namespace tavelo {

// One line per message, "YYYY-MM-DD HH:MM:SS nickname: text" (local time), where each "<br>"
// of the text breaks the line. Code page 936; the caller converts at the edge.
Text HistoryAsText(const std::vector<HistoryBubble>& bubbles);
// One message of it, its line break included.
Text HistoryTextLine(const HistoryBubble& bubble);

// UTF-8: one page with no outside address but the avatars' own (inline style, no script, a
// policy that forbids any) that shows the bubbles left and right with avatars (img of the
// stored address), names, times and a date line where the day changes. Stored text is
// markup in which only "<br>" counts: everything else is escaped, so it shows as typed and
// never runs.
std::string HistoryAsHtml(const std::vector<HistoryBubble>& bubbles);

// The same page piece by piece: Begin(), then Bubble() for each bubble in order, then End().
// Lets the export of a long history stream through HistoryStore::ForEach.
class HistoryHtmlWriter {
public:
    std::string Begin() const;
    std::string Bubble(const HistoryBubble& bubble);
    std::string End() const;

private:
    bool first_ = true;
    std::int64_t lastTimeMs_ = 0;
};

}  // namespace tavelo
