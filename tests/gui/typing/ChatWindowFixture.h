// The chat window on the typing tests' own display, active and with the keyboard focus in its
// input box, talking to a local answer service; keys come through the X server.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "support/AnswerQuestion.h"
#include "support/HttpsTestServer.h"
#include "support/TempDir.h"
#include "text/Text.h"

class QWidget;

namespace tavelo {

class KeyEditBox;

namespace test {

class ChatWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    KeyEditBox& inputBox() const;
    // The input box's text as Qt holds it (UTF-8, line breaks as "\n").
    std::string BoxText() const;

    // Makes `widget`'s window the active one and gives `widget` the keyboard focus.
    static void Focus(QWidget& widget);

    // The content of every bubble on the page, in order (UTF-8, as the page holds it).
    std::vector<std::string> Bubbles() const;
    // Bubbles once there are at least `count` of them.
    std::vector<std::string> BubblesWhenThereAre(std::size_t count) const;

    // The question of every request that reached the answer service, as it came (every
    // byte of its code page 936 text percent-encoded).
    std::vector<std::string> Questions() const;

    TempDir dir_;
    std::unique_ptr<HttpsTestServer> server_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace test
}  // namespace tavelo
