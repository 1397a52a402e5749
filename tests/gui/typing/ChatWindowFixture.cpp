/*
 * Prepares each chat-window test: a local HTTPS server with a fixed JSON reply, TAVELO_ANSWER_URL
 * pointing at it, a private run directory and app state, and a shown MainWindow whose chat page
 * has defined AddMsg and whose input box has focus. Tests then read the bubbles from the page
 * through script and the questions the server received. TearDown destroys the window before it
 * clears the variable and the run directory.
 */
#include "ChatWindowFixture.h"

#include <QApplication>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include "app/MainWindow.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/AnswerQuestion.h"
#include "support/PageProbe.h"
#include "toolkit/ChatView.h"
#include "toolkit/KeyEditBox.h"

namespace tavelo::test {

void ChatWindowFixture::SetUp() {
    server_ = std::make_unique<HttpsTestServer>();
    server_->SetReply({.headers = {{"Content-Type", "application/json; charset=utf-8"}},
                       .body = R"({"data":[{"value":{"answer":"ok"}}]})"});
    // Set before MainWindow is built, so the address is in place when the window is created.
    qputenv("TAVELO_ANSWER_URL", QByteArray::fromStdString(server_->Url()));
    OverrideRunDirectory(dir_.path().string());
    CreateAppState();
    window_ = std::make_unique<MainWindow>();
    window_->show();
    // The window is not ready until the page script has defined AddMsg.
    ASSERT_TRUE(WaitForScript(*window_->chatView()->page(), "typeof AddMsg === 'function'"));
    Focus(inputBox());
}

void ChatWindowFixture::TearDown() {
    window_.reset();
    qunsetenv("TAVELO_ANSWER_URL");
    OverrideRunDirectory("");
}

KeyEditBox& ChatWindowFixture::inputBox() const {
    return *window_->inputBox();
}

std::string ChatWindowFixture::BoxText() const {
    return inputBox().toPlainText().toStdString();
}

void ChatWindowFixture::Focus(QWidget& widget) {
    QWidget* window = widget.window();
    window->activateWindow();
    // Focus is set only once the widget's window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 60000));
    widget.setFocus();
    ASSERT_TRUE(WaitUntil([&] { return widget.hasFocus(); }));
}

std::vector<std::string> ChatWindowFixture::Bubbles() const {
    const auto value =
        Evaluate(*window_->chatView()->page(),
                 "Array.from(document.querySelectorAll('#msgs .msg-ball'), b => b.innerHTML)");
    std::vector<std::string> bubbles;
    if (!value) {
        ADD_FAILURE() << "the page gave no answer";
        return bubbles;
    }
    for (const QVariant& bubble : value->toList()) {
        bubbles.push_back(bubble.toString().toStdString());
    }
    return bubbles;
}

std::vector<std::string> ChatWindowFixture::BubblesWhenThereAre(std::size_t count) const {
    std::vector<std::string> bubbles;
    // Keeps the last list read, so after a timeout the caller gets a shorter list, not an empty
    // one.
    WaitUntil([&] { return (bubbles = Bubbles()).size() >= count; });
    return bubbles;
}

std::vector<std::string> ChatWindowFixture::Questions() const {
    std::vector<std::string> questions;
    for (const auto& request : server_->Requests()) {
        // One question per request, in the order the server recorded them.
        questions.push_back(QueryQuestion(request));
    }
    return questions;
}

}  // namespace tavelo::test
