/*
 * Writes the kept bubbles either as plain text lines or as a standalone HTML page. The HTML writer
 * is called as Begin, then Bubble for each bubble in the order said, then End. Between calls it
 * remembers whether it has written a bubble and the previous bubble's time, so a date line goes
 * before the first bubble and wherever the local day changes. Stored code page 936 text is turned
 * into escaped UTF-8 to match the page's declared charset.
 */
#include "history/HistoryExport.h"

#include <string_view>

#include "history/BubbleTime.h"
#include "platform/TextCodecs.h"
#include "text/MultiReplace.h"

namespace tavelo {

namespace {

// Matched exactly as written, case included, in both the text and the HTML output, so "<BR>" is
// not a break.
constexpr std::string_view kLineBreak = "<br>";

// The page's head: a policy that allows no script, no outside style and no frames, only
// pictures (the avatars keep their stored addresses), and the chat's look in inline style.
constexpr std::string_view kPageBegin =
    "<!DOCTYPE html>\n"
    "<html lang=\"zh-CN\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "img-src * data: blob: file:; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Tavelo</title>\n"
    "<style>\n"
    "body { margin: 0; background: #f3f3f3; font: 14px/1.5 \"Microsoft YaHei\", "
    "\"WenQuanYi Micro Hei\", sans-serif; color: #222; }\n"
    "main { max-width: 46em; margin: 0 auto; padding: .5em 0 1em; }\n"
    ".date { text-align: center; margin: 1em 0 .5em; color: #888; font-size: 12px; }\n"
    ".msg { display: flex; align-items: flex-start; margin: .5em; }\n"
    ".msg.user { flex-direction: row-reverse; }\n"
    ".avatar { width: 36px; height: 36px; border-radius: 5px; flex: none; "
    "object-fit: cover; background: #ccd; }\n"
    ".body { display: flex; flex-direction: column; max-width: 75%; margin: 0 .5em; }\n"
    ".user .body { align-items: flex-end; }\n"
    ".bot .body { align-items: flex-start; }\n"
    ".name { color: #888; font-size: 12px; }\n"
    ".ball { padding: .4em .7em; border-radius: 6px; white-space: pre-wrap; "
    "overflow-wrap: anywhere; }\n"
    ".bot .ball { background: #fff; border: 1px solid #e2e2e2; }\n"
    ".user .ball { background: #9eea6a; }\n"
    ".time { color: #aaa; font-size: 11px; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<main role=\"log\">\n";

constexpr std::string_view kPageEnd =
    "</main>\n"
    "</body>\n"
    "</html>\n";

// UTF-8 text as HTML text or the value of a quoted attribute: the markup characters become
// references. (Bytes of multi-byte UTF-8 characters are never ASCII.)
void AppendEscaped(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

// Every piece of stored text that reaches the page goes through here: nickname, avatar address,
// date line and bubble text alike.
std::string Escaped(std::string_view gbk) {
    std::string out;
    AppendEscaped(out, GbkToUtf8(gbk));
    return out;
}

}  // namespace

Text HistoryTextLine(const HistoryBubble& bubble) {
    // Each break becomes a newline; any other markup in the text is kept as it stands.
    return LocalDateTime(bubble.timeMs) + " " + bubble.nickname + ": " +
           MultiReplace(bubble.text, {{kLineBreak, "\n"}}, {.matchCase = true}) + "\n";
}

Text HistoryAsText(const std::vector<HistoryBubble>& bubbles) {
    Text text;
    for (const HistoryBubble& bubble : bubbles) {
        text += HistoryTextLine(bubble);
    }
    return text;
}

std::string HistoryHtmlWriter::Begin() const {
    return std::string(kPageBegin);
}

std::string HistoryHtmlWriter::Bubble(const HistoryBubble& bubble) {
    std::string html;
    // first_ forces a date line for the first bubble whatever lastTimeMs_ holds.
    if (first_ || !SameLocalDay(lastTimeMs_, bubble.timeMs)) {
        html += "<p class=\"date\">" + Escaped(DateLine(bubble.timeMs)) + "</p>\n";
    }
    first_ = false;
    lastTimeMs_ = bubble.timeMs;

    const bool own = bubble.side == BubbleSide::kUser;
    html += own ? "<div class=\"msg user\">" : "<div class=\"msg bot\">";
    // An empty address gives an empty placeholder box in place of the picture.
    if (bubble.avatarUrl.empty()) {
        html += "<div class=\"avatar\"></div>";
    } else {
        html += "<img class=\"avatar\" alt=\"\" src=\"" + Escaped(bubble.avatarUrl) + "\">";
    }
    html += "<div class=\"body\"><div class=\"name\">" + Escaped(bubble.nickname) +
            "</div><div class=\"ball\">";
    // Only the line breaks stay markup; every other piece shows as it was typed.
    const std::string_view text = bubble.text;
    for (std::size_t start = 0;;) {
        const std::size_t brk = text.find(kLineBreak, start);
        // "a<b<br>c" comes out as "a&lt;b", "<br>", "c"; once no break is left, npos as the length
        // takes the rest of the text.
        html += Escaped(text.substr(start, brk == std::string_view::npos ? brk : brk - start));
        if (brk == std::string_view::npos) {
            break;
        }
        html += "<br>";
        start = brk + kLineBreak.size();
    }
    // The clock time is only digits and colons, so it goes in without escaping.
    html += "</div><div class=\"time\">" + LocalClockTime(bubble.timeMs) + "</div></div></div>\n";
    return html;
}

std::string HistoryHtmlWriter::End() const {
    return std::string(kPageEnd);
}

// A fresh writer per call, so each page starts with a date line.
std::string HistoryAsHtml(const std::vector<HistoryBubble>& bubbles) {
    HistoryHtmlWriter writer;
    std::string html = writer.Begin();
    for (const HistoryBubble& bubble : bubbles) {
        html += writer.Bubble(bubble);
    }
    return html + writer.End();
}

}  // namespace tavelo
