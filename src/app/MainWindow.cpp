#include "app/MainWindow.h"

#include <utility>

#include <QPointer>

#include "app/ChatPageFile.h"
#include "app/ExitRoutine.h"
#include "app/HistoryKeeper.h"
#include "app/MessageFlow.h"
#include "decor/ButtonSkin.h"
#include "decor/WindowShadow.h"
#include "embedded/CloseButtonStrip.h"
#include "embedded/CloseButtonStrip2x.h"
#include "embedded/FixedReplyButtonHover2xPng.h"
#include "embedded/FixedReplyButtonHoverPng.h"
#include "embedded/FixedReplyButtonNormal2xPng.h"
#include "embedded/FixedReplyButtonNormalPng.h"
#include "embedded/FixedReplyButtonPressed2xPng.h"
#include "embedded/FixedReplyButtonPressedPng.h"
#include "embedded/MaximizeButtonStrip.h"
#include "embedded/MaximizeButtonStrip2x.h"
#include "embedded/MenuButtonStrip.h"
#include "embedded/MenuButtonStrip2x.h"
#include "embedded/MinimizeButtonStrip.h"
#include "embedded/MinimizeButtonStrip2x.h"
#include "embedded/SendButtonHover2xPng.h"
#include "embedded/SendButtonHoverPng.h"
#include "embedded/SendButtonNormal2xPng.h"
#include "embedded/SendButtonNormalPng.h"
#include "embedded/SendButtonPressed2xPng.h"
#include "embedded/SendButtonPressedPng.h"
#include "page/ScriptLine.h"
#include "platform/FileLocations.h"
#include "settings/AppState.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsWindow.h"
#include "toolkit/ButtonPictures.h"
#include "toolkit/KeyCodes.h"
#include "toolkit/PendingEvents.h"
#include "toolkit/QtText.h"
#include "ui_MainWindow.h"

namespace tavelo {

namespace {

// Enter sends unless Ctrl alone is held; Ctrl+Enter only breaks the line.
bool IsSendKey(int keyCode, int modifierState) {
    return keyCode == kKeyEnter && modifierState != kModifierCtrl;
}

// What a send leaves in the input box: nothing, or the line break of its own Enter (more than
// one when Enter was held down). Anything else was typed since and has not been sent.
bool OnlySendLeftovers(const Text& text) {
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (text.compare(i, 2, "\r\n") != 0) {
            return false;
        }
    }
    return true;
}

// The chat window made last; a QPointer, so that it reads null once the window is gone.
QPointer<MainWindow>& CurrentWindow() {
    static QPointer<MainWindow> window;
    return window;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : BorderlessWindow(parent), ui_(new Ui::MainWindow) {
    ui_->setupUi(this);
    SetButtonPictures(*ui_->SendButton,
                      {embedded::SendButtonNormalPng(), embedded::SendButtonHoverPng(),
                       embedded::SendButtonPressedPng()},
                      {embedded::SendButtonNormal2xPng(), embedded::SendButtonHover2xPng(),
                       embedded::SendButtonPressed2xPng()});
    SetButtonPictures(
        *ui_->FixedReplyButton,
        {embedded::FixedReplyButtonNormalPng(), embedded::FixedReplyButtonHoverPng(),
         embedded::FixedReplyButtonPressedPng()},
        {embedded::FixedReplyButtonNormal2xPng(), embedded::FixedReplyButtonHover2xPng(),
         embedded::FixedReplyButtonPressed2xPng()});
    // Tab goes round the controls as they read, the chat page last.
    setTabCycle({ui_->InputBox, ui_->SendButton, ui_->FixedReplyButton, ui_->MenuButton,
                 ui_->MinimizeButton, ui_->CloseButton, ui_->ChatView});
    ui_->InputBox->setFocus();
    CurrentWindow() = this;
    onCreated();
    connectEvents();
}

MainWindow::~MainWindow() = default;

MainWindow* MainWindow::Current() {
    return CurrentWindow();
}

ChatView* MainWindow::chatView() const {
    return ui_->ChatView;
}

KeyEditBox* MainWindow::inputBox() const {
    return ui_->InputBox;
}

GradientLabel* MainWindow::titleLabel() const {
    return ui_->TitleLabel;
}

void MainWindow::onCreated() {
    AppState& app = App();
    SetWindowShadow(this, 0);
    if (!app.AnswerLock) {
        app.AnswerLock = std::make_unique<std::recursive_mutex>();
    }
    WriteChatPageFile();
    ui_->ChatView->setAddress(ToQString(ChatPagePath()));
    history_ = new HistoryKeeper(ui_->ChatView, ProgramFileLocations().historyFile, this);
    keepBubblesForScreenReaders(ScreenReaderWatch::active());
    // The input area lies over the lowest part of the chat view.
    ui_->InputSeparator->raise();
    ui_->ChatView->lower();
    ApplyButtonSkin(ui_->CloseButton, embedded::CloseButtonStrip(), 38, 30,
                    embedded::CloseButtonStrip2x());
    ApplyButtonSkin(ui_->MaximizeButton, embedded::MaximizeButtonStrip(), 32, 30,
                    embedded::MaximizeButtonStrip2x());
    ApplyButtonSkin(ui_->MinimizeButton, embedded::MinimizeButtonStrip(), 32, 30,
                    embedded::MinimizeButtonStrip2x());
    ApplyButtonSkin(ui_->MenuButton, embedded::MenuButtonStrip(), 32, 30,
                    embedded::MenuButtonStrip2x());
    app.BotNickname = ReadSetting(kNicknameKey);
    app.BotAvatarUrl = ReadSetting(kBotAvatarKey);
    app.OwnAvatarUrl = ReadSetting(kOwnAvatarKey);
}

void MainWindow::connectEvents() {
    connect(ui_->InputBox, &KeyEditBox::keyPressed, this, &MainWindow::onInputKeyPressed);
    connect(ui_->InputBox, &KeyEditBox::keyReleased, this, &MainWindow::onInputKeyReleased);
    connect(ui_->SendButton, &PictureButton::clicked, this, &MainWindow::onSendClicked);
    connect(ui_->FixedReplyButton, &PictureButton::clicked, this, &MainWindow::onFixedReplyClicked);
    connect(ui_->MinimizeButton, &PictureButton::clicked, this, &MainWindow::onMinimizeClicked);
    connect(ui_->CloseButton, &PictureButton::clicked, this, &MainWindow::onCloseClicked);
    // The settings window is modal and owned by no window; the click returns once it is gone.
    connect(ui_->MenuButton, &PictureButton::clicked, this, [] { OpenSettingsWindow(); });
    connect(screenReaderWatch_, &ScreenReaderWatch::activeChanged, this,
            &MainWindow::keepBubblesForScreenReaders);
}

// A long chat keeps its far bubbles in a cheaper form that a screen reader cannot read; while
// one reads the program, the page keeps them all as they are shown.
void MainWindow::keepBubblesForScreenReaders(bool screenReader) {
    if (screenReader || bubblesKeptForScreenReaders_) {
        bubblesKeptForScreenReaders_ = screenReader;
        ui_->ChatView->setAddress(
            ToQString("javascript:" + KeepEveryBubbleRenderedScriptLine(screenReader)));
    }
}

void MainWindow::onInputKeyPressed(int keyCode, int modifierState) {
    if (keyCode != kKeyEnter) {
        return;
    }
    enterSent_ = IsSendKey(keyCode, modifierState);
    if (enterSent_) {
        Text message = ui_->InputBox->text();
        SendChatMessage(message);
    }
}

// The release empties the box only to take away the line break that a send left behind. A
// release whose press did not send (Ctrl let go before Enter on Ctrl+Enter, or a press that
// an input method kept for itself) leaves the draft alone, and so does a release that finds
// text typed since the send.
void MainWindow::onInputKeyReleased(int keyCode, int modifierState) {
    if (keyCode != kKeyEnter) {
        return;
    }
    const bool sent = std::exchange(enterSent_, false);
    if (sent && IsSendKey(keyCode, modifierState) && OnlySendLeftovers(ui_->InputBox->text())) {
        ui_->InputBox->setText("");
    }
}

void MainWindow::onSendClicked() {
    Text message = ui_->InputBox->text();
    SendChatMessage(message);
}

void MainWindow::onFixedReplyClicked() {
    Text message = "233";
    SendChatMessage(message, 1);
}

void MainWindow::onMinimizeClicked() {
    setWindowState(windowState() | Qt::WindowMinimized);
}

void MainWindow::onCloseClicked() {
    ProcessPendingEvents();
    delete this;
    EndProgram(0);
}

}  // namespace tavelo
