#include "page/ScriptLine.h"

#include "platform/CodePage936.h"
#include "text/HexDigits.h"
#include "text/MultiReplace.h"

namespace tavelo {

namespace {

// "AddMsg('#NAME', \"#内容变量91874\",'#IMG');" in code page 936.
constexpr std::string_view kBubbleTemplate =
    "AddMsg('#NAME', \"#\xC4\xDA\xC8\xDD\xB1\xE4\xC1\xBF"
    "91874\",'#IMG');";
constexpr std::string_view kCallEnd = ");";
constexpr std::string_view kNamePlaceholder = "#NAME";
constexpr std::string_view kMessagePlaceholder =
    "#\xC4\xDA\xC8\xDD\xB1\xE4\xC1\xBF"
    "91874";
constexpr std::string_view kAvatarPlaceholder = "#IMG";

// A call of a page function that a page file of an earlier version may lack.
Text CallIfPresent(std::string_view function, std::string_view arguments) {
    return Text("if (window.") + Text(function) + ") " + Text(function) + "(" + Text(arguments) +
           ");";
}

// "\"...\"" with the text escaped.
Text Quoted(std::string_view gbk) {
    return "\"" + EscapeScriptString(gbk) + "\"";
}

void AppendUnicodeEscape(std::u32string& out, char32_t c) {
    out += U"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += static_cast<char32_t>(kUpperHexDigits[(c >> shift) & 0xF]);
    }
}

}  // namespace

Text EscapeScriptString(std::string_view gbk) {
    // The escaping works on the characters the page will see: the text is read as the view
    // reads it, so a byte that only looks like the second half of a character (a bad pair,
    // the single-byte euro sign before a quote) cannot hide a quote or a backslash.
    const std::u32string characters = DecodeCodePage936(CutAtZero(gbk));
    std::u32string escaped;
    escaped.reserve(characters.size() + characters.size() / 8);
    for (const char32_t c : characters) {
        switch (c) {
            case U'\\':
            case U'\'':
            case U'"':
                escaped += U'\\';
                escaped += c;
                break;
            case U'\r':
                escaped += U"\\r";
                break;
            case U'\n':
                escaped += U"\\n";
                break;
            case U'<':
            case U'>':
            case U'&':
            case U'\u2028':
            case U'\u2029':
                AppendUnicodeEscape(escaped, c);
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    AppendUnicodeEscape(escaped, c);
                } else {
                    escaped += c;
                }
        }
    }
    return EncodeCodePage936(escaped);
}

Text BubbleScriptLine(std::string_view name, std::string_view message, std::string_view avatarUrl,
                      std::string_view timeTip) {
    const Text escapedName = EscapeScriptString(name);
    const Text escapedMessage = EscapeScriptString(message);
    const Text escapedAvatarUrl = EscapeScriptString(avatarUrl);
    Text line = MultiReplace(kBubbleTemplate, {{kNamePlaceholder, escapedName},
                                               {kMessagePlaceholder, escapedMessage},
                                               {kAvatarPlaceholder, escapedAvatarUrl}});
    // The time tip follows the template's arguments, outside the replacements, so that no
    // placeholder inside the other values turns into it.
    line.insert(line.size() - kCallEnd.size(), ",'" + EscapeScriptString(timeTip) + "'");
    return line;
}

Text HistoryScriptLine(std::span<const PageBubble> bubbles, bool moreLeft) {
    Text rows = "[";
    for (const PageBubble& bubble : bubbles) {
        if (rows.size() > 1) {
            rows += ",";
        }
        rows += "[" + Quoted(bubble.name) + "," + Quoted(bubble.message) + "," +
                Quoted(bubble.avatarUrl) + "," + Quoted(bubble.timeTip) + "," +
                Quoted(bubble.dateLine) + "]";
    }
    rows += moreLeft ? "],true" : "],false";
    return CallIfPresent("AddHistory", rows);
}

Text HistoryLineScriptLine(bool moreLeft) {
    return CallIfPresent("HistoryLine", moreLeft ? "true" : "false");
}

Text NoticeScriptLine(std::string_view notice) {
    return CallIfPresent("AddNotice", Quoted(notice));
}

Text DateLineScriptLine(std::string_view dateLine) {
    return CallIfPresent("AddDateLine", Quoted(dateLine));
}

Text ClearBubblesScriptLine() {
    return CallIfPresent("ClearBubbles", "");
}

Text KeepEveryBubbleRenderedScriptLine(bool keep) {
    return CallIfPresent("KeepEveryGroupUnfolded", keep ? "true" : "false");
}

}  // namespace tavelo
