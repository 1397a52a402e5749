// The kept conversation in the chat window, with the real Qt WebEngine, a real SQLite file
// beside the page and the project's stand-in answer service: bubbles kept as they are shown,
// "加载历史消息" paging back with date lines, stored text that stays text, the model's memory
// across a restart, clearing, export and keeping turned off.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest/QTest>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "answer/ChatHistory.h"
#include "answer/TextCodecs.h"
#include "app/HistoryKeeper.h"
#include "app/MainWindow.h"
#include "history/BubbleTime.h"
#include "history/HistoryStore.h"
#include "page/ScriptLine.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/ChildProcess.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"
#include "toolkit/ChatView.h"
#include "toolkit/KeyEditBox.h"
#include "toolkit/QtText.h"

namespace tavelo {
namespace {

using test::Evaluate;
using test::WaitForScript;
using test::WaitUntil;

// Local noon of a day in March 2026, in Unix milliseconds.
std::int64_t LocalNoon(int day) {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = day;
    time.tm_hour = 12;
    time.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&time)) * 1000;
}

HistoryBubble Bubble(std::int64_t timeMs, BubbleSide side, const std::string& utf8) {
    return {0,
            timeMs,
            side,
            side == BubbleSide::kUser ? Utf8ToGbk("我") : Utf8ToGbk("小龙"),
            "http://127.0.0.1:9/a.png",
            Utf8ToGbk(utf8)};
}

// The project's stand-in answer service on a port of the system's choice.
class AnswerStandin {
public:
    AnswerStandin()
        : process_({"python3", TAVELO_ANSWER_STANDIN, "0", "--report-fd", "3"}, 3),
          port_(process_.ReadLine()) {}
    std::string BaseUrl() const { return "http://127.0.0.1:" + port_ + "/v1"; }
    bool Started() const { return !port_.empty(); }

private:
    test::ChildProcess process_;
    std::string port_;
};

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunHistory().Clear();
        OverrideRunDirectory(dir_.path().string());
        WriteSettings("");
    }

    void TearDown() override {
        window_.reset();
        OverrideRunDirectory("");
        RunHistory().Clear();
    }

    // chat.ini naming the stand-in service, with `extra` after it.
    void WriteSettings(const std::string& extra) {
        test::WriteFileBytes(dir_ / "chat.ini", "[pz]\r\nname1=" + Utf8ToGbk("小龙") +
                                                    "\r\n[answer]\r\nurl=" + standin_.BaseUrl() +
                                                    "\r\nmodel=standin\r\nkey=\r\n" + extra);
    }

    std::string HistoryPath() const { return (dir_ / "history.db").string(); }

    // Stores the bubbles in the history file as an earlier run would have.
    void Seed(std::vector<HistoryBubble> bubbles) {
        HistoryStore store(HistoryPath());
        for (HistoryBubble& bubble : bubbles) {
            ASSERT_TRUE(store.Append(bubble));
        }
    }

    void StartWindow() {
        CreateAppState();
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(WaitForScript(page(), "typeof AddMsg === 'function'"));
    }

    // Closes the window as the program ends: what is queued is written.
    void CloseWindow() { window_.reset(); }

    QWebEnginePage& page() { return *window_->chatView()->page(); }

    QString Script(const QString& script) { return Evaluate(page(), script)->toString(); }

    // The rows of the history part of the page, as "date:<line>" or the bubble's text.
    QString HistoryRows() {
        return Script(R"(Array.prototype.map.call(
            document.querySelectorAll('#hists > .msg-group > .msg'), function (row) {
                return row.classList.contains('date') ? 'date:' + row.textContent
                    : row.querySelector('.msg-ball').innerHTML; }).join('|'))");
    }

    // The tooltip that the view shows with the mouse pointer over the first element that
    // matches `selector`, as the page gives it (its title); empty when none shows.
    QString TipOf(const QString& selector) {
        QWebEngineView& view = *window_->chatView();
        if (!test::HoverElement(view, selector)) {
            return {};
        }
        const QString title = Script(QString("document.querySelector('%1').title").arg(selector));
        const bool shown = !title.isEmpty() && WaitUntil([&] {
            return QTextDocumentFragment::fromHtml(view.toolTip()).toPlainText() == title;
        });
        return shown ? title : QString();
    }

    int HistoryBubbleCount() {
        return Evaluate(page(), "document.querySelectorAll('#hists .msg-ball').length")->toInt();
    }

    // Clicks "加载历史消息" with the mouse and waits for the page to hold `total` bubbles of
    // the history.
    void LoadEarlier(int total) {
        ASSERT_TRUE(test::ClickElement(*window_->chatView(), "#histLoad"));
        ASSERT_TRUE(WaitUntil([&] { return HistoryBubbleCount() == total; }));
    }

    // Types `utf8` and presses Enter; returns once the bot's answer is the `n`-th bot bubble
    // of the page (from 1), and gives its text.
    QString Ask(const std::string& utf8, int n) {
        window_->inputBox()->setText(Utf8ToGbk(utf8));
        QTest::keyClick(window_->inputBox(), Qt::Key_Return);
        const QString count =
            QString("document.querySelectorAll('#msgs .msg.robot').length >= %1").arg(n);
        EXPECT_TRUE(WaitForScript(page(), count));
        return Script(QString("document.querySelectorAll('#msgs .msg.robot')[%1]"
                              ".querySelector('.msg-ball').innerHTML")
                          .arg(n - 1));
    }

    AnswerStandin standin_;
    test::TempDir dir_;
    std::unique_ptr<MainWindow> window_;
};

// Fifteen bubbles on each of three days, "d<day>-<n>", user and bot in turn.
std::vector<HistoryBubble> ThreeDays() {
    std::vector<HistoryBubble> bubbles;
    for (int day = 1; day <= 3; ++day) {
        for (int n = 1; n <= 15; ++n) {
            bubbles.push_back(Bubble(LocalNoon(day) + n * 60000,
                                     n % 2 ? BubbleSide::kUser : BubbleSide::kBot,
                                     "d" + std::to_string(day) + "-" + std::to_string(n)));
        }
    }
    return bubbles;
}

// "d<day>-<from>|...|d<day>-<to>".
QString Texts(int day, int from, int to) {
    QStringList texts;
    for (int n = from; n <= to; ++n) {
        texts << QString("d%1-%2").arg(day).arg(n);
    }
    return texts.join('|');
}

QString DateRow(int day) {
    return "date:" + ToQString(DateLine(LocalNoon(day)));
}

TEST_F(HistoryWindowTest, PagingBackShowsDateLinesWhereTheDayChangesAndSaysWhenNothingIsLeft) {
    Seed(ThreeDays());
    StartWindow();
    // Nothing of the history is read into the page before it is asked for.
    EXPECT_EQ(HistoryBubbleCount(), 0);
    ASSERT_TRUE(WaitForScript(page(),
                              "document.getElementById('histLoad').getAttribute('role')"
                              " == 'button'"));

    LoadEarlier(20);
    EXPECT_EQ(HistoryRows(),
              DateRow(2) + "|" + Texts(2, 11, 15) + "|" + DateRow(3) + "|" + Texts(3, 1, 15));
    // The second step ends inside the second day: its date line moves up, once.
    LoadEarlier(40);
    EXPECT_EQ(HistoryRows(), DateRow(1) + "|" + Texts(1, 6, 15) + "|" + DateRow(2) + "|" +
                                 Texts(2, 1, 15) + "|" + DateRow(3) + "|" + Texts(3, 1, 15));
    EXPECT_EQ(Script("document.getElementById('histLoad').textContent"),
              QString::fromUtf8("加载历史消息"));

    LoadEarlier(45);
    EXPECT_EQ(HistoryRows(), DateRow(1) + "|" + Texts(1, 1, 15) + "|" + DateRow(2) + "|" +
                                 Texts(2, 1, 15) + "|" + DateRow(3) + "|" + Texts(3, 1, 15));
    EXPECT_EQ(Script("var load = document.getElementById('histLoad');"
                     "load.textContent + '|' + load.getAttribute('role') + '|' + load.tabIndex"),
              QString::fromUtf8("没有更早的消息了|null|-1"));
    // Each bubble's tip tells when it was said; sides and names are as they were.
    EXPECT_EQ(TipOf("#hists .msg.robot .msg-ball"),
              ToQString(BubbleTimeTip(LocalNoon(1) + 2 * 60000, NowMs())));
    EXPECT_EQ(Script("document.querySelector('#hists .msg.robot .msg-left').getAttribute('worker')"
                     " + '|' + document.querySelectorAll('#hists .msg.guest').length"),
              QString::fromUtf8("小龙|24"));
}

TEST_F(HistoryWindowTest, ViewStaysWhereTheReaderWas) {
    Seed(ThreeDays());
    StartWindow();
    LoadEarlier(20);
    // The reader scrolls up to the line and asks for more: the bubble at the top of the view
    // stays where it was, the earlier ones come in above it.
    Script("document.getElementById('show').scrollTop = 0; 1");
    const QString oldestTop =
        "document.querySelector('#hists .msg-ball')"
        ".getBoundingClientRect().top";
    const QString marker = "window.oldest = document.querySelector('#hists .msg-ball'); 1";
    Script(marker);
    const double before = Evaluate(page(), oldestTop)->toDouble();
    LoadEarlier(40);
    const double after = Evaluate(page(), "window.oldest.getBoundingClientRect().top")->toDouble();
    EXPECT_NEAR(after, before, 1.0);
    EXPECT_GT(Evaluate(page(), "document.getElementById('show').scrollTop")->toDouble(), 100.0);
}

TEST_F(HistoryWindowTest, KeyboardLoadsEarlierBubblesAndOpensTheMenu) {
    Seed(ThreeDays());
    StartWindow();
    QWidget* pageWidget = window_->chatView()->focusProxy();
    ASSERT_NE(pageWidget, nullptr);
    window_->chatView()->setFocus();
    // The line becomes a button once the program has told the page that there is history,
    // which may come after the page has loaded: focus it until it takes the focus.
    ASSERT_TRUE(WaitForScript(page(),
                              "document.getElementById('histLoad').focus(),"
                              " document.activeElement.id == 'histLoad'"));
    QTest::keyClick(pageWidget, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return HistoryBubbleCount() == 20; }));
    QTest::keyClick(pageWidget, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return HistoryBubbleCount() == 40; }));

    ASSERT_TRUE(WaitForScript(page(),
                              "document.getElementById('histMenu').focus(),"
                              " document.activeElement.id == 'histMenu'"));
    QTest::keyClick(pageWidget, Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return window_->history()->menu() != nullptr; }));
    QMenu* menu = window_->history()->menu();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }));
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text() + (action->isCheckable() && action->isChecked() ? "+" : "");
    }
    EXPECT_EQ(entries.join('|'), QString::fromUtf8("清除聊天记录…|保存聊天记录…|记录聊天+"));
    menu->close();
}

// Stored text that tries to break out of the script line or the page.
struct HostileCase {
    const char* name;
    const char* nickname;
    const char* text;
    const char* avatar;
};

class HostileHistoryTest : public HistoryWindowTest,
                           public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileHistoryTest, IsShownAsALiveBubbleIsAndRunsNothing) {
    const HostileCase& c = GetParam();
    HistoryBubble bubble{0,
                         LocalNoon(2),
                         BubbleSide::kBot,
                         Utf8ToGbk(c.nickname),
                         Utf8ToGbk(c.avatar),
                         Utf8ToGbk(c.text)};
    Seed({bubble});
    StartWindow();
    LoadEarlier(1);
    // The same strings as a live bubble, for comparison.
    window_->chatView()->setAddress(
        "javascript:" +
        ToQString(BubbleScriptLine(bubble.nickname, bubble.text, bubble.avatarUrl)));
    ASSERT_TRUE(WaitForScript(page(), "document.querySelectorAll('#msgs .msg-ball').length == 1"));
    const QString shown =
        "(function (row) { return row.querySelector('.msg-left')"
        ".getAttribute('worker') + '|' + row.querySelector('.msg-ball').innerHTML"
        " + '|' + row.querySelector('.msg-host').style.backgroundImage; })";
    EXPECT_EQ(Script(shown + "(document.querySelector('#hists .msg.robot'))"),
              Script(shown + "(document.querySelector('#msgs .msg.robot'))"));
    EXPECT_EQ(Script("document.querySelector('#hists .msg-left').getAttribute('worker')"),
              QString::fromUtf8(c.nickname));
    EXPECT_EQ(Script("typeof canary"), "undefined");
}

INSTANTIATE_TEST_SUITE_P(
    StoredText, HostileHistoryTest,
    ::testing::Values(
        HostileCase{"QuotesInText", "bot", R"('); canary = 1; (" \"]); canary = 1; //)",
                    "http://127.0.0.1:9/a.png"},
        HostileCase{"BackslashesInText", "bot", R"(\\\"]); canary = 1; //\)",
                    "http://127.0.0.1:9/a.png"},
        HostileCase{"ScriptEndInText", "bot", "</script><script>canary = 1</script>x",
                    "http://127.0.0.1:9/a.png"},
        HostileCase{"InlineHandlerInText", "bot", R"(<img src="x" onerror="canary = 1">)",
                    "http://127.0.0.1:9/a.png"},
        HostileCase{"NameBreakingOut", R"(a"],["b'c\d</script><img src=x onerror="canary=1">)",
                    "hi", "http://127.0.0.1:9/a.png"},
        HostileCase{"AvatarBreakingOut", "bot", "hi", R"(x"); canary = 1; (")"}),
    [](const ::testing::TestParamInfo<HostileCase>& row) { return std::string(row.param.name); });

// What an exchange leaves in the file, with keeping on or off in chat.ini.
struct KeepingCase {
    const char* name;
    const char* settings;
    bool kept;
};

class KeepingTest : public HistoryWindowTest, public ::testing::WithParamInterface<KeepingCase> {};

TEST_P(KeepingTest, ExchangeIsKeptOnlyWhileKeepingIsOn) {
    WriteSettings(GetParam().settings);
    StartWindow();
    EXPECT_EQ(Ask("你好", 1), QString::fromUtf8("你说的是：你好"));
    // Each live bubble's tip tells when it was said.
    const QStringList tips = {TipOf("#msgs .msg.guest .msg-ball"),
                              TipOf("#msgs .msg.robot .msg-ball")};
    ASSERT_EQ(tips.size(), 2);
    for (const QString& tip : tips) {
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8("^今天 \\d\\d:\\d\\d:\\d\\d$"))
                        .match(tip)
                        .hasMatch())
            << tip.toStdString();
    }
    CloseWindow();

    HistoryStore store(HistoryPath());
    const std::vector<HistoryBubble> rows = store.Before(0, 10);
    if (!GetParam().kept) {
        EXPECT_TRUE(rows.empty());
        return;
    }
    EXPECT_EQ(tips[0], ToQString(BubbleTimeTip(rows[0].timeMs, NowMs())));
    EXPECT_EQ(tips[1], ToQString(BubbleTimeTip(rows[1].timeMs, NowMs())));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].side, BubbleSide::kUser);
    EXPECT_EQ(rows[0].text, Utf8ToGbk("你好"));
    EXPECT_EQ(rows[1].side, BubbleSide::kBot);
    EXPECT_EQ(rows[1].nickname, Utf8ToGbk("小龙"));
    EXPECT_EQ(rows[1].text, Utf8ToGbk("你说的是：你好"));
    EXPECT_FALSE(rows[1].avatarUrl.empty());
    EXPECT_LE(rows[0].timeMs, rows[1].timeMs);
    EXPECT_NEAR(static_cast<double>(rows[1].timeMs), static_cast<double>(NowMs()), 60000.0);
}

INSTANTIATE_TEST_SUITE_P(Settings, KeepingTest,
                         ::testing::Values(KeepingCase{"OnByDefault", "", true},
                                           KeepingCase{"On", "[history]\r\nkeep=1\r\n", true},
                                           KeepingCase{"Off", "[history]\r\nkeep=0\r\n", false}),
                         [](const ::testing::TestParamInfo<KeepingCase>& row) {
                             return std::string(row.param.name);
                         });

// The stand-in names the question before the last one it was sent: after a restart, the
// model still has the first run's question, unless keeping is off.
TEST_P(KeepingTest, ModelRemembersTheLastRunOnlyWhileKeepingIsOn) {
    WriteSettings(GetParam().settings);
    StartWindow();
    Ask("第一句", 1);
    CloseWindow();
    RunHistory().Clear();  // a new process remembers nothing of its own

    StartWindow();
    const QString answer = Ask("第二句", 1);
    EXPECT_EQ(answer.contains(QString::fromUtf8("（你上一句说：第一句）")), GetParam().kept)
        << answer.toStdString();
}

// Local midnight at the start of today, in Unix milliseconds.
std::int64_t StartOfToday() {
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    today.tm_hour = 0;
    today.tm_min = 0;
    today.tm_sec = 0;
    today.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&today)) * 1000;
}

// The first bubble of a run gets a date line when the newest kept bubble was said on another
// day, whether or not the kept ones are in the page yet, and the bubbles after it none.
struct RunStartCase {
    const char* name;
    std::int64_t newestKeptBeforeTodayMs;  // 0: nothing kept
    bool dateLine;
};

class RunStartDateLineTest : public HistoryWindowTest,
                             public ::testing::WithParamInterface<RunStartCase> {};

TEST_P(RunStartDateLineTest, FirstBubbleOfTheRunHasADateLineOnlyOnANewDay) {
    if (GetParam().newestKeptBeforeTodayMs != 0) {
        Seed({Bubble(StartOfToday() - GetParam().newestKeptBeforeTodayMs, BubbleSide::kBot,
                     "kept")});
    }
    StartWindow();
    Ask("你好", 1);
    Ask("再见", 2);
    const QString rows = Script(R"(Array.prototype.map.call(
        document.querySelectorAll('#msgs .msg'), function (row) {
            return row.classList.contains('date') ? 'date:' + row.textContent
                : row.classList.contains('guest') ? 'user' : 'bot'; }).join('|'))");
    const QString dateLine = "date:" + ToQString(DateLine(NowMs())) + "|";
    EXPECT_EQ(rows, (GetParam().dateLine ? dateLine : QString()) + "user|bot|user|bot");
}

INSTANTIATE_TEST_SUITE_P(NewestKept, RunStartDateLineTest,
                         ::testing::Values(RunStartCase{"Yesterday", 3600 * 1000, true},
                                           RunStartCase{"LastYear", 366LL * 24 * 3600 * 1000, true},
                                           RunStartCase{"EarlierToday", -1, false},
                                           RunStartCase{"NothingKept", 0, false}),
                         [](const ::testing::TestParamInfo<RunStartCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(HistoryWindowTest, ClearingThroughTheMenuEmptiesFilePageAndMemory) {
    Seed(ThreeDays());
    StartWindow();
    LoadEarlier(20);
    Ask("清除之前", 1);
    ASSERT_TRUE(test::ClickElement(*window_->chatView(), "#histMenu"));
    ASSERT_TRUE(WaitUntil([&] { return window_->history()->menu() != nullptr; }));
    // The confirmation comes up modal; its "清除" button is pressed once it shows.
    QTimer::singleShot(0, [] {
        WaitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == QString::fromUtf8("清除")) {
                button->click();
            }
        }
    });
    window_->history()->menu()->actions().at(0)->trigger();

    EXPECT_EQ(window_->history()->store().Count(), 0);
    EXPECT_TRUE(RunHistory().Recent().empty());
    EXPECT_TRUE(WaitForScript(page(), "document.querySelectorAll('.msg-ball').length == 0"));
    EXPECT_EQ(Script("document.getElementById('histLoad').textContent"),
              QString::fromUtf8("没有更早的消息了"));
    CloseWindow();
    for (const char* suffix : {"", "-wal"}) {
        const std::string bytes = test::ReadFileBytes(HistoryPath() + suffix);
        EXPECT_EQ(bytes.find("d2-7"), std::string::npos) << suffix;
        EXPECT_EQ(bytes.find(Utf8ToGbk("清除之前")), std::string::npos) << suffix;
    }
}

TEST_F(HistoryWindowTest, ExportedFilesHoldEveryBubble) {
    std::vector<HistoryBubble> bubbles = ThreeDays();
    bubbles.push_back(Bubble(LocalNoon(4), BubbleSide::kBot, "<script>canary = 1</script>尾"));
    Seed(bubbles);
    StartWindow();
    const QString html = QString::fromStdString((dir_ / "chat.html").string());
    const QString text = QString::fromStdString((dir_ / "chat.txt").string());
    ASSERT_TRUE(window_->history()->exportTo(html));
    ASSERT_TRUE(window_->history()->exportTo(text));

    const std::string lines = test::ReadFileBytes(text.toStdString());
    for (const HistoryBubble& bubble : bubbles) {
        EXPECT_NE(lines.find(GbkToUtf8(bubble.text)), std::string::npos) << GbkToUtf8(bubble.text);
    }

    // The page opens in the browser engine on its own and shows every bubble's text as typed.
    QWebEngineView viewer;
    viewer.resize(600, 400);
    viewer.show();
    viewer.load(QUrl::fromLocalFile(html));
    ASSERT_TRUE(WaitForScript(*viewer.page(),
                              "location.protocol == 'file:' &&"
                              " document.readyState == 'complete'"));
    const QString shown = Evaluate(*viewer.page(), "document.body.innerText")->toString();
    for (const HistoryBubble& bubble : bubbles) {
        EXPECT_TRUE(shown.contains(ToQString(bubble.text))) << GbkToUtf8(bubble.text);
    }
    EXPECT_EQ(Evaluate(*viewer.page(), "typeof canary")->toString(), "undefined");
}

// A history file that cannot be kept gives one notice in the page, and the chat goes on.
TEST_F(HistoryWindowTest, DamagedFileIsMovedAsideWithOneNoticeAndTheChatGoesOn) {
    test::WriteFileBytes(HistoryPath(), std::string(8192, 'x'));
    StartWindow();
    ASSERT_TRUE(WaitForScript(page(), "document.querySelectorAll('#msgs .notice').length == 1"));
    EXPECT_TRUE(Script("document.querySelector('#msgs .notice').textContent")
                    .contains(QString::fromUtf8("已损坏")));
    EXPECT_EQ(Ask("还在吗", 1), QString::fromUtf8("你说的是：还在吗"));
    EXPECT_EQ(Evaluate(page(), "document.querySelectorAll('#msgs .notice').length")->toInt(), 1);
}

}  // namespace
}  // namespace tavelo
