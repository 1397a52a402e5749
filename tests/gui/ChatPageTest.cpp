// The chat page in the chat view, with the real Qt WebEngine: bubbles added through the
// program's script lines, what they show, and what the page lets their text do.
#include "page/ChatPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QtTest/QTest>

#include "answer/TextCodecs.h"
#include "page/ScriptLine.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"
#include "toolkit/ChatView.h"
#include "toolkit/QtText.h"

namespace tavelo {
namespace {

using test::ClickElement;
using test::Evaluate;
using test::WaitForScript;

// Keeps the page off the network (here there is none anyway): every web request is refused
// and recorded, so the tests show that the page works without its remote style sheet and
// script library, and which pictures it asked for.
class WebRequestBlocker : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() == u"http" || url.scheme() == u"https") {
            info.block(true);
            QMutexLocker lock(&mutex_);
            requested_.append(url);
        }
    }

    bool WasRequested(const QUrl& url) {
        QMutexLocker lock(&mutex_);
        return requested_.contains(url);
    }

private:
    QMutex mutex_;
    QList<QUrl> requested_;
};

// The bubble rows (the list keeps them in groups); a row inside a message does not count.
constexpr char kRows[] = "document.querySelectorAll('#msgs > .msg-group > .msg')";

constexpr char kUserAvatar[] = "http://127.0.0.1:9/me.jpg";
constexpr char kBotAvatar[] = "http://127.0.0.1:9/bot.png";

class ChatPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        view_.page()->profile()->setUrlRequestInterceptor(&blocker_);
        const auto path = dir_ / "ct7.html";
        test::WriteFileBytes(path, std::string(ChatPageBytes()));
        view_.resize(568, 300);
        view_.show();
        view_.setAddress(QString::fromStdString(path.string()));
        ASSERT_TRUE(WaitForScript(page(), "typeof AddMsg == 'function'"));
        // Records every breach of the page's policy, and a canary that injected script would
        // set.
        Evaluate(page(),
                 "window.violations = []; document.addEventListener("
                 "'securitypolicyviolation', function (e) {"
                 " violations.push(e.effectiveDirective); }); 1");
    }

    void TearDown() override { view_.page()->profile()->setUrlRequestInterceptor(nullptr); }

    QWebEnginePage& page() { return *view_.page(); }

    // Adds a bubble as the program does: texts in code page 936, escaped into the call line,
    // run through the view's address. The arguments are UTF-8.
    void AddBubble(std::string_view name, std::string_view message, std::string_view avatar,
                   std::string_view timeTip = {}) {
        const Text line = BubbleScriptLine(Utf8ToGbk(name), Utf8ToGbk(message), Utf8ToGbk(avatar),
                                           Utf8ToGbk(timeTip));
        view_.setAddress("javascript:" + ToQString(line) + ";goBottom();");
        ++bubbles_;
        ASSERT_TRUE(WaitForScript(page(), QString("%1.length == %2").arg(kRows).arg(bubbles_)));
    }

    // The value of a script expression about the newest bubble, `row`.
    QVariant Newest(const QString& expression) {
        return Evaluate(page(),
                        "(function () { var row = document.getElementById('msgs')"
                        ".lastElementChild.lastElementChild; return " +
                            expression + "; })()")
            .value_or(QVariant());
    }

    // Waits for a breach of a directive whose name begins with `directive`.
    bool WaitForViolation(const QString& directive) {
        return WaitForScript(page(), "violations.some(function (v) { return v.indexOf('" +
                                         directive + "') == 0; })");
    }

    test::TempDir dir_;
    WebRequestBlocker blocker_;
    ChatView view_;
    int bubbles_ = 0;
};

TEST_F(ChatPageTest, HasTheElementsTheProgramReliesOn) {
    const auto layout = Evaluate(page(), R"(
        [document.documentElement.lang, document.body.lang, document.doctype === null,
         document.getElementById('show').className,
         Array.prototype.map.call(document.getElementById('show').children,
                                  function (e) { return e.id; }).join(),
         document.getElementById('histStart').textContent,
         typeof goBottom, typeof CreadMsg, typeof SendMsg, typeof stop].join('|'))");
    EXPECT_EQ(layout->toString(),
              QString::fromUtf8("zh|zh|true|abs cover pnl-msgs scroll|histStart,hists,msgs,demo2|"
                                "加载历史消息|function|function|function|function"));
    const auto metas = Evaluate(page(), R"(
        Array.prototype.map.call(document.head.querySelectorAll('meta'), function (m) {
            return m.getAttribute('charset') || m.httpEquiv || m.name; }).join())");
    EXPECT_EQ(metas->toString(),
              "utf-8,X-UA-Compatible,format-detection,X-UA-Compatible,Content-Security-Policy");
}

TEST_F(ChatPageTest, BubblesShowOnTheirSidesWithNamesAvatarsAndHtml) {
    AddBubble("default", "one<br><b>two</b>", kUserAvatar);
    EXPECT_EQ(Newest("row.className").toString(), "msg guest");
    EXPECT_EQ(Newest("row.querySelector('.msg-right .msg-ball').innerHTML").toString(),
              "one<br><b>two</b>");
    EXPECT_EQ(Newest("row.querySelector('.msg-ball b').textContent").toString(), "two");
    EXPECT_EQ(Newest("row.querySelector('.msg-host').style.backgroundImage").toString(),
              QString("url(\"%1\")").arg(kUserAvatar));
    // No name line shows: the user's name is there only for screen readers, in one clipped
    // pixel out of the flow.
    EXPECT_EQ(Newest("[getComputedStyle(row.firstChild, '::before').content,"
                     " getComputedStyle(row.firstChild, '::before').position,"
                     " getComputedStyle(row.firstChild, '::before').width].join()")
                  .toString(),
              QString::fromUtf8("\"我\",absolute,1px"));
    // On the right: the bubble ends to the right of the middle, the avatar at the edge.
    EXPECT_TRUE(Newest("row.querySelector('.msg-ball').getBoundingClientRect().left > "
                       "innerWidth / 2 && row.querySelector('.msg-host')"
                       ".getBoundingClientRect().right > innerWidth - 30")
                    .toBool());
    EXPECT_EQ(Newest("getComputedStyle(row.querySelector('.msg-ball')).backgroundColor"),
              "rgb(240, 240, 240)");

    AddBubble("小龙", "hi", kBotAvatar);
    EXPECT_EQ(Newest("row.className").toString(), "msg robot");
    EXPECT_EQ(Newest("row.firstChild.getAttribute('worker')").toString(),
              QString::fromUtf8("小龙"));
    EXPECT_EQ(Newest("getComputedStyle(row.firstChild, '::before').content").toString(),
              QString::fromUtf8("\"小龙\""));
    EXPECT_EQ(Newest("row.querySelector('.msg-left .msg-ball').innerHTML").toString(), "hi");
    EXPECT_TRUE(Newest("row.querySelector('.msg-ball').getBoundingClientRect().right < "
                       "innerWidth / 2 && row.querySelector('.msg-host')"
                       ".getBoundingClientRect().left < 30")
                    .toBool());
    EXPECT_EQ(Newest("getComputedStyle(row.querySelector('.msg-ball')).backgroundColor"),
              "rgb(255, 192, 203)");
    EXPECT_TRUE(test::WaitUntil([&] { return blocker_.WasRequested(QUrl(kBotAvatar)); }));

    // A bot called "default" is shown as the user is.
    AddBubble("default", "same side", kBotAvatar);
    EXPECT_EQ(Newest("row.className").toString(), "msg guest");
}

// For screen readers the list is a polite live region, and each bubble an entry of it named
// by what it reads: the speaker (the bot's name line, or "我" for the user), then the text;
// once a screen reader reads, bubbles shown before it started included; the time tip
// describes it.
TEST_F(ChatPageTest, BubblesAreNamedEntriesOfAPoliteLog) {
    EXPECT_EQ(Evaluate(page(),
                       "['role', 'aria-live', 'aria-label'].map(function (a) {"
                       " return document.getElementById('msgs').getAttribute(a);"
                       " }).join()")
                  ->toString(),
              QString::fromUtf8("log,polite,聊天记录"));
    AddBubble("default", "one<br>two", kUserAvatar, "今天 10:00:00");
    // A screen reader starts reading, as the chat window tells the page.
    view_.setAddress("javascript:" + ToQString(KeepEveryBubbleRenderedScriptLine(true)));
    AddBubble("小龙", "hi", kBotAvatar, "今天 10:00:01");
    const QString entries =
        QStringLiteral(
            "Array.prototype.map.call(%1, function (row) {"
            " return [row.getAttribute('role'), row.getAttribute('aria-labelledby') == row.id,"
            " document.querySelectorAll('[id=\"' + row.id + '\"]').length,"
            " row.querySelector('.msg-ball').title].join(); }).join('|')")
            .arg(kRows);
    EXPECT_EQ(Evaluate(page(), entries)->toString(),
              QString::fromUtf8("article,true,1,今天 10:00:00|article,true,1,今天 10:00:01"));
}

// A message whose mark-up looks like a row of the list, an empty one, is no row: when a
// screen reader starts, the bubbles after it are named all the same.
TEST_F(ChatPageTest, MarkUpLikeARowInAMessageStopsNoNaming) {
    AddBubble("bot", R"(<div class="msg-group"><div class="msg" role="article"></div></div>)",
              kBotAvatar);
    AddBubble("default", "after it", kUserAvatar, "今天 10:00:02");
    view_.setAddress("javascript:" + ToQString(KeepEveryBubbleRenderedScriptLine(true)) +
                     "window.namedAll = true;");
    ASSERT_TRUE(WaitForScript(page(), "window.namedAll === true"));
    EXPECT_EQ(Newest("row.getAttribute('aria-labelledby') == row.id && row.id != ''"
                     " && row.querySelector('.msg-ball').title")
                  .toString(),
              QString::fromUtf8("今天 10:00:02"));
}

TEST_F(ChatPageTest, LongWordWrapsInsideItsBubble) {
    AddBubble("bot", std::string(400, 'w'), kBotAvatar);
    EXPECT_TRUE(Newest("row.querySelector('.msg-ball').getBoundingClientRect().right <= "
                       "document.getElementById('show').clientWidth")
                    .toBool());
    EXPECT_EQ(Evaluate(page(),
                       "var s = document.getElementById('show');"
                       "s.scrollWidth <= s.clientWidth")
                  ->toBool(),
              true);
}

TEST_F(ChatPageTest, AddingABubbleLeavesTheOthersInPlace) {
    AddBubble("default", "first", kUserAvatar);
    Evaluate(page(), QString("window.firstRow = %1[0]; firstRow.marker = 'kept'; 1").arg(kRows));
    AddBubble("bot", "second", kBotAvatar);
    // Rewriting the list's HTML would have made new elements of the old bubbles.
    EXPECT_EQ(
        Evaluate(page(), QString("%1[0] === firstRow && firstRow.marker").arg(kRows))->toString(),
        "kept");
}

TEST_F(ChatPageTest, ManyBubblesStayInTheirOrder) {
    // Enough to fill a few of the groups the list keeps its bubbles in.
    constexpr int kCount = 250;
    for (int i = 0; i < kCount; ++i) {
        const Text line = BubbleScriptLine(i % 2 ? "bot" : "default", std::to_string(i), "u");
        view_.setAddress("javascript:" + ToQString(line) + ";goBottom();");
    }
    ASSERT_TRUE(WaitForScript(page(), QString("%1.length == %2").arg(kRows).arg(kCount)));
    const auto order = Evaluate(page(), QString("Array.prototype.map.call(%1, function (row) {"
                                                " return row.textContent; }).join()")
                                            .arg(kRows));
    QStringList expected;
    for (int i = 0; i < kCount; ++i) {
        expected << QString::number(i);
    }
    EXPECT_EQ(order->toString(), expected.join(','));
}

TEST_F(ChatPageTest, MessageMarkupStaysInsideItsBubble) {
    AddBubble("bot", "<b>unclosed</div></div></div><div class=\"msg guest\">fake row</div>",
              kBotAvatar);
    AddBubble("bot", "after", kBotAvatar);
    EXPECT_EQ(Evaluate(page(), QString(kRows) + ".length")->toInt(), 2);
    EXPECT_EQ(
        Evaluate(page(), "document.querySelectorAll('#msgs .msg-ball .msg.guest').length")->toInt(),
        1);
}

TEST_F(ChatPageTest, NewestBubbleIsFullyVisibleAfterEachLine) {
    for (int i = 0; i < 40; ++i) {
        const std::string text =
            "line " + std::to_string(i) + (i % 3 == 0 ? "<br>more<br>and more" : "");
        AddBubble(i % 2 == 0 ? "default" : "bot", text, kUserAvatar);
        // Checked after the page has drawn itself twice, when every lazy layout has settled.
        Evaluate(page(),
                 "window.fits = undefined; requestAnimationFrame(function () {"
                 " requestAnimationFrame(function () {"
                 "  var area = document.getElementById('show').getBoundingClientRect();"
                 "  var ball = document.getElementById('msgs').lastElementChild"
                 "   .lastElementChild.querySelector('.msg-ball').getBoundingClientRect();"
                 "  window.fits = ball.top >= area.top && ball.bottom <= area.bottom; });"
                 " }); 1");
        ASSERT_TRUE(WaitForScript(page(), "window.fits !== undefined"));
        ASSERT_TRUE(Evaluate(page(), "window.fits")->toBool()) << "after bubble " << i;
    }
}

// A chat long enough that its first bubbles lie far above the visible part, where the page
// keeps them in a cheaper form (not rendered): they must still be there to scroll to, read
// and copy.
class LongChatTest : public ChatPageTest {
protected:
    static constexpr int kCount = 250;

    void SetUp() override {
        ChatPageTest::SetUp();
        for (int i = 0; i < kCount; ++i) {
            const Text line =
                BubbleScriptLine(i % 2 ? "bot" : "default", "message " + std::to_string(i), "u");
            view_.setAddress("javascript:" + ToQString(line) + ";goBottom();");
        }
        bubbles_ = kCount;
        ASSERT_TRUE(WaitForScript(page(), QString("%1.length == %2").arg(kRows).arg(kCount)));
        // The first bubble has left the rendered page: the memory saving is in force.
        ASSERT_TRUE(WaitForScript(page(), FirstBall() + ".getClientRects().length == 0"));
    }

    static QString FirstBall() { return QString("%1[0].querySelector('.msg-ball')").arg(kRows); }
};

TEST_F(LongChatTest, FirstBubbleCanBeScrolledToAndRead) {
    // As the user drags the scroll bar to the top.
    Evaluate(page(), "document.getElementById('show').scrollTop = 0; 1");
    // The bubble is shown at the top of the scroll area, where the mouse finds it, with its
    // text, and the view stays where the user put it.
    EXPECT_TRUE(WaitForScript(page(), "(function () { var ball = " + FirstBall() +
                                          "; var box = ball.getBoundingClientRect();"
                                          " return box.height > 0 && box.top < 100 &&"
                                          " ball.contains(document.elementFromPoint("
                                          "box.left + box.width / 2, box.top + box.height / 2));"
                                          " })()"));
    EXPECT_EQ(Evaluate(page(), FirstBall() + ".innerText")->toString(), "message 0");
    EXPECT_EQ(Evaluate(page(), "document.getElementById('show').scrollTop")->toInt(), 0);
    // Back at the bottom the newest bubble is fully visible, as before.
    AddBubble("default", "newest", kUserAvatar);
    EXPECT_TRUE(WaitForScript(page(),
                              "(function () { var area = document.getElementById('show')"
                              ".getBoundingClientRect(); var ball = document.getElementById("
                              "'msgs').lastElementChild.lastElementChild.querySelector("
                              "'.msg-ball').getBoundingClientRect();"
                              " return ball.top >= area.top && ball.bottom <= area.bottom; })()"));
}

TEST_F(LongChatTest, CopyingEverythingTakesEveryBubble) {
    QApplication::clipboard()->clear();
    view_.activateWindow();
    view_.setFocus();
    ASSERT_TRUE(
        Evaluate(page(), "getSelection().selectAllChildren(document.getElementById('msgs')); 1"));
    // A page that has only just loaded may drop a key; a second Ctrl+C does no harm.
    bool copied = false;
    for (int attempt = 0; attempt < 6 && !copied; ++attempt) {
        QTest::keyClick(view_.focusProxy(), Qt::Key_C, Qt::ControlModifier);
        copied = test::WaitUntil([] { return !QApplication::clipboard()->text().isEmpty(); },
                                 std::chrono::seconds(5));
    }
    ASSERT_TRUE(copied);
    const QString text = QApplication::clipboard()->text();
    for (int i = 0; i < kCount; ++i) {
        ASSERT_TRUE(text.contains(QString("message %1\n").arg(i)) ||
                    text.endsWith(QString("message %1").arg(i)))
            << "bubble " << i << " missing from the copy";
    }
    // Once the copy is done the far bubbles go back to their cheaper form.
    EXPECT_TRUE(WaitForScript(page(), FirstBall() + ".getClientRects().length == 0"));
}

struct InjectionCase {
    const char* name;
    const char* who;
    const char* message;
    const char* avatar;
    // What the bubble must show, as a script expression about `row` and its expected value.
    const char* shown;
    const char* expected;
    // The policy directive that stopped it, when it got as far as the browser; "" if none.
    const char* stoppedBy;
};

class ChatPageInjectionTest : public ChatPageTest,
                              public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(ChatPageInjectionTest, IsShownAsTextAndRunsNothing) {
    const InjectionCase& c = GetParam();
    AddBubble(c.who, c.message, c.avatar);
    EXPECT_EQ(Newest(c.shown).toString(), QString::fromUtf8(c.expected));
    if (*c.stoppedBy) {
        EXPECT_TRUE(WaitForViolation(c.stoppedBy));
    }
    // A line behind it still adds its bubble, and no injected script ran.
    AddBubble("default", "next", kUserAvatar);
    EXPECT_EQ(Evaluate(page(), "typeof canary")->toString(), "undefined");
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, ChatPageInjectionTest,
    ::testing::Values(
        InjectionCase{"QuotesInMessage", "bot", R"('); canary = 1; (" \"); canary = 1; //)",
                      kBotAvatar, "row.querySelector('.msg-ball').textContent",
                      R"('); canary = 1; (" \"); canary = 1; //)", ""},
        InjectionCase{"BackslashesInMessage", "bot", R"(\\\"); canary = 1; //\)", kBotAvatar,
                      "row.querySelector('.msg-ball').textContent", R"(\\\"); canary = 1; //\)",
                      ""},
        InjectionCase{"ScriptEndInMessage", "bot", "</script><script>canary = 1</script>x",
                      kBotAvatar, "row.querySelector('.msg-ball').textContent", "canary = 1x", ""},
        InjectionCase{"NameBreakingOut", "default'); canary = 1; ('", "hi", kBotAvatar,
                      "row.firstChild.getAttribute('worker')", "default'); canary = 1; ('", ""},
        InjectionCase{"NameWithMarkup", R"(a"b'c\d</script><img src=x onerror="canary=1">)", "hi",
                      kBotAvatar,
                      "row.firstChild.getAttribute('worker') + '|' + "
                      "row.querySelectorAll('img').length",
                      R"(a"b'c\d</script><img src=x onerror="canary=1">|0)", ""},
        InjectionCase{"InlineHandlerInMessage", "bot", R"(<img src="x" onerror="canary = 1">)",
                      kBotAvatar, "row.querySelectorAll('.msg-ball img').length", "1",
                      "script-src-attr"},
        InjectionCase{"FrameInMessage", "bot",
                      R"(<iframe src="https://127.0.0.1:9/frame"></iframe>)", kBotAvatar,
                      "row.querySelectorAll('iframe').length", "1", "frame-src"},
        InjectionCase{"AvatarWithQuotesAndParentheses", "bot", "hi",
                      R"(http://127.0.0.1:9/a'b"c) d(.png)",
                      "row.querySelector('.msg-host').style.backgroundImage + '|' + "
                      "row.querySelector('.msg-host').style.length",
                      R"(url("http://127.0.0.1:9/a'b\"c) d(.png")|1)", ""},
        InjectionCase{"AvatarAddingStyles", "default", "hi",
                      "x); background-color: red; width: 500px; (",
                      "getComputedStyle(row.querySelector('.msg-host')).width + '|' + "
                      "row.querySelector('.msg-host').style.length",
                      "36px|1", ""}),
    [](const ::testing::TestParamInfo<InjectionCase>& row) { return std::string(row.param.name); });

TEST_F(ChatPageTest, ScriptLinkInAnswerRunsNothing) {
    AddBubble("bot", R"(<a id="bad" href="javascript:canary = 1">click</a>)", kBotAvatar);
    ASSERT_TRUE(ClickElement(view_, "#bad"));
    EXPECT_TRUE(WaitForViolation("script-src"));
    AddBubble("default", "next", kUserAvatar);
    EXPECT_EQ(Evaluate(page(), "typeof canary")->toString(), "undefined");
}

TEST_F(ChatPageTest, PolicyAllowsThePagesOwnCodeAndLittleElse) {
    const QString policy =
        Evaluate(page(),
                 "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')"
                 ".content")
            ->toString();
    for (const char* directive :
         {"default-src 'none'", "script-src 'sha256-", "connect-src 'none'", "frame-src 'none'",
          "object-src 'none'", "form-action 'none'", "base-uri 'none'"}) {
        EXPECT_TRUE(policy.contains(directive)) << directive;
    }
    // The page's own script ran (its hash is right), and the script lines run beside it.
    EXPECT_TRUE(Evaluate(page(), "document.oncontextmenu === stop")->toBool());
    AddBubble("default", "hi", kUserAvatar);
    // Connections are refused.
    Evaluate(page(), "fetch('https://127.0.0.1:9/x').catch(function () {}); 1");
    EXPECT_TRUE(WaitForViolation("connect-src"));
}

TEST_F(ChatPageTest, ContextMenuSuppressedWithoutTheScriptLibrary) {
    // The library never loads here: every web request is refused.
    ASSERT_EQ(Evaluate(page(), "typeof jQuery")->toString(), "undefined");
    EXPECT_TRUE(Evaluate(page(),
                         "var e = new MouseEvent('contextmenu', {bubbles: true,"
                         " cancelable: true}); document.getElementById('show')"
                         ".dispatchEvent(e); e.defaultPrevented")
                    ->toBool());
}

TEST_F(ChatPageTest, PagesOwnSendPathWorksWithAnInputBox) {
    // The page has no input box; Enter there does nothing.
    Evaluate(page(), "document.dispatchEvent(new KeyboardEvent('keydown', {keyCode: 13})); 1");
    Evaluate(page(),
             "var input = document.createElement('textarea'); input.id = 'text';"
             "document.body.appendChild(input); input.value = '233';"
             "document.dispatchEvent(new KeyboardEvent('keydown', {keyCode: 13}));"
             "input.value = 'a b\\nc';"
             "document.dispatchEvent(new KeyboardEvent('keydown', {keyCode: 13})); 1");
    // "233" is refused; the other text is shown, and, the request being refused, the reply
    // is the page's fallback.
    ASSERT_TRUE(WaitForScript(page(), QString(kRows) + ".length == 2"));
    EXPECT_EQ(Evaluate(page(), "document.querySelector('#msgs .msg-ball').innerHTML")->toString(),
              "a&nbsp;b<br>c");
    EXPECT_EQ(
        Evaluate(page(), "document.querySelectorAll('#msgs .msg-ball')[1].textContent")->toString(),
        QString::fromUtf8("你好"));
    EXPECT_EQ(Evaluate(page(), "document.getElementById('text').value")->toString(), "");
}

}  // namespace
}  // namespace tavelo
