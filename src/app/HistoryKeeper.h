// The chat window's kept conversation: keeps every bubble shown (a thread of its own writes),
// brings earlier bubbles into the page on "加载历史消息", gives the language model the last
// exchanges at start, and offers clearing, export and keeping on or off in a small menu.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

#include <QMenu>
#include <QObject>
#include <QPointer>

#include "history/HistoryBubble.h"
#include "history/HistoryStore.h"
#include "text/Text.h"

namespace tavelo {

class ChatView;
class HistoryWriter;

class HistoryKeeper : public QObject {
    Q_OBJECT

public:
    // Bubbles put above the oldest one shown by each use of "加载历史消息".
    static constexpr int kBubblesPerStep = 20;
    // Exchanges given to the language model from the kept history at start.
    static constexpr int kRememberedExchanges = 10;

    // Opens the history file at `path` and reads no more than start needs: whether there is
    // history (then "加载历史消息" becomes an action) and, with keeping on (the setting in
    // chat.ini), the last exchanges, which replace this run's memory of the model. A file that
    // cannot be kept gives one notice in the page; the chat goes on either way.
    HistoryKeeper(ChatView* view, Text path, QObject* parent = nullptr);
    // Writes what is still queued.
    ~HistoryKeeper() override;

    // Queues one bubble as the page shows it, said at `timeMs`; nothing while keeping is off.
    // The user's bubbles are kept under the name "我".
    void keep(BubbleSide side, std::string_view nickname, std::string_view avatarUrl,
              std::string_view text, std::int64_t timeMs);

    // The date line to show above a bubble of this run said at `timeMs`: its date when the
    // bubble before it (before the first, the newest kept one) was said on another day; empty
    // otherwise, and when there is no bubble before it.
    Text dateLineBefore(std::int64_t timeMs);

    // Puts the previous kBubblesPerStep bubbles above the oldest one shown.
    void loadEarlier();
    // Deletes the whole history from the file and from the model's memory, and takes the
    // bubbles off the page. False when the file could not be cleared.
    bool clear();
    // Asks first, then clears.
    void confirmAndClear();
    // Writes the whole history to `path`: plain text (UTF-8) when the name ends in ".txt", one
    // HTML page otherwise. False when the file could not be written.
    bool exportTo(const QString& path);
    // Asks for a file through the desktop's file dialog, then exports.
    void chooseFileAndExport();
    // Keeping on or off, kept in chat.ini.
    void setKeeping(bool keep);
    bool keeping() const;

    // Opens the menu of the kept history below the history line; the menu, while open.
    void showMenu();
    QMenu* menu() const { return menu_; }

    const HistoryStore& store() const { return *store_; }
    // Waits until every queued bubble is written.
    void flush();

private:
    void onPageRequest(const QString& request);
    // Shows one notice for a state that keeps nothing, at most once for each state.
    void noticeState(HistoryState state);
    void runScript(const Text& line);

    ChatView* view_;
    std::shared_ptr<HistoryStore> store_;
    std::unique_ptr<HistoryWriter> writer_;
    // The store's state as this thread may read it while the writer writes: set here while
    // the writer is idle, and by the writer's reports.
    std::atomic<HistoryState> state_{HistoryState::kReady};
    // The id of the oldest bubble in the page from the history; the next step loads the ones
    // before it. Bubbles kept during this run come after it.
    std::int64_t oldestShownId_ = 0;
    bool moreLeft_ = false;
    // When the newest bubble, kept or of this run, was said; 0 while there is none.
    std::int64_t newestMs_ = 0;
    std::set<HistoryState> noticed_;
    QPointer<QMenu> menu_;
};

}  // namespace tavelo
