#include "app/MessageFlow.h"

#include <mutex>
#include <optional>

#include <QTextDocumentFragment>

#include "answer/BotPersona.h"
#include "answer/TextCodecs.h"
#include "app/AnswerRequest.h"
#include "app/HistoryKeeper.h"
#include "app/MainWindow.h"
#include "app/PacedWait.h"
#include "app/TypingPause.h"
#include "app/WakeableWait.h"
#include "history/BubbleTime.h"
#include "page/ScriptLine.h"
#include "settings/AppState.h"
#include "text/TextSearch.h"
#include "toolkit/Announcer.h"
#include "toolkit/ChatView.h"
#include "toolkit/GradientLabel.h"
#include "toolkit/KeyEditBox.h"
#include "toolkit/PendingEvents.h"
#include "toolkit/QtText.h"

namespace tavelo {

namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kBubbleLineBreak = "<br>";
constexpr std::string_view kOwnBubbleName = "default";
constexpr int kPauseBeforeTyping = 500;  // ms

void PutDefaultIfEmpty(Text& text, std::string_view fallback) {
    if (text.empty()) {
        text = fallback;
    }
}

// The chat window while it is shown. A pause or wait handles window events, the window's
// close included, so a send asks again after each one and stops once this is null.
MainWindow* ShownChatWindow() {
    MainWindow* window = MainWindow::Current();
    return window != nullptr && window->isVisible() ? window : nullptr;
}

// Shows the bubble with the time it is said as its tip, below a date line where the day has
// changed since the bubble before it, and keeps it.
void ShowBubble(BubbleSide side, std::string_view name, std::string_view message,
                std::string_view avatarUrl) {
    MainWindow* window = MainWindow::Current();
    if (window == nullptr) {
        return;
    }
    const std::int64_t now = NowMs();
    const Text dateLine = window->history()->dateLineBefore(now);
    const Text line = "javascript:" + (dateLine.empty() ? Text() : DateLineScriptLine(dateLine)) +
                      BubbleScriptLine(name, message, avatarUrl, BubbleTimeTip(now, now)) +
                      ";goBottom();";
    window->chatView()->setAddress(ToQString(line));
    window->history()->keep(side, name, avatarUrl, message, now);
}

// Screen readers hear the bot's answer as it appears: its name, then its text without the
// mark-up. (The page's log says the same, but the browser control does not pass it on.)
void AnnounceAnswer(std::string_view name, std::string_view message) {
    if (MainWindow* window = MainWindow::Current()) {
        Announce(window->chatView(),
                 ToQString(name) + QStringLiteral("：") +
                     QTextDocumentFragment::fromHtml(ToQString(message)).toPlainText());
    }
}

}  // namespace

void SendChatMessage(Text& message, int side) {
    AppState& app = App();
    PutDefaultIfEmpty(app.BotNickname, DefaultBotNickname());
    if (message.starts_with(kLineBreak)) {
        message.erase(0, kLineBreak.size());
    }
    if (message.empty()) {
        return;
    }
    message = ReplaceAll(message, kLineBreak, kBubbleLineBreak);
    if (side == 1) {
        PutDefaultIfEmpty(app.BotAvatarUrl, kDefaultBotAvatarUrl);
        ShowBubble(BubbleSide::kBot, app.BotNickname, message, app.BotAvatarUrl);
        AnnounceAnswer(app.BotNickname, message);
        SetChatStatus(false);
        return;
    }

    PutDefaultIfEmpty(app.OwnAvatarUrl, kDefaultOwnAvatarUrl);
    ShowBubble(BubbleSide::kUser, kOwnBubbleName, message, app.OwnAvatarUrl);
    if (MainWindow* window = MainWindow::Current()) {
        window->inputBox()->setText("");
    }
    ProcessPendingEvents();
    PacedWait(kPauseBeforeTyping);
    if (!ShownChatWindow()) {
        return;
    }
    SetChatStatus(true);
    ProcessPendingEvents();
    PacedWait(DrawTypingPause());
    if (!ShownChatWindow()) {
        return;
    }
    // Each send has a slot of its own, so overlapping sends keep their answers apart. The
    // worker gets its own copy of the message as it now reads, "<br>" for each line break.
    auto slot = std::make_shared<AnswerSlot>();
    StartAnswerLookup(slot, message, app.BotNickname);
    ShowAnswerWhenItArrives(slot);
}

void SetChatStatus(bool typing) {
    MainWindow* window = MainWindow::Current();
    if (window == nullptr) {
        return;
    }
    static const Text typingSuffix = Utf8ToGbk("(正在输入中…)");
    static const Text onlineSuffix = Utf8ToGbk("(在线)");
    window->titleLabel()->setText(
        ToQString(App().BotNickname + (typing ? typingSuffix : onlineSuffix)));
}

void ShowAnswerWhenItArrives(const std::shared_ptr<AnswerSlot>& slot) {
    // Taken again, without waiting, by a send nested in this wait.
    std::unique_lock<std::recursive_mutex> answerLock;
    if (App().AnswerLock) {
        answerLock = std::unique_lock(*App().AnswerLock);
    }
    WakeableWait wait;
    // The worker's publication wakes the wait at once; an answer that is already there is
    // found before the wait sleeps.
    slot->SetNotifier(wait.Waker());
    const bool arrived = wait.Run([&slot] { return slot->HasAnswer(); });
    slot->SetNotifier({});
    if (!arrived || !ShownChatWindow()) {
        return;  // the program is quitting, or the window has been closed
    }
    if (std::optional<Text> answer = slot->Take()) {
        SendChatMessage(*answer, 1);
    }
}

}  // namespace tavelo
