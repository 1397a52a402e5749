// Answering the program's message boxes in window tests, and what they showed.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

namespace tavelo::test {

// What a message box showed before the test pressed its OK button.
struct ShownMessage {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::Critical;
    qsizetype buttons = 0;
};

// Answers the next message box with OK, from inside its own loop, and records it; stops
// looking when the returned watch goes.
std::unique_ptr<QTimer> AnswerNextMessageBox(std::optional<ShownMessage>& shown);

}  // namespace tavelo::test
