// The whole program under many sends typed in quick succession, against an answer service
// that answers each after a random delay of its own: every question gets exactly one answer
// bubble, and the program still ends cleanly. Each send typed during an earlier one's pauses
// runs whole inside it, so the answers come back in another order than the questions went
// out (the last question's first).
//
// The program runs as its own process on a display of its own; the test reads its page
// through Chromium's remote debugging port.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QWebSocket>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "support/HttpsTestServer.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

using namespace std::chrono_literals;

constexpr int kSends = 50;

// A port that nothing listens on just now.
int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The page of another process, reached through its remote debugging port.
class RemotePage {
public:
    explicit RemotePage(int port) : port_(port) {}

    // Connects to the first page whose address ends in `suffix`; false when there is none yet.
    bool Connect(const QString& suffix) {
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(network.get(
            QNetworkRequest(QUrl(QString("http://127.0.0.1:%1/json/list").arg(port_)))));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        for (const QJsonValue target : QJsonDocument::fromJson(reply->readAll()).array()) {
            const QJsonObject object = target.toObject();
            if (object["type"].toString() == "page" && object["url"].toString().endsWith(suffix)) {
                socket_.open(QUrl(object["webSocketDebuggerUrl"].toString()));
                return test::WaitUntil(
                    [&] { return socket_.state() == QAbstractSocket::ConnectedState; }, 30s);
            }
        }
        return false;
    }

    // The value of a script expression in the page; nothing when no answer came.
    std::optional<QJsonValue> Evaluate(const QString& expression) {
        const int id = ++lastId_;
        std::optional<QJsonValue> result;
        const auto connection = QObject::connect(
            &socket_, &QWebSocket::textMessageReceived, [&](const QString& message) {
                const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
                if (object["id"].toInt() == id) {
                    result = object["result"].toObject()["result"].toObject()["value"];
                }
            });
        const QJsonObject call{
            {"id", id},
            {"method", "Runtime.evaluate"},
            {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}};
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(call).toJson()));
        test::WaitUntil([&] { return result.has_value(); }, 30s);
        QObject::disconnect(connection);
        return result;
    }

private:
    int port_;
    int lastId_ = 0;
    QWebSocket socket_;
};

// The answer service: the answer to "qN" is "aN", sent after a delay drawn for that question.
class DelayedAnswers {
public:
    DelayedAnswers() {
        std::mt19937 random(20261212);  // fixed, so every run draws the same delays
        std::uniform_int_distribution<int> delayMs(0, 400);
        for (int n = 1; n <= kSends; ++n) {
            delays_["q" + std::to_string(n)] = std::chrono::milliseconds(delayMs(random));
        }
        server_.SetHandler([this](const test::RecordedRequest& request) {
            const std::string question = test::LookupQuestion(request);
            {
                std::lock_guard lock(mutex_);
                asked_.push_back(question);
            }
            const auto delay = delays_.find(question);
            std::this_thread::sleep_for(delay != delays_.end() ? delay->second : 0ms);
            return test::TestReply{
                .headers = {{"Content-Type", "application/json; charset=utf-8"}},
                .body = R"({"data":[{"value":{"answer":"a)" + question.substr(1) + R"("}}]})"};
        });
    }

    std::string Url() const { return server_.Url(); }
    std::vector<std::string> Asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    std::map<std::string, std::chrono::milliseconds> delays_;  // read-only once serving
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;  // in the order the questions arrived
    test::HttpsTestServer server_;    // last: it serves as soon as it exists
};

TEST(ManySends, EveryQuestionGetsOneAnswerAndTheProgramEndsCleanly) {
    test::TempDir dir;
    const std::filesystem::path program = dir / "tavelo";
    const std::filesystem::path ready = dir / "ready";
    // A copy, so that the program's run directory is the temporary one.
    std::filesystem::copy_file(TAVELO_PROGRAM, program);
    DelayedAnswers service;
    const int debugPort = FreePort();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TAVELO_ANSWER_URL", QString::fromStdString(service.Url()));
    environment.insert("QTWEBENGINE_REMOTE_DEBUGGING", QString("127.0.0.1:%1").arg(debugPort));
    QProcess driver;
    driver.setProcessEnvironment(environment);
    driver.setProcessChannelMode(QProcess::MergedChannels);
    driver.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", "bash", TAVELO_SEND_MANY_SCRIPT,
                              QString::fromStdString(program.string()), QString::number(kSends),
                              QString::fromStdString(ready.string())});

    RemotePage page(debugPort);
    ASSERT_TRUE(test::WaitUntil([&] { return page.Connect("/ct7.html"); }, 90s));
    // The text of every bubble, in page order: "user:q1", "bot:a1", ...
    const QString bubbles = R"(
        Array.prototype.map.call(document.querySelectorAll('#msgs .msg'), function (row) {
            return (row.classList.contains('robot') ? 'bot:' : 'user:') +
                   row.querySelector('.msg-ball').textContent; }))";
    QJsonArray shown;
    QElapsedTimer sinceLastLook;
    sinceLastLook.start();
    const bool allAnswered = test::WaitUntil(
        [&] {
            // A look now and then leaves the page to the program.
            if (sinceLastLook.elapsed() < 200) {
                return false;
            }
            sinceLastLook.restart();
            shown = page.Evaluate(bubbles).value_or(QJsonArray()).toArray();
            return std::count_if(shown.begin(), shown.end(), [](const QJsonValue& bubble) {
                       return bubble.toString().startsWith("bot:");
                   }) >= kSends;
        },
        240s);
    test::WriteFileBytes(ready, "");
    EXPECT_TRUE(driver.waitForFinished(120000));
    const QString output = QString::fromUtf8(driver.readAll()).trimmed();
    ASSERT_TRUE(allAnswered) << output.toStdString();

    std::map<QString, int> count;
    for (const QJsonValue bubble : shown) {
        ++count[bubble.toString()];
    }
    EXPECT_EQ(shown.size(), 2 * kSends);
    for (int n = 1; n <= kSends; ++n) {
        EXPECT_EQ(count[QString("user:q%1").arg(n)], 1) << n;
        EXPECT_EQ(count[QString("bot:a%1").arg(n)], 1) << n;
    }
    // The answers did not come in the order of the questions.
    QStringList botOrder;
    for (const QJsonValue bubble : shown) {
        if (bubble.toString().startsWith("bot:")) {
            botOrder << bubble.toString();
        }
    }
    QStringList questionOrder;
    for (int n = 1; n <= kSends; ++n) {
        questionOrder << QString("bot:a%1").arg(n);
    }
    EXPECT_NE(botOrder, questionOrder);
    // One request per question.
    std::vector<std::string> asked = service.Asked();
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(kSends));
    EXPECT_TRUE(output.endsWith("exit 0")) << output.toStdString();
}

}  // namespace
}  // namespace tavelo
