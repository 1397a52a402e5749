// The script lines the program runs in the chat page.
#pragma once

#include <span>

#include "text/Text.h"

namespace tavelo {

// The text as the content of a JavaScript string literal, safe between single or double
// quotes: backslash, both quotes, CR, LF, the other control characters, U+2028 and U+2029
// are escaped, and so are "<", ">" and "&" (as \u003C, \u003E, \u0026), so the line stays
// harmless even inside HTML. Characters are escaped, not bytes: the second byte of a
// two-byte character is never taken for an ASCII one, and bytes that form no character of
// code page 936 come out as "?", as the page would show them.
Text EscapeScriptString(std::string_view gbk);

// The call that adds one bubble: the page's template "AddMsg('#NAME', \"#内容变量91874\",'#IMG');"
// filled with the escaped name, message and avatar URL, in that order, and the escaped time
// tip as a fourth argument (a page file without time tips ignores it). The message stays
// HTML: "<br>" breaks its line. The name "default" gives the user's bubble.
Text BubbleScriptLine(std::string_view name, std::string_view message, std::string_view avatarUrl,
                      std::string_view timeTip = {});

// One bubble of the kept history as the page is given it: as BubbleScriptLine's arguments,
// and the date line to show above it (empty: none).
struct PageBubble {
    Text name;
    Text message;
    Text avatarUrl;
    Text timeTip;
    Text dateLine;
};

// The call that puts earlier bubbles (oldest first) above the oldest one shown, every text
// escaped as in BubbleScriptLine; `moreLeft` keeps "加载历史消息" an action, false makes the
// line say that nothing earlier is left. It does nothing in a page file without the function.
Text HistoryScriptLine(std::span<const PageBubble> bubbles, bool moreLeft);

// The call that makes "加载历史消息" an action (`moreLeft`) or says that nothing earlier is
// kept.
Text HistoryLineScriptLine(bool moreLeft);

// The call that shows `notice` as a centred line below the bubbles.
Text NoticeScriptLine(std::string_view notice);

// The call that shows `dateLine` as a centred line below the bubbles, above the next one.
Text DateLineScriptLine(std::string_view dateLine);

// The call that takes every bubble off the page.
Text ClearBubblesScriptLine();

// The call that keeps every bubble of a long chat rendered, and so in the page's
// accessibility tree, while `keep` holds (a screen reader reads the program), and lets the
// page fold the far ones again otherwise. It does nothing in a page file kept from a version
// without the function.
Text KeepEveryBubbleRenderedScriptLine(bool keep);

}  // namespace tavelo
