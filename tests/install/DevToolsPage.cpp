/*
 * Reads a page shown by another process through the remote debugging port of its Qt WebEngine,
 * speaking Chromium's DevTools protocol. Connect keeps asking the port over HTTP for its target
 * list, through FindPage, until a target of type "page" appears; it then records that page's
 * address and opens the WebSocket the list names for it. Evaluate sends one Runtime.evaluate call
 * with a fresh id and waits for the answer with that id. The socket's message handler files every
 * answer by its id in replies_, which is where Evaluate finds it.
 */
#include "DevToolsPage.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

#include "support/PageProbe.h"

namespace tavelo::test {

using namespace std::chrono_literals;

DevToolsPage::DevToolsPage(int port) : port_(port) {
    // The port is local: no proxy from the environment may stand in between.
    network_.setProxy(QNetworkProxy::NoProxy);
    // The WebSocket to the page is also local, so it gets no proxy either.
    socket_.setProxy(QNetworkProxy::NoProxy);
    // Only messages that carry an id are answers to calls; protocol events have no id and are
    // dropped. A second answer with the same id would overwrite the first.
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString& text) {
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        if (message.contains("id")) {
            replies_[message.value("id").toInt()] = message;
        }
    });
}

std::optional<QJsonObject> DevToolsPage::FindPage() {
    const QUrl list(QString("http://127.0.0.1:%1/json/list").arg(port_));
    // The reply is owned here and deleted on every return, including when the wait times out.
    std::unique_ptr<QNetworkReply> reply(network_.get(QNetworkRequest(list)));
    // Before the port is open the request fails with a connection error, and FindPage returns
    // nothing; Connect then simply asks again.
    if (!WaitUntil([&] { return reply->isFinished(); }, 10s) ||
        reply->error() != QNetworkReply::NoError) {
        return std::nullopt;
    }
    for (const QJsonValue& target : QJsonDocument::fromJson(reply->readAll()).array()) {
        if (target.toObject().value("type").toString() == "page") {
            return target.toObject();
        }
    }
    return std::nullopt;
}

bool DevToolsPage::Connect(std::chrono::milliseconds timeout) {
    // A single deadline covers both waits, so the whole of Connect stays within `timeout`.
    QDeadlineTimer deadline(timeout);
    std::optional<QJsonObject> page;
    // The port opens a while after the program has started.
    if (!WaitUntil([&] { return (page = FindPage()).has_value(); }, timeout)) {
        return false;
    }
    url_ = page->value("url").toString();
    socket_.open(QUrl(page->value("webSocketDebuggerUrl").toString()));
    // The socket gets whatever time the search for the page left, but at least 1 ms: with 90 s in
    // all and a page found after 89.5 s, it has 500 ms to connect.
    return WaitUntil([&] { return socket_.state() == QAbstractSocket::ConnectedState; },
                     std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
}

std::optional<QJsonValue> DevToolsPage::Evaluate(const QString& expression,
                                                 std::chrono::milliseconds timeout) {
    // Ids rise with each call, so every call's answer has its own place in replies_.
    const int id = nextId_++;
    const QJsonObject call{
        {"id", id},
        {"method", "Runtime.evaluate"},
        {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}};
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)));
    if (!WaitUntil([&] { return replies_.count(id) != 0; }, timeout)) {
        return std::nullopt;
    }
    const QJsonObject reply = replies_[id];
    // Removing the answer once it is read keeps the map to answers not yet collected.
    replies_.erase(id);
    const QJsonObject result = reply.value("result").toObject();
    // An answer with an error instead of a result has no "result", so `result` is empty; a script
    // that threw brings exceptionDetails.
    if (result.isEmpty() || result.contains("exceptionDetails")) {
        return std::nullopt;
    }
    // The value sits at result.result.value; a script that yields undefined has no "value", and an
    // undefined QJsonValue comes back.
    return result.value("result").toObject().value("value");
}

}  // namespace tavelo::test
