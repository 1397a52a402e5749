// What one more bubble costs in the chat page after 100, 1,000 and 10,000 bubbles, timed
// inside the page shown by the real chat view: the script line (AddMsg and goBottom) and the
// layout and scroll that it forces. Run on a display (xvfb-run on a machine without one).
//
// For comparison it measures the page with all bubbles in one flat list instead of groups,
// and with the list rewritten as HTML for every bubble (up to 1,000 bubbles: it is slow).
//
// Then the memory a long chat takes: the growth of the proportional set size of the whole
// process tree (this process and the browser engine's helpers) per 1,000 bubbles after
// 1,000, 5,000 and 10,000 bubbles, beside the cost of one more bubble there. The shared pages
// of the engine's libraries count in part, by how many processes on the machine map them, so
// the whole figure moves with what else runs; the part not backed by files (the heaps and
// shared memory of the processes, where bubbles live) does not, and is given beside it.
// The same long chat is then measured paged back from the kept history, 20 bubbles at a time
// above the others, as "加载历史消息" brings them.
#include <unistd.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "page/ChatPage.h"
#include "support/PageProbe.h"
#include "support/ProcessMemory.h"
#include "support/WebRequestBlocker.h"
#include "toolkit/ChatView.h"
#include "toolkit/WebEngineSetup.h"

namespace {

using tavelo::ChatView;

constexpr int kSamples = 60;

using tavelo::test::WebRequestBlocker;

using tavelo::test::Evaluate;
using tavelo::test::WaitUntil;

// Filling a page with thousands of bubbles takes a while on a busy machine.
constexpr std::chrono::milliseconds kPatience = std::chrono::minutes(10);

// Lets the page draw two frames, as it would between two bubbles of a conversation.
void WaitForFrames(QWebEnginePage& page) {
    Evaluate(page,
             "window.framed = false; requestAnimationFrame(function () {"
             " requestAnimationFrame(function () { framed = true; }); }); 1",
             kPatience);
    WaitUntil([&] { return Evaluate(page, "framed", kPatience).value_or(true).toBool(); },
              kPatience);
}

// A way of adding bubbles: script run before the page is filled, and after.
struct Variant {
    const char* name;
    const char* beforeFill;
    const char* afterFill;
    int maxCount;
};

const Variant kVariants[] = {
    {"chat page", "1", "1", 10000},
    // Every bubble straight into the list, without the groups.
    {"one flat list",
     "AddMsg = function (user, content, IMG) {"
     " document.getElementById('msgs').appendChild(CreadMsg(user, content, IMG)); }; 1",
     "1", 10000},
    // The whole list rewritten as HTML for every bubble; filled the quick way first.
    {"list rewritten as HTML", "1",
     "AddMsg = function (user, content, IMG) {"
     " var list = document.getElementById('msgs');"
     " var holder = document.createElement('div');"
     " holder.appendChild(CreadMsg(user, content, IMG));"
     " list.innerHTML = list.innerHTML + holder.innerHTML; }; 1",
     1000},
};

// A bubble of the conversation: both sides, one to three lines.
QString Bubble(int i) {
    const bool own = i % 2 == 0;
    QString text = QString("message %1 with a few words in it").arg(i);
    for (int line = 0; line < i % 3; ++line) {
        text += "<br>and one more line of text";
    }
    return QString("AddMsg('%1', '%2', 'http://127.0.0.1:9/%3.png')")
        .arg(own ? "default" : "bot", text, own ? "me" : "bot");
}

// Shows the chat page in `view` and waits until its script is there.
void OpenChat(ChatView& view, const QString& pagePath) {
    view.resize(568, 300);
    view.show();
    view.setAddress(pagePath);
    WaitUntil(
        [&] {
            return Evaluate(*view.page(), "typeof AddMsg == 'function'", kPatience)
                .value_or(false)
                .toBool();
        },
        kPatience);
}

// Adds bubbles `from` to `to` (not included), made by `bubble`, in batches, letting the page
// draw between batches.
void Fill(ChatView& view, int from, int to, QString (*bubble)(int)) {
    constexpr int kBatch = 50;
    for (int done = from; done < to;) {
        QString batch;
        for (int i = 0; i < kBatch && done < to; ++i, ++done) {
            batch += bubble(done) + ";";
        }
        Evaluate(*view.page(), batch + "goBottom(); 1", kPatience);
        WaitForFrames(*view.page());
    }
}

// Milliseconds that each of kSamples more bubbles, numbered from `next` on, took.
std::vector<double> TimeMoreBubbles(ChatView& view, int next, QString (*bubble)(int)) {
    Evaluate(*view.page(), "window.costs = []; 1", kPatience);
    for (int i = 0; i < kSamples; ++i) {
        // The line as the program sends it, with the timing around it.
        view.setAddress("javascript:var t0 = performance.now();" + bubble(next + i) +
                        ";;goBottom();"
                        "document.getElementById('show').scrollTop;"
                        "document.getElementById('msgs').lastElementChild.offsetHeight;"
                        "costs.push(performance.now() - t0);");
        WaitForFrames(*view.page());
    }
    std::vector<double> costs;
    for (const QVariant& cost :
         Evaluate(*view.page(), "costs", kPatience).value_or(QVariant()).toList()) {
        costs.push_back(cost.toDouble());
    }
    return costs;
}

// Milliseconds that each of kSamples more bubbles took, after `count` bubbles.
std::vector<double> Measure(const QString& pagePath, const Variant& variant, int count) {
    ChatView view;
    OpenChat(view, pagePath);
    Evaluate(*view.page(), variant.beforeFill, kPatience);
    Fill(view, 0, count, Bubble);
    Evaluate(*view.page(), variant.afterFill, kPatience);
    WaitForFrames(*view.page());
    return TimeMoreBubbles(view, count, Bubble);
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A bubble of a long chat as the page's arguments for it: a short message of Chinese and
// Latin text (about 100 bytes), an avatar and a time tip ("今天 HH:MM:SS", a time of its
// own), both sides in turn.
QString ChatBubbleArguments(int i) {
    const bool own = i % 2 == 0;
    return QString::fromUtf8(
               "'%1', \"\u7B2C%2\u6761\u6D88\u606F\uFF1A\u4ECA\u5929\u5929\u6C14"
               "\u4E0D\u9519\uFF0C\u6211\u4EEC\u53BB\u516C\u56ED\u6563\u6B65\u5427\u3002"
               " Let us meet at the park at %3 o'clock, \u597D\u5417\uFF1F\", "
               "'http://127.0.0.1:9/%4.png', '%5'")
        .arg(own ? "default" : "bot")
        .arg(i)
        .arg(i % 12 + 1)
        .arg(own ? "me" : "bot")
        .arg(QString::fromUtf8("今天 17:%1:%2")
                 .arg(i / 60 % 60, 2, 10, QChar('0'))
                 .arg(i % 60, 2, 10, QChar('0')));
}

QString ChatBubble(int i) {
    return "AddMsg(" + ChatBubbleArguments(i) + ")";
}

// The same bubble as a row of the kept history, as "加载历史消息" puts it above the others:
// [name, message, avatar, time tip, date line].
QString KeptRow(int i) {
    return "[" + ChatBubbleArguments(i) + ", '']";
}

// Puts bubbles `from` to `to` (not included) above the others, 20 at a time as the kept
// history is paged back, letting the page draw between steps.
void FillPaged(ChatView& view, int from, int to) {
    constexpr int kStep = 20;
    for (int done = from; done < to;) {
        QStringList rows;
        for (int i = 0; i < kStep && done < to; ++i, ++done) {
            rows << KeptRow(done);
        }
        Evaluate(*view.page(), "AddHistory([" + rows.join(',') + "], true); 1", kPatience);
        WaitForFrames(*view.page());
    }
}

// The tree's memory once the page has drawn and been left alone for a while, as it is between
// the messages of a real chat: long enough for the browser engine's own clean-up when idle
// (its garbage collection) to run, which a page filled in one go would otherwise never wait
// for.
tavelo::test::TreePss SettledPss(ChatView& view) {
    WaitForFrames(*view.page());
    WaitUntil([] { return false; }, std::chrono::seconds(20));
    WaitForFrames(*view.page());
    return tavelo::test::TreePssOf(getpid());
}

// Fills one chat to 10,000 bubbles and prints its memory growth and the cost of one more
// bubble at 1,000, 5,000 and 10,000; with `paged`, the bubbles come as the kept history does,
// paged back above the others.
void MeasureMemory(const QString& pagePath, bool paged) {
    ChatView view;
    OpenChat(view, pagePath);
    const tavelo::test::TreePss base = SettledPss(view);
    std::printf(
        "\nMemory of a long chat%s: PSS of the process tree, %ld kB with no bubble, of it"
        " %ld kB not backed by files\n",
        paged ? ", paged back from the kept history" : "", base.totalKb, base.anonymousKb);
    std::printf("%-10s %28s %28s %22s\n", "bubbles", "PSS growth per 1,000 (MB)",
                "not file-backed, per 1,000", "one more bubble (ms)");
    int count = 0;
    double bytesPerBubble = 0;
    double allBytesPerBubble = 0;
    for (const int checkpoint : {1000, 5000, 10000}) {
        if (paged) {
            FillPaged(view, count, checkpoint);
        } else {
            Fill(view, count, checkpoint, ChatBubble);
        }
        // Bubbles timed after earlier checkpoints count as bubbles of the chat.
        count = std::max(count, checkpoint);
        const tavelo::test::TreePss pss = SettledPss(view);
        allBytesPerBubble = (pss.totalKb - base.totalKb) * 1024.0 / count;
        bytesPerBubble = (pss.anonymousKb - base.anonymousKb) * 1024.0 / count;
        const double cost = Median(TimeMoreBubbles(view, count, ChatBubble));
        count += kSamples;
        std::printf("%-10d %28.1f %28.1f %22.3f\n", checkpoint, allBytesPerBubble / 1000,
                    bytesPerBubble / 1000, cost);
        std::fflush(stdout);
    }
    std::printf(
        "whole PSS per bubble at 10,000: %.0f bytes (moves with the other programs"
        " that share the engine's libraries)\n",
        allBytesPerBubble);
    std::printf("bytes per bubble at 10,000: %.0f (target at most 4096)\n", bytesPerBubble);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    tavelo::PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    WebRequestBlocker blocker;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&blocker);

    QTemporaryDir dir;
    const QString pagePath = dir.filePath("ct7.html");
    std::ofstream(pagePath.toStdString(), std::ios::binary) << tavelo::ChatPageBytes();

    // "time" or "memory" as the first argument measures only the chat page's cost of one more
    // bubble, or only the memory of a long chat, and "paged" the memory of the same chat paged
    // back from the kept history; a page file after it is measured in place of the program's
    // own page (to compare another version of the page).
    const QString part = argc > 1 ? QString(argv[1]) : QString();
    const QString page = argc > 2 ? QString(argv[2]) : pagePath;
    if (part != "memory" && part != "paged") {
        std::printf("One more bubble (AddMsg + goBottom + layout), median of %d, in ms\n",
                    kSamples);
        std::printf("%-24s %10s %10s %10s\n", "page", "100", "1,000", "10,000");
        for (const Variant& variant : kVariants) {
            if (part == "time" && &variant != &kVariants[0]) {
                break;
            }
            std::vector<double> medians;
            for (int count : {100, 1000, 10000}) {
                if (count > variant.maxCount) {
                    break;
                }
                medians.push_back(Median(Measure(page, variant, count)));
            }
            std::printf("%-24s", variant.name);
            for (double median : medians) {
                std::printf(" %10.3f", median);
            }
            if (medians.size() == 3) {
                std::printf("   10,000 / 100 = %.2f", medians[2] / medians[0]);
            } else if (medians.size() == 2) {
                std::printf(" %10s   1,000 / 100 = %.2f", "-", medians[1] / medians[0]);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        std::printf("Target: the chat page's cost at 10,000 at most 1.5 times its cost at 100.\n");
        std::fflush(stdout);
    }
    if (part != "time" && part != "paged") {
        MeasureMemory(page, false);
    }
    if (part.isEmpty() || part == "paged") {
        MeasureMemory(page, true);
    }
    return 0;
}
