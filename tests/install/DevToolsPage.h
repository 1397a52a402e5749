// The chat page of a program running in another process, read through Qt WebEngine's
// remote debugging port (QTWEBENGINE_REMOTE_DEBUGGING, Chromium's DevTools protocol): the
// page list over HTTP, then script evaluation over the page's WebSocket.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>
#include <QWebSocket>
#include <chrono>
#include <map>
#include <optional>

namespace tavelo::test {

class DevToolsPage {
public:
    // The debugging port of the program, on 127.0.0.1.
    explicit DevToolsPage(int port);

    // Waits until the program shows a page and a debugging connection to it is open; false
    // when the time is up first.
    bool Connect(std::chrono::milliseconds timeout);

    // The address of the page as the program loaded it (known after Connect).
    const QString& url() const { return url_; }

    // Evaluates `expression` in the page's main world and returns its value (strings,
    // numbers, booleans and JSON-like objects come back whole); nothing when the script
    // threw or no answer came in time.
    std::optional<QJsonValue> Evaluate(
        const QString& expression, std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    // The first target of type "page" in the port's list, if the port answers.
    std::optional<QJsonObject> FindPage();

    int port_;
    QNetworkAccessManager network_;
    QWebSocket socket_;
    int nextId_ = 1;
    std::map<int, QJsonObject> replies_;
    QString url_;
};

}  // namespace tavelo::test
