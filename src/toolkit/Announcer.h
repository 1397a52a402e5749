// Telling screen readers about news that appears away from the keyboard focus (a bot's answer
// in the chat page, whose own live region the browser control does not pass on).
#pragma once

#include <QString>
#include <QWidget>

namespace tavelo {

// An accessible notification that nothing draws: each announcement gives it the text as its
// name and shows it afresh, and screen readers speak a notification when it shows.
class Announcer : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window);

    void announce(const QString& text);
};

// Announces the text through the announcer of the control's window, made the first time.
void Announce(QWidget* control, const QString& text);

}  // namespace tavelo
