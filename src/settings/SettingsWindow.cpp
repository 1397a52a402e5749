#include "settings/SettingsWindow.h"

#include <array>

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

#include "answer/ChatServiceAddress.h"
#include "decor/WindowShadow.h"
#include "settings/AnswerServiceSettings.h"
#include "settings/AppState.h"
#include "settings/SettingsButtonPictures.h"
#include "settings/SettingsFile.h"
#include "settings/SmartReplyDialog.h"
#include "text/TextSearch.h"
#include "toolkit/AccessibleTree.h"
#include "toolkit/ColourButton.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ModalLoader.h"
#include "toolkit/PictureButton.h"
#include "toolkit/QtText.h"
#include "toolkit/ShapeBox.h"
#include "ui_SettingsWindow.h"

namespace tavelo {
namespace {

// "头像请输入网址！" and "信息：" in code page 936.
constexpr std::string_view kNotAnAddressText =
    "\xCD\xB7\xCF\xF1\xC7\xEB\xCA\xE4\xC8\xEB\xCD\xF8\xD6\xB7\xA3\xA1";
constexpr std::string_view kNotAnAddressTitle = "\xD0\xC5\xCF\xA2\xA3\xBA";
// "智能回复请输入 https 网址，或本机、局域网的 http 网址！" in code page 936.
constexpr std::string_view kRefusedServiceText =
    "\xD6\xC7\xC4\xDC\xBB\xD8\xB8\xB4\xC7\xEB\xCA\xE4\xC8\xEB https "
    "\xCD\xF8\xD6\xB7\xA3\xAC\xBB\xF2\xB1\xBE\xBB\xFA\xA1\xA2\xBE\xD6\xD3\xF2\xCD\xF8"
    "\xB5\xC4 http \xCD\xF8\xD6\xB7\xA3\xA1";

// An avatar box may stay empty; otherwise it must hold "http" somewhere, in those exact
// letters and at a character start.
bool AcceptsAvatarAddress(std::string_view text) {
    return text.empty() || FindText(text, "http") != kNotFound;
}

}  // namespace

SettingsWindow::SettingsWindow(QWidget* parent)
    : BorderlessWindow(parent), ui_(std::make_unique<Ui::SettingsWindow>()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    SetMinimizeButtonPictures(*ui_->SettingsMinimizeButton);
    SetCloseButtonPictures(*ui_->SettingsCloseButton);
    SetMoreButtonPictures(*ui_->SmartReplyButton);
    // Each caption names its box for assistive technology.
    ui_->NicknameCaption->setBuddy(ui_->NicknameBox);
    ui_->BotAvatarCaption->setBuddy(ui_->BotAvatarBox);
    ui_->OwnAvatarCaption->setBuddy(ui_->OwnAvatarBox);
    ui_->SmartReplyCaption->setBuddy(ui_->SmartReplyBox);
    // Tab goes round the boxes, the smart-reply button, the save button and the cross; the
    // window opens in the first box.
    setTabCycle({ui_->NicknameBox, ui_->BotAvatarBox, ui_->OwnAvatarBox, ui_->SmartReplyBox,
                 ui_->SmartReplyButton, ui_->SaveButton, ui_->SettingsCloseButton});
    ui_->NicknameBox->setFocus();
    connect(ui_->SettingsCloseButton, &PictureButton::clicked, this, &QWidget::close);
    connect(ui_->SaveButton, &ColourButton::clicked, this, &SettingsWindow::SaveSettings);
    // The dialog starts from the box as typed, and its save gives the box the saved address.
    connect(ui_->SmartReplyButton, &PictureButton::clicked, this, [this] {
        OpenSmartReplyDialog(ui_->SmartReplyBox->text(),
                             [box = QPointer<QLineEdit>(ui_->SmartReplyBox)](const QString& url) {
                                 if (box) {
                                     box->setText(url);
                                 }
                             });
    });

    // The window has been created: dress it.
    SetWindowShadow(this, 0);
    const QColor accent = ui_->AccentColourBox->lineColour();
    ui_->SaveButton->setNormalColour(accent);
    ui_->SaveButton->setHotColour(accent);
    ui_->SaveButton->setFocusColour(accent);

    auto& frames = App().FocusFrames;
    for (auto& frame : frames) {
        frame = ui_->FrameTemplate->duplicate();
        frame->setVisible(false);
        LeaveOutOfAccessibility(frame);  // a line around a box says nothing
    }
    const std::array<QLineEdit*, 4> boxes = {ui_->NicknameBox, ui_->BotAvatarBox, ui_->OwnAvatarBox,
                                             ui_->SmartReplyBox};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        PlaceFocusFrame(boxes[i], kRestFrameColour, frames[i]);
        boxes[i]->installEventFilter(this);
    }

    // The boxes show what the file holds, not what the program is using.
    ui_->NicknameBox->setText(ToQString(ReadSetting(kNicknameKey)));
    ui_->BotAvatarBox->setText(ToQString(ReadSetting(kBotAvatarKey)));
    ui_->OwnAvatarBox->setText(ToQString(ReadSetting(kOwnAvatarKey)));
    ui_->SmartReplyBox->setText(ToQString(ReadAnswerServiceSettings().url));
}

SettingsWindow::~SettingsWindow() = default;

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const std::array<QObject*, 4> boxes = {ui_->NicknameBox, ui_->BotAvatarBox,
                                               ui_->OwnAvatarBox, ui_->SmartReplyBox};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i] == watched) {
                PlaceFocusFrame(
                    static_cast<QLineEdit*>(watched),
                    event->type() == QEvent::FocusIn ? kFocusFrameColour : kRestFrameColour,
                    App().FocusFrames[i]);
            }
        }
    }
    return BorderlessWindow::eventFilter(watched, event);
}

void SettingsWindow::SaveSettings() {
    if (!AcceptsAvatarAddress(ToText(ui_->BotAvatarBox->text())) ||
        !AcceptsAvatarAddress(ToText(ui_->OwnAvatarBox->text()))) {
        ShowMessageBox(kNotAnAddressText, kNotAnAddressTitle);
        return;
    }
    const Text serviceUrl = ToText(ui_->SmartReplyBox->text().trimmed());
    if (!ServiceAddressAllowed(serviceUrl)) {
        ShowMessageBox(kRefusedServiceText, kNotAnAddressTitle);
        return;
    }
    AppState& app = App();
    app.BotNickname = ToText(ui_->NicknameBox->text());
    app.BotAvatarUrl = ToText(ui_->BotAvatarBox->text());
    app.OwnAvatarUrl = ToText(ui_->OwnAvatarBox->text());
    WriteSetting(kNicknameKey, ToText(ui_->NicknameBox->text()));
    WriteSetting(kBotAvatarKey, ToText(ui_->BotAvatarBox->text()));
    WriteSetting(kOwnAvatarKey, ToText(ui_->OwnAvatarBox->text()));
    // Section "answer" is written only when the address changed, so that a file without one
    // gets none.
    AnswerServiceSettings service = ReadAnswerServiceSettings();
    if (service.url != serviceUrl) {
        service.url = serviceUrl;
        WriteAnswerServiceSettings(service);
    }
    HideSettingsFile();
    close();
}

void PlaceFocusFrame(QWidget* box, const QColor& colour, ShapeBox* frame) {
    if (frame == nullptr) {
        return;
    }
    frame->setVisible(true);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->setFrame(false);
    } else if (auto* combo = qobject_cast<QComboBox*>(box)) {
        combo->setFrame(false);
    }
    box->raise();
    frame->lower();
    frame->resize(box->width() + 2, box->height() + 2);
    frame->move(box->x() - 1, box->y() - 1);
    frame->setLineColour(colour);
}

void OpenSettingsWindow() {
    LoadModal(std::make_unique<SettingsWindow>());
}

}  // namespace tavelo
