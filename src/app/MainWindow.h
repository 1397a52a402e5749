// The chat window: title bar, chat page, input box and the two buttons below it.
#pragma once

#include <memory>

#include "toolkit/BorderlessWindow.h"
#include "toolkit/ScreenReaderWatch.h"

namespace tavelo {

namespace Ui {
class MainWindow;
}

class ChatView;
class GradientLabel;
class HistoryKeeper;
class KeyEditBox;

// Built from the form MainWindow.ui. Its creation gives it its drop shadow, writes the chat
// page file beside the program and shows it, opens the kept history, makes the answer lock,
// skins the title-bar buttons and reads the settings; its events send the typed text, show the
// fixed reply, minimise the window, open the settings window and end the program.
class MainWindow : public BorderlessWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    ChatView* chatView() const;
    KeyEditBox* inputBox() const;
    GradientLabel* titleLabel() const;
    // The kept conversation of this window.
    HistoryKeeper* history() const { return history_; }

    // The chat window made last, while it lives; null before the first and after its end. The
    // message flow shows bubbles and status in it.
    static MainWindow* Current();

private:
    // The steps that follow the window's creation, in their order.
    void onCreated();
    void connectEvents();

    void onInputKeyPressed(int keyCode, int modifierState);
    void onInputKeyReleased(int keyCode, int modifierState);
    void onSendClicked();
    void onFixedReplyClicked();
    void onMinimizeClicked();
    void onCloseClicked();
    void keepBubblesForScreenReaders(bool screenReader);

    std::unique_ptr<Ui::MainWindow> ui_;
    // The last Enter press in the input box sent the box's text and its key has not been
    // released since: only then may the release tidy the box away.
    bool enterSent_ = false;
    ScreenReaderWatch* screenReaderWatch_ = new ScreenReaderWatch(this);
    bool bubblesKeptForScreenReaders_ = false;
    HistoryKeeper* history_ = nullptr;
};

}  // namespace tavelo
