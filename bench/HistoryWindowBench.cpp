// The kept conversation in the chat window, with a history of 100,000 stored messages:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/tavelo_bench_history_window [part] [rounds]
//
// "start": the time from starting the process to the chat page having loaded, with 100,000
// stored messages beside an empty history, in turns (medians and their ratio); "step": one
// use of "加载历史消息", from the page's action to the 20 bubbles laid out in the page, timed
// by the page's own clock (median); "memory": the memory (PSS of the process tree) that paging
// back 5,000 bubbles adds, per bubble, once the page has been left alone for a while, after
// 1,000 and after 5,000 bubbles, beside the same bubbles shown as a live chat shows them, and
// what each bubble adds between the two. Without a part, all three. Every outside request of the
// page is refused at once, as in the start-up bench, so that fetches of avatars fill none of the
// figures.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "ChatWindowChild.h"
#include "SampleHistory.h"
#include "app/MainWindow.h"
#include "history/BubbleTime.h"
#include "history/HistoryStore.h"
#include "page/ScriptLine.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/PageProbe.h"
#include "support/ProcessMemory.h"
#include "support/WebRequestBlocker.h"
#include "toolkit/ChatView.h"
#include "toolkit/QtText.h"
#include "toolkit/WebEngineSetup.h"

namespace {

using tavelo::test::Evaluate;
using tavelo::test::WaitUntil;

constexpr int kStoredMessages = 100000;
constexpr int kSteps = 60;
constexpr int kPagedBubbles = 5000;
constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(10);

void Copy(const QString& from, const QString& to) {
    std::filesystem::copy_file(from.toStdString(), to.toStdString(),
                               std::filesystem::copy_options::overwrite_existing);
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The chat window in `directory`, its page loaded.
struct ChatWindow {
    explicit ChatWindow(const QString& directory) {
        tavelo::OverrideRunDirectory(directory.toStdString());
        tavelo::CreateAppState();
        window = new tavelo::MainWindow;
        window->show();
        WaitUntil(
            [this] {
                return Evaluate(page(), "typeof AddHistory == 'function'", kPatience)
                    .value_or(false)
                    .toBool();
            },
            kPatience);
    }
    ~ChatWindow() { delete window; }
    QWebEnginePage& page() { return *window->chatView()->page(); }

    // One use of "加载历史消息" as the page makes it; the page's milliseconds from the action
    // to the new bubbles laid out.
    double Step() {
        Evaluate(page(), R"(
            window.stepMs = null;
            (function () {
                var start = performance.now();
                var watch = new MutationObserver(function () {
                    watch.disconnect();
                    document.getElementById('show').scrollHeight;  // lays them out
                    stepMs = performance.now() - start;
                });
                watch.observe(document.getElementById('hists'), {childList: true, subtree: true});
                AskProgram('history-earlier');
            })(); 1)",
                 kPatience);
        double ms = -1;
        WaitUntil(
            [&] {
                const QVariant value = Evaluate(page(), "stepMs", kPatience).value_or(QVariant());
                if (value.isNull()) {
                    return false;
                }
                ms = value.toDouble();
                return true;
            },
            kPatience);
        return ms;
    }

    tavelo::MainWindow* window;
};

// Lets the page draw and stay alone long enough for the engine's clean-up when idle.
tavelo::test::TreePss SettledPss(QWebEnginePage& page) {
    WaitUntil([] { return false; }, std::chrono::seconds(20));
    Evaluate(page, "document.getElementById('show').scrollHeight", kPatience);
    return tavelo::test::TreePssOf(getpid());
}

// Where the memory part reads the growth: after this many bubbles, and at the end.
constexpr int kMemoryCheckpoints[] = {1000, kPagedBubbles};

// The newest kPagedBubbles bubbles of the history at `path`, oldest first.
std::vector<tavelo::HistoryBubble> NewestBubbles(const QString& path) {
    const tavelo::HistoryStore store(path.toStdString());
    std::vector<tavelo::HistoryBubble> bubbles;
    std::int64_t before = 0;
    while (bubbles.size() < static_cast<std::size_t>(kPagedBubbles)) {
        std::vector<tavelo::HistoryBubble> step = store.Before(before, 20);
        if (step.empty()) {
            break;
        }
        before = step.front().id;
        bubbles.insert(bubbles.end(), step.rbegin(), step.rend());
    }
    std::reverse(bubbles.begin(), bubbles.end());
    return bubbles;
}

// The child of the memory part: shows the newest kPagedBubbles bubbles of the history in
// `history`, paged back with "加载历史消息" ("paged"), or as the same bubbles of a live chat
// would come, 20 at a time below the others, in a window with no history ("live"); prints
// the growth of the process tree's memory at each checkpoint, as "<bubbles> <kB not backed by
// files> <kB in all>".
int RunMemoryChild(int argc, char** argv, const QString& way, const QString& history) {
    tavelo::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    tavelo::test::WebRequestBlocker blocker;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&blocker);
    QTemporaryDir dir;
    const bool paged = way == "paged";
    if (paged) {
        Copy(history, QDir(dir.path()).filePath("history.db"));
    }
    const std::vector<tavelo::HistoryBubble> live =
        paged ? std::vector<tavelo::HistoryBubble>() : NewestBubbles(history);
    ChatWindow chat(dir.path());
    const tavelo::test::TreePss base = SettledPss(chat.page());
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    int shown = 0;
    for (const int checkpoint : kMemoryCheckpoints) {
        while (shown < checkpoint) {
            if (paged) {
                chat.Step();
                shown += 20;
                continue;
            }
            tavelo::Text lines;
            for (int i = 0; i < 20 && shown < checkpoint; ++i, ++shown) {
                const tavelo::HistoryBubble& bubble = live.at(static_cast<std::size_t>(shown));
                lines += tavelo::BubbleScriptLine(
                    bubble.side == tavelo::BubbleSide::kUser ? "default" : bubble.nickname,
                    bubble.text, bubble.avatarUrl, tavelo::BubbleTimeTip(bubble.timeMs, now));
            }
            Evaluate(chat.page(), tavelo::ToQString(lines) + "goBottom(); 1", kPatience);
            Evaluate(chat.page(), "document.getElementById('show').scrollHeight", kPatience);
        }
        const tavelo::test::TreePss pss = SettledPss(chat.page());
        std::printf("%d %ld %ld\n", shown, pss.anonymousKb - base.anonymousKb,
                    pss.totalKb - base.totalKb);
        std::fflush(stdout);
    }
    return 0;
}

// Each "<bubbles> <kB not backed by files> <kB in all>" line of a memory child.
std::vector<std::array<long, 3>> MemoryOfChild(const QString& self, const QString& way,
                                               const QString& history) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(self, {"--child", way, history});
    child.waitForFinished(-1);
    std::vector<std::array<long, 3>> rows;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 3) {
            rows.push_back({fields[0].toLong(), fields[1].toLong(), fields[2].toLong()});
        }
    }
    return rows;
}

// The child of the start part, once the page has loaded: reports "loaded" and ends.
void ReportLoadedAndEnd() {
    std::printf("loaded\n");
    std::fflush(stdout);
    std::_Exit(0);
}

double TimeStart(const QString& self, const QString& directory) {
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(self, {"--child", "chat", directory});
    QByteArray output;
    while (!output.contains("loaded\n")) {
        if (!child.waitForReadyRead(60000)) {
            return -1;
        }
        output += child.readAllStandardOutput();
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(60000);
    return ms;
}

void MeasureStart(const QString& self, const QString& filled, int rounds) {
    std::vector<double> fullMs;
    std::vector<double> emptyMs;
    for (int round = 0; round < rounds; ++round) {
        QTemporaryDir full;
        QTemporaryDir empty;
        Copy(filled, QDir(full.path()).filePath("history.db"));
        const double withHistory = TimeStart(self, full.path());
        const double without = TimeStart(self, empty.path());
        std::printf("round %d: %d stored messages %.0f ms, empty history %.0f ms\n", round + 1,
                    kStoredMessages, withHistory, without);
        std::fflush(stdout);
        fullMs.push_back(withHistory);
        emptyMs.push_back(without);
        for (QTemporaryDir* dir : {&full, &empty}) {
            std::filesystem::permissions(QDir(dir->path()).filePath("ct7.html").toStdString(),
                                         std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        }
    }
    std::printf(
        "start to page loaded, medians of %d rounds: %d stored messages %.0f ms, empty history"
        " %.0f ms, ratio %.3f (target at most 1.05)\n\n",
        rounds, kStoredMessages, Median(fullMs), Median(emptyMs), Median(fullMs) / Median(emptyMs));
}

void MeasureStep(const QString& filled) {
    QTemporaryDir dir;
    Copy(filled, QDir(dir.path()).filePath("history.db"));
    ChatWindow chat(dir.path());
    std::vector<double> ms;
    for (int i = 0; i < kSteps; ++i) {
        ms.push_back(chat.Step());
    }
    std::printf(
        "one use of \"加载历史消息\" at %d stored messages, action to 20 bubbles laid out:"
        " median %.2f ms, slowest %.2f ms over %d steps (target median at most 50 ms)\n\n",
        kStoredMessages, Median(ms), *std::max_element(ms.begin(), ms.end()), kSteps);
}

void MeasureMemory(const QString& self, const QString& filled) {
    const auto paged = MemoryOfChild(self, "paged", filled);
    const auto live = MemoryOfChild(self, "live", filled);
    if (paged.size() != std::size(kMemoryCheckpoints) || live.size() != paged.size()) {
        std::printf("the memory part's windows did not finish\n");
        return;
    }
    std::printf(
        "memory the bubbles add, per bubble, once the page has been left alone (PSS of the"
        " process tree not backed by files; in all in brackets):\n%-10s %22s %22s\n",
        "bubbles", "paged back", "same bubbles live");
    const auto perBubble = [](const std::array<long, 3>& row) {
        return QString("%1 (%2)")
            .arg(static_cast<double>(row[1]) * 1024 / static_cast<double>(row[0]), 0, 'f', 0)
            .arg(static_cast<double>(row[2]) * 1024 / static_cast<double>(row[0]), 0, 'f', 0);
    };
    for (std::size_t i = 0; i < paged.size(); ++i) {
        std::printf("%-10ld %22s %22s\n", paged[i][0], qPrintable(perBubble(paged[i])),
                    qPrintable(perBubble(live[i])));
    }
    // Past the first bubbles, whose cost is mostly the engine's own start (its heaps growing
    // to their working size), each bubble adds about the same.
    const auto marginal = [](const std::vector<std::array<long, 3>>& rows) {
        return static_cast<double>(rows.back()[1] - rows.front()[1]) * 1024 /
               static_cast<double>(rows.back()[0] - rows.front()[0]);
    };
    std::printf(
        "from %ld to %ld bubbles, each one more: paged back %.0f bytes, live %.0f bytes"
        " (not backed by files; the long chat's figure is about 3.5 KB)\n",
        paged.front()[0], paged.back()[0], marginal(paged), marginal(live));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--child") {
        if (std::string(argv[2]) == "chat") {
            return tavelo::bench::RunChatWindowChild(argc, argv, argv[3], ReportLoadedAndEnd);
        }
        return RunMemoryChild(argc, argv, argv[2], argv[3]);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    tavelo::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    tavelo::test::WebRequestBlocker blocker;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&blocker);
    const QString part = argc > 1 ? QString(argv[1]) : QString();
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    QTemporaryDir store;
    const QString filled = QDir(store.path()).filePath("history.db");
    QElapsedTimer clock;
    clock.start();
    if (!tavelo::FillHistory(filled.toStdString(), kStoredMessages,
                             QDateTime::currentMSecsSinceEpoch())) {
        std::fprintf(stderr, "the history could not be filled\n");
        return 1;
    }
    std::printf("%d messages stored in %.1f s, file of %.1f MB\n\n", kStoredMessages,
                static_cast<double>(clock.elapsed()) / 1000,
                static_cast<double>(std::filesystem::file_size(filled.toStdString())) / 1e6);
    std::fflush(stdout);

    if (part.isEmpty() || part == "start") {
        MeasureStart(QCoreApplication::applicationFilePath(), filled, rounds);
    }
    if (part.isEmpty() || part == "step") {
        MeasureStep(filled);
    }
    if (part.isEmpty() || part == "memory") {
        MeasureMemory(QCoreApplication::applicationFilePath(), filled);
    }
    return 0;
}
