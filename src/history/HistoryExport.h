// The whole history as a file for the user to keep: plain text, or one self-contained HTML
// page that looks like the chat.
#pragma once

#include <string>
#include <vector>

#include "history/HistoryBubble.h"
#include "text/Text.h"

namespace tavelo {

// One line per message: "YYYY-MM-DD HH:MM:SS nickname: text" (local time), each "<br>" of the
// text a line break, the other markup's entities read back. Code page 936; the caller converts
// at the edge.
Text HistoryAsText(const std::vector<HistoryBubble>& bubbles);

// UTF-8: one page with no outside address (inline style, no script) that shows the bubbles
// left and right with avatars (img of the stored address), names and a date line where the
// day changes. Stored text is markup where only "<br>" counts: everything else is escaped,
// so it shows as typed and never runs.
std::string HistoryAsHtml(const std::vector<HistoryBubble>& bubbles);

// The same, written piece by piece: Begin, then Bubble for each bubble in order, then End.
// Lets an export of a large history stream through HistoryStore::ForEach.
class HistoryHtmlWriter {
public:
    std::string Begin() const;
    std::string Bubble(const HistoryBubble& bubble);
    std::string End() const;

private:
    bool first_ = true;
    std::int64_t lastTimeMs_ = 0;
};

// One line of the text export, line break included.
Text HistoryTextLine(const HistoryBubble& bubble);

}  // namespace tavelo
