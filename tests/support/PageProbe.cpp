#include "support/PageProbe.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>
#include <utility>

namespace tavelo::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

std::optional<QVariant> Evaluate(QWebEnginePage& page, const QString& script,
                                 std::chrono::milliseconds timeout) {
    // The callback may come after a timeout, so it writes into shared state, not the stack.
    auto result = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!WaitUntil([&] { return result->has_value(); }, timeout)) {
        return std::nullopt;
    }
    return **result;
}

bool WaitForScript(QWebEnginePage& page, const QString& condition,
                   std::chrono::milliseconds timeout) {
    QDeadlineTimer deadline(timeout);
    return WaitUntil(
        [&] {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline.remainingTimeAsDuration());
            auto value = Evaluate(page, condition, left);
            return value && value->toBool();
        },
        timeout);
}

namespace {

// Where the user would point at the first element that matches `selector` (its middle, once
// scrolled into view), and how many `event`s the page has seen so far, anywhere in it or, with
// `onElement`, on the element and what it holds; counted by a listener that runs before the
// page's own. Nothing when there is no such element.
std::optional<std::pair<QPoint, int>> Locate(QWebEngineView& view, const QString& selector,
                                             const QString& event, bool onElement) {
    const QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact));
    const QString locate = QStringLiteral(R"(
        (function () {
            var counts = window.tavelo_probeCounts = window.tavelo_probeCounts || {};
            if (counts['%2'] === undefined) {
                counts['%2'] = 0;
                document.addEventListener('%2', function (event) {
                    var on = window.tavelo_probeElement;
                    if (!%3 || (on && on.contains(event.target))) counts['%2']++;
                }, true);
            }
            var element = window.tavelo_probeElement = document.querySelector(%1[0]);
            if (!element) return null;
            // An element that is not rendered (in a folded group) scrolls the nearest one
            // that is into view.
            var shown = element;
            while (shown.parentElement && !shown.getClientRects().length) {
                shown = shown.parentElement;
            }
            shown.scrollIntoView({block: 'nearest'});
            var box = element.getBoundingClientRect();
            return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2),
                    counts['%2']];
        })())")
                               .arg(quoted, event, onElement ? "true" : "false");
    const auto place = Evaluate(*view.page(), locate);
    if (!place || place->toList().size() != 3 || !view.focusProxy()) {
        return std::nullopt;
    }
    const QVariantList xyn = place->toList();
    return std::pair(QPoint(xyn[0].toInt(), xyn[1].toInt()), xyn[2].toInt());
}

// Whether the page has seen more than `count` `event`s since Locate counted them.
bool WaitForMoreEvents(QWebEngineView& view, const QString& event, int count) {
    using namespace std::chrono_literals;
    return WaitForScript(
        *view.page(), QStringLiteral("window.tavelo_probeCounts['%1'] > %2").arg(event).arg(count),
        5s);
}

}  // namespace

bool ClickElement(QWebEngineView& view, const QString& selector, Qt::MouseButton button) {
    const QString press = QStringLiteral("mousedown");
    for (int attempt = 0; attempt < 6; ++attempt) {
        const auto place = Locate(view, selector, press, false);
        if (!place) {
            return false;
        }
        // The page is shown by the view's focus proxy, which takes the mouse events.
        QTest::mouseClick(view.focusProxy(), button, {}, place->first);
        if (WaitForMoreEvents(view, press, place->second)) {
            return true;
        }
    }
    return false;
}

bool HoverElement(QWebEngineView& view, const QString& selector) {
    const QString over = QStringLiteral("mouseover");
    for (int attempt = 0; attempt < 6; ++attempt) {
        const auto place = Locate(view, selector, over, true);
        if (!place) {
            return false;
        }
        // From the view's corner, so that the pointer comes over the element anew.
        QTest::mouseMove(view.focusProxy(), QPoint(0, 0));
        QTest::mouseMove(view.focusProxy(), place->first);
        if (WaitForMoreEvents(view, over, place->second)) {
            return true;
        }
    }
    return false;
}

}  // namespace tavelo::test
