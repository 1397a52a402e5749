#include <gtest/gtest.h>

#include <QTest>
#include <QWebEnginePage>
#include <memory>
#include <string>

#include "answer/ChatHistory.h"
#include "answer/TextCodecs.h"
#include "app/MainWindow.h"
#include "json/JsonDocument.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/HttpsTestServer.h"
#include "support/PageProbe.h"
#include "support/TempDir.h"
#include "toolkit/ChatView.h"
#include "toolkit/GradientLabel.h"
#include "toolkit/KeyEditBox.h"
#include "toolkit/QtText.h"

namespace tavelo {
namespace {

// A chat completion whose first choice says `content` (UTF-8, placed in a JSON string as it
// is: no quote or backslash inside).
test::TestReply Completion(const std::string& content) {
    return {.headers = {{"Content-Type", "application/json"}},
            .body = R"({"object":"chat.completion","choices":[{"index":0,"message":)"
                    R"({"role":"assistant","content":")" +
                    content + R"("},"finish_reason":"stop"}]})"};
}

// The chat window as the program shows it, with chat.ini naming a local language model
// service and the bot's nickname.
class ChatModelFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunHistory().Clear();
        OverrideRunDirectory(dir_.path().string());
        test::WriteFileBytes(dir_ / "chat.ini", "[pz]\r\nname1=" + Utf8ToGbk("小柠檬") +
                                                    "\r\n[answer]\r\nurl=" + server_.Url("/v1") +
                                                    "\r\nmodel=tiny-chat\r\nkey=\r\n");
        CreateAppState();
        window_ = std::make_unique<MainWindow>();
        window_->show();
        ASSERT_TRUE(test::WaitForScript(page(), "typeof AddMsg === 'function'"));
    }

    void TearDown() override {
        window_.reset();
        OverrideRunDirectory("");
        RunHistory().Clear();
    }

    QWebEnginePage& page() { return *window_->chatView()->page(); }

    // Types `utf8` into the input box and presses Enter, as the user does; returns after the
    // whole exchange.
    void TypeAndEnter(const std::string& utf8) {
        window_->inputBox()->setText(Utf8ToGbk(utf8));
        QTest::keyClick(window_->inputBox(), Qt::Key_Return);
    }

    // The name line and content of the `n`-th bot bubble (from 0), once it is there.
    std::string BotBubble(int n) {
        const QString script = QString(R"(
            (function () {
                var bubbles = document.querySelectorAll('#msgs .msg.robot');
                if (bubbles.length <= %1) return null;
                var bubble = bubbles[%1];
                return bubble.querySelector('.msg-left').getAttribute('worker') + '|' +
                       bubble.querySelector('.msg-ball').innerHTML;
            })())")
                                   .arg(n);
        std::string bubble;
        test::WaitUntil([&] {
            const auto value = test::Evaluate(page(), script);
            bubble = value && !value->isNull() ? value->toString().toStdString() : "";
            return !bubble.empty();
        });
        return bubble;
    }

    test::TempDir dir_;
    test::HttpsTestServer server_{test::HttpsTestServer::Mode::kPlainHttp};
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ChatModelFlowTest, ModelsAnswerIsTheBotsBubbleAndTheNextQuestionCarriesIt) {
    int answered = 0;
    server_.SetHandler([&answered](const test::RecordedRequest&) {
        return ++answered == 1
                   ? Completion("<think>用户在打招呼</think>\\n\\n你好呀，我是夸克\\n很高兴见到你")
                   : Completion("还记得");
    });

    TypeAndEnter("在吗\r\n朋友");
    EXPECT_EQ(BotBubble(0), "小柠檬|你好呀，我是可爱小萝莉<br>很高兴见到你");
    EXPECT_EQ(ToText(window_->titleLabel()->text()), Utf8ToGbk("小柠檬(在线)"));
    TypeAndEnter("还记得我吗");
    EXPECT_EQ(BotBubble(1), "小柠檬|还记得");

    ASSERT_EQ(server_.Requests().size(), 2u);
    const test::RecordedRequest request = server_.Requests()[1];
    EXPECT_EQ(request.requestLine, "POST /v1/chat/completions HTTP/1.1");
    JsonDocument body;
    ASSERT_TRUE(body.Parse(Utf8ToGbk(request.body)));
    EXPECT_EQ(body.GetText("model"), "tiny-chat");
    ASSERT_EQ(body.Count("messages"), 4);
    EXPECT_NE(body.GetText("messages[0].content").find(Utf8ToGbk("“小柠檬”")), Text::npos);
    EXPECT_EQ(body.GetText("messages[1].content"), Utf8ToGbk("在吗\n朋友"));
    EXPECT_EQ(body.GetText("messages[2].role"), "assistant");
    // Line breaks go back to the model as it wrote them.
    EXPECT_EQ(body.GetText("messages[2].content"),
              Utf8ToGbk("你好呀，我是可爱小萝莉\n很高兴见到你"));
    EXPECT_EQ(body.GetText("messages[3].content"), Utf8ToGbk("还记得我吗"));
}

TEST_F(ChatModelFlowTest, FailingServiceGivesTheFallbackBubble) {
    server_.SetReply({.status = 503, .body = R"({"error":{"message":"loading model"}})"});

    TypeAndEnter("你好");

    EXPECT_EQ(BotBubble(0), "小柠檬|我不知道哦！");
    EXPECT_EQ(server_.Requests().size(), 1u);
}

}  // namespace
}  // namespace tavelo
