/*
 * Connects the chat view to the stored chat history. Bubbles given to keep() go through a
 * HistoryWriter, which writes on its own thread, into a HistoryStore it shares with this object.
 * Earlier bubbles are read back one step at a time when the page asks, and the history menu
 * clears, exports, or turns keeping on and off. state_ follows the store's state and decides
 * whether anything is written. oldestShownId_, moreLeft_ and newestMs_ follow what the page shows,
 * and every change reaches the page as a javascript: address set on the view.
 */
#include "app/HistoryKeeper.h"

#include <utility>
#include <vector>

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

#include "answer/ChatHistory.h"
#include "history/BubbleTime.h"
#include "history/HistoryExport.h"
#include "history/HistoryWriter.h"
#include "page/ScriptLine.h"
#include "platform/TextCodecs.h"
#include "settings/HistorySettings.h"
#include "toolkit/ChatView.h"
#include "toolkit/QtText.h"

namespace tavelo {

namespace {

// The page knows the user's own bubbles by this name, not by a nickname.
constexpr std::string_view kOwnBubbleName = "default";
constexpr char kEarlierRequest[] = "history-earlier";
constexpr char kMenuRequest[] = "history-menu";

Text OwnNickname() {
    static const Text name = Utf8ToGbk("我");
    return name;
}

// The notice for a state that keeps nothing; empty for the others.
Text StateNotice(HistoryState state, const HistoryStore& store) {
    switch (state) {
        case HistoryState::kStartedAnew:
            return Utf8ToGbk("聊天记录文件已损坏，已移到 ") + store.MovedAsidePath() +
                   Utf8ToGbk("，新的聊天记录已开始。");
        case HistoryState::kPaused:
            return Utf8ToGbk("聊天记录无法写入（磁盘已满或文件只读），已暂停记录，聊天照常进行。");
        case HistoryState::kNewerSchema:
            return Utf8ToGbk("聊天记录由更新版本的 Tavelo 写成，本次不记录聊天。");
        case HistoryState::kReady:
        case HistoryState::kOff:
            break;
    }
    return {};
}

// The bubbles as the page is given them: the name the page knows the user's side by, the time
// tips as of now, and the date above each bubble whose day differs from the one before it.
std::vector<PageBubble> ForPage(const std::vector<HistoryBubble>& bubbles) {
    // Taken once, so every time tip in one step is measured from the same moment.
    const std::int64_t now = NowMs();
    std::vector<PageBubble> rows;
    rows.reserve(bubbles.size());
    for (std::size_t i = 0; i < bubbles.size(); ++i) {
        const HistoryBubble& bubble = bubbles[i];
        // The first bubble of a step always gets a date line. Bubbles at 23:59 and at 00:01 the
        // next local day put a date line above the second.
        const bool newDay = i == 0 || !SameLocalDay(bubbles[i - 1].timeMs, bubble.timeMs);
        rows.push_back({bubble.side == BubbleSide::kUser ? Text(kOwnBubbleName) : bubble.nickname,
                        bubble.text, bubble.avatarUrl, BubbleTimeTip(bubble.timeMs, now),
                        newDay ? DateLine(bubble.timeMs) : Text()});
    }
    return rows;
}

}  // namespace

HistoryKeeper::HistoryKeeper(ChatView* view, Text path, QObject* parent)
    : QObject(parent), view_(view), store_(std::make_shared<HistoryStore>(std::move(path))) {
    const bool keep = ReadKeepHistory();
    store_->SetKeeping(keep);
    state_ = store_->State();
    noticeState(state_);
    // Only the newest row: the next step starts below it.
    const std::vector<HistoryBubble> newest = store_->Before(0, 1);
    moreLeft_ = !newest.empty();
    if (moreLeft_) {
        // One past the newest id, so the first loadEarlier step includes the newest row itself.
        oldestShownId_ = newest.back().id + 1;
        // Seeds dateLineBefore, so that the first new bubble gets a date line only when its day
        // differs from the last stored one.
        newestMs_ = newest.back().timeMs;
        runScript(HistoryLineScriptLine(true));
    }
    // The question-and-answer memory is rebuilt from the store only while keeping is on and the
    // store is in a keeping state; otherwise it is left as it is.
    if (keep && IsKeeping(state_)) {
        ChatHistory& memory = RunHistory();
        memory.Clear();
        for (auto& [question, answer] : store_->RecentExchanges(kRememberedExchanges)) {
            memory.Record(std::move(question), std::move(answer));
        }
    }
    // The writer reports from its thread; the notice goes into the page from this one.
    writer_ = std::make_unique<HistoryWriter>(store_, [this](HistoryState state) {
        state_ = state;
        QMetaObject::invokeMethod(
            this, [this, state] { noticeState(state); }, Qt::QueuedConnection);
    });
    connect(view_, &ChatView::pageRequested, this, &HistoryKeeper::onPageRequest);
}

HistoryKeeper::~HistoryKeeper() {
    writer_.reset();  // writes the queue before the store goes
}

void HistoryKeeper::keep(BubbleSide side, std::string_view nickname, std::string_view avatarUrl,
                         std::string_view text, std::int64_t timeMs) {
    // While the state is not a keeping one, the bubble is dropped, not queued for later.
    if (!IsKeeping(state_)) {
        return;
    }
    // The user's side is always stored under OwnNickname, whatever nickname was passed.
    writer_->Append({0, timeMs, side, side == BubbleSide::kUser ? OwnNickname() : Text(nickname),
                     Text(avatarUrl), Text(text)});
}

void HistoryKeeper::flush() {
    writer_->Flush();
}

Text HistoryKeeper::dateLineBefore(std::int64_t timeMs) {
    // newestMs_ 0 means no bubble is known yet, so the first one gets no date line. With newestMs_
    // at 22:00 yesterday and timeMs at 09:00 today, a date line is returned.
    const bool newDay = newestMs_ != 0 && !SameLocalDay(newestMs_, timeMs);
    newestMs_ = timeMs;
    return newDay ? DateLine(timeMs) : Text();
}

void HistoryKeeper::loadEarlier() {
    if (!moreLeft_) {
        return;
    }
    // The writer may write meanwhile: what it writes comes after the oldest bubble shown.
    const std::vector<HistoryBubble> bubbles = store_->Before(oldestShownId_, kBubblesPerStep);
    if (!bubbles.empty()) {
        oldestShownId_ = bubbles.front().id;
    }
    // Nothing more is offered when a step comes back empty or the store holds nothing below the
    // oldest row shown; the page gets this flag with the bubbles.
    moreLeft_ = !bubbles.empty() && store_->HasBefore(oldestShownId_);
    runScript(HistoryScriptLine(ForPage(bubbles), moreLeft_));
}

bool HistoryKeeper::clear() {
    // Queued bubbles are written first, so none can land in the store after it is cleared.
    flush();
    const bool cleared = store_->Clear();
    state_ = store_->State();
    // The memory is emptied too, so the next question carries no removed exchanges.
    RunHistory().Clear();
    moreLeft_ = false;
    newestMs_ = 0;
    // The page is cleared and its history line shows nothing more to load, even when the store
    // failed to clear.
    runScript(ClearBubblesScriptLine() + HistoryLineScriptLine(false));
    return cleared;
}

void HistoryKeeper::confirmAndClear() {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("清除聊天记录"),
                    QStringLiteral("清除全部聊天记录？清除后无法恢复。"), QMessageBox::NoButton,
                    view_->window());
    QPushButton* clearButton = box.addButton(QStringLiteral("清除"), QMessageBox::AcceptRole);
    // Cancel is the default, so Enter never clears.
    box.setDefaultButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
    box.setObjectName(QStringLiteral("ClearHistoryConfirmation"));
    box.exec();
    // The failure notice appears only when Clear was chosen and the store failed.
    if (box.clickedButton() == clearButton && !clear()) {
        runScript(NoticeScriptLine(Utf8ToGbk("聊天记录未能清除。")));
    }
}

bool HistoryKeeper::exportTo(const QString& path) {
    flush();
    // QSaveFile writes to a temporary file and replaces the target only on commit; without a
    // commit the target stays untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    bool written = true;
    // After the first failed or short write, nothing more is written and every call returns false.
    const auto put = [&file, &written](std::string_view bytes) {
        written = written && file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                 static_cast<qint64>(bytes.size());
        return written;
    };
    // A ".txt" path gets the text lines converted from code page 936 to UTF-8; any other path gets
    // HTML.
    if (path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
        store_->ForEach([&put](const HistoryBubble& bubble) {
            return put(GbkToUtf8(HistoryTextLine(bubble)));
        });
    } else {
        HistoryHtmlWriter html;
        put(html.Begin());
        store_->ForEach(
            [&put, &html](const HistoryBubble& bubble) { return put(html.Bubble(bubble)); });
        put(html.End());
    }
    return written && file.commit();
}

void HistoryKeeper::chooseFileAndExport() {
    const QString html = QStringLiteral("网页 (*.html)");
    const QString text = QStringLiteral("纯文本 (*.txt)");
    QString filter = html;
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                          QStringLiteral("/聊天记录.html");
    QString path = QFileDialog::getSaveFileName(view_->window(), QStringLiteral("保存聊天记录"),
                                                start, html + QStringLiteral(";;") + text, &filter);
    if (path.isEmpty()) {
        return;
    }
    // The suffix comes from the chosen filter and is added only when the path has neither: "notes"
    // with the text filter becomes "notes.txt", while "a.html" stays HTML whatever the filter.
    const QString suffix = filter == text ? QStringLiteral(".txt") : QStringLiteral(".html");
    if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) &&
        !path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)) {
        path += suffix;
    }
    if (!exportTo(path)) {
        runScript(NoticeScriptLine(Utf8ToGbk("聊天记录未能保存到 ") + ToText(path)));
    }
}

void HistoryKeeper::setKeeping(bool keep) {
    // The setting is saved first, and the bubbles already queued are then written before the store
    // changes keeping.
    WriteKeepHistory(keep);
    flush();
    store_->SetKeeping(keep);
    state_ = store_->State();
}

bool HistoryKeeper::keeping() const {
    // Answers from the settings, not from state_, which may be paused or started anew.
    return ReadKeepHistory();
}

void HistoryKeeper::showMenu() {
    // An open menu is closed before a new one opens; WA_DeleteOnClose deletes each menu once it
    // closes.
    if (menu_) {
        menu_->close();
    }
    auto* menu = new QMenu(view_->window());
    menu->setObjectName(QStringLiteral("HistoryMenu"));
    menu->setAccessibleName(QStringLiteral("聊天记录选项"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("清除聊天记录…"), this, &HistoryKeeper::confirmAndClear);
    menu->addAction(QStringLiteral("保存聊天记录…"), this, &HistoryKeeper::chooseFileAndExport);
    QAction* keepAction = menu->addAction(QStringLiteral("记录聊天"));
    keepAction->setCheckable(true);
    keepAction->setChecked(keeping());
    connect(keepAction, &QAction::toggled, this, &HistoryKeeper::setKeeping);
    menu_ = menu;
    // Below the history line, at the top of the chat view, and with the keyboard in it.
    menu->popup(view_->mapToGlobal(QPoint(view_->width() / 2, view_->fontMetrics().height() * 2)));
    // With an active action, arrow keys and Enter work at once.
    menu->setActiveAction(menu->actions().constFirst());
}

void HistoryKeeper::onPageRequest(const QString& request) {
    if (request == QLatin1StringView(kEarlierRequest)) {
        loadEarlier();
    } else if (request == QLatin1StringView(kMenuRequest)) {
        showMenu();
    }
}

void HistoryKeeper::noticeState(HistoryState state) {
    const Text notice = StateNotice(state, *store_);
    // Each state's notice is shown at most once for this keeper, however often the state returns.
    if (!notice.empty() && noticed_.insert(state).second) {
        runScript(NoticeScriptLine(notice));
    }
}

void HistoryKeeper::runScript(const Text& line) {
    // Scripts reach the page by loading a javascript: address, so the line has to be one complete
    // script.
    view_->setAddress(ToQString("javascript:" + line));
}

}  // namespace tavelo
