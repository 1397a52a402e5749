#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "HistoryTestData.h"
#include "history/HistoryExport.h"
#include "history/HistoryStore.h"
#include "platform/TextCodecs.h"
#include "support/TempDir.h"
#include "support/TimeZone.h"

namespace tavelo {
namespace {

using test::kDayMs;
using test::kMinuteMs;
using test::kNoonMs;
using test::MakeBubble;

// Hostile texts as they could be stored: what a user typed or a service answered, shown in
// the page as markup with "<br>" line breaks. UTF-8 here; stored in code page 936.
struct HostileCase {
    const char* name;
    const char* text;
    const char* shownAs;  // what the export must hold for it, UTF-8
};

const HostileCase kHostile[] = {
    {"quotes", "say \"hi\" and 'bye'", "say &quot;hi&quot; and &#39;bye&#39;"},
    {"script_end", "</script><script>alert(1)</script>",
     "&lt;/script&gt;&lt;script&gt;alert(1)&lt;/script&gt;"},
    {"image_error", "<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
    {"style_end", "</style><b>bold</b>", "&lt;/style&gt;&lt;b&gt;bold&lt;/b&gt;"},
    {"comment_and_doctype", "<!-- x --><!DOCTYPE html>", "&lt;!-- x --&gt;&lt;!DOCTYPE html&gt;"},
    {"entities_stay_text", "&lt;b&gt; &amp; &nbsp;", "&amp;lt;b&amp;gt; &amp;amp; &amp;nbsp;"},
    // Code page 936 holds no line separators: they are stored, and shown, as "?".
    {"line_separators", "a\u2028b\u2029c", "a?b?c"},
    {"line_breaks_stay", "one<br>two<br><br>three", "one<br>two<br><br>three"},
    {"break_like_tags_do_not", "<br/><BR><br >", "&lt;br/&gt;&lt;BR&gt;&lt;br &gt;"},
    {"chinese", "你好，世界", "你好，世界"},
};

// The tags the export page is made of; any other would have come from stored text.
const std::set<std::string> kPageTags = {"!DOCTYPE", "html", "head", "meta", "title", "style",
                                         "body",     "main", "p",    "div",  "img",   "br"};

// The names of the tags, opening and closing, that a browser would see: "<", maybe "/", then
// a letter or "!" and the name's letters, digits and dashes.
std::vector<std::string> TagsIn(const std::string& html) {
    const auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    };
    std::vector<std::string> tags;
    for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        std::size_t start = at + 1;
        if (start < html.size() && html[start] == '/') {
            ++start;
        }
        if (start >= html.size() ||
            (html[start] != '!' && !std::isalpha(static_cast<unsigned char>(html[start])))) {
            continue;
        }
        std::size_t end = start + 1;
        while (end < html.size() && isNameChar(html[end])) {
            ++end;
        }
        tags.push_back(html.substr(start, end - start));
    }
    return tags;
}

// The texts between `open` and the next `close`, each time `open` occurs.
std::vector<std::string> Between(const std::string& html, const std::string& open,
                                 const std::string& close) {
    std::vector<std::string> found;
    for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const std::size_t start = at + open.size();
        found.push_back(html.substr(start, html.find(close, start) - start));
    }
    return found;
}

class HistoryExportTest : public ::testing::Test {
protected:
    test::TimeZone timeZone_{"CST-8"};
};

TEST_F(HistoryExportTest, HostileStoredTextShowsAsTypedAndNeverAsMarkup) {
    std::vector<HistoryBubble> bubbles;
    for (const HostileCase& c : kHostile) {
        bubbles.push_back(MakeBubble(BubbleSide::kUser, kNoonMs, Utf8ToGbk(c.text)));
        bubbles.push_back(MakeBubble(BubbleSide::kBot, kNoonMs, Utf8ToGbk(c.text)));
    }
    // Hostile names and avatar addresses, and a lone lead byte of a two-byte character.
    HistoryBubble named = MakeBubble(BubbleSide::kBot, kNoonMs, "x\xC4");
    named.nickname = "<script>n</script>\"";
    named.avatarUrl = "\"><script>alert(1)</script><img src=\"";
    bubbles.push_back(named);

    const std::string html = HistoryAsHtml(bubbles);

    for (const std::string& tag : TagsIn(html)) {
        EXPECT_TRUE(kPageTags.contains(tag)) << "a tag from stored text: " << tag;
    }
    EXPECT_EQ(std::count(html.begin(), html.end(), '<') - std::count(html.begin(), html.end(), '>'),
              0);
    for (const HostileCase& c : kHostile) {
        EXPECT_NE(html.find(std::string(">") + c.shownAs + "</div>"), std::string::npos) << c.name;
    }
    EXPECT_NE(html.find("&lt;script&gt;n&lt;/script&gt;&quot;"), std::string::npos);
    EXPECT_NE(
        html.find("src=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=&quot;\""),
        std::string::npos);
    EXPECT_NE(html.find(">x?</div>"), std::string::npos) << "the lone byte shows as \"?\"";
    // Only the page's own script policy, and no script at all.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("default-src 'none'"), std::string::npos);
}

TEST_F(HistoryExportTest, HtmlLooksLikeTheChatWithSidesNamesAvatarsAndDateLines) {
    std::vector<HistoryBubble> bubbles = {
        MakeBubble(BubbleSide::kUser, kNoonMs, "q1"),
        MakeBubble(BubbleSide::kBot, kNoonMs + kMinuteMs, "a1"),
        MakeBubble(BubbleSide::kUser, kNoonMs + kDayMs, "q2"),
        MakeBubble(BubbleSide::kBot, kNoonMs + kDayMs + kMinuteMs, "a2"),
    };
    const std::string html = HistoryAsHtml(bubbles);

    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(html.ends_with("</html>\n"));
    // No outside address but the avatars': no link, no script source, no @import.
    EXPECT_EQ(html.find("<link"), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
    EXPECT_EQ(Between(html, "<p class=\"date\">", "</p>"),
              (std::vector<std::string>{"2026年12月12日", "2026年12月13日"}));
    const std::string bot = GbkToUtf8(test::kBotName);
    EXPECT_NE(html.find("<div class=\"msg user\"><div class=\"avatar\"></div>"
                        "<div class=\"body\"><div class=\"name\">default</div>"
                        "<div class=\"ball\">q1</div><div class=\"time\">20:00:00</div>"),
              std::string::npos);
    EXPECT_NE(html.find("<div class=\"msg bot\"><img class=\"avatar\" alt=\"\" "
                        "src=\"https://example.org/bot.png\"><div class=\"body\">"
                        "<div class=\"name\">" +
                        bot + "</div><div class=\"ball\">a2</div>"),
              std::string::npos);
}

TEST_F(HistoryExportTest, StreamedThroughForEachTheHtmlIsTheSame) {
    test::TempDir dir;
    HistoryStore store((dir / "history.db").string());
    std::vector<HistoryBubble> bubbles;
    for (int i = 0; i < 1200; ++i) {
        bubbles.push_back(MakeBubble(i % 2 == 0 ? BubbleSide::kUser : BubbleSide::kBot,
                                     kNoonMs + i * 37 * kMinuteMs, "m" + std::to_string(i)));
    }
    ASSERT_TRUE(store.AppendMany(bubbles));
    HistoryHtmlWriter writer;
    std::string streamed = writer.Begin();
    store.ForEach([&](const HistoryBubble& bubble) {
        streamed += writer.Bubble(bubble);
        return true;
    });
    streamed += writer.End();
    EXPECT_EQ(streamed, HistoryAsHtml(bubbles));
}

TEST_F(HistoryExportTest, TextHoldsEveryMessageOnItsLineWithBreaksAsLineBreaks) {
    HistoryBubble bot = MakeBubble(BubbleSide::kBot, kNoonMs + kDayMs, Utf8ToGbk("你好<br>再见"));
    const std::vector<HistoryBubble> bubbles = {
        MakeBubble(BubbleSide::kUser, kNoonMs, "<b>as typed</b> &amp;"),
        bot,
    };
    EXPECT_EQ(GbkToUtf8(HistoryAsText(bubbles)),
              "2026-12-12 20:00:00 default: <b>as typed</b> &amp;\n"
              "2026-12-13 20:00:00 小龙: 你好\n再见\n");
    EXPECT_EQ(HistoryAsText({}), "");
}

}  // namespace
}  // namespace tavelo
