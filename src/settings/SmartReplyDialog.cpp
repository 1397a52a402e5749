#include "settings/SmartReplyDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <utility>

#include "answer/ChatServiceAddress.h"
#include "answer/ModelList.h"
#include "answer/ServiceCheck.h"
#include "answer/ServiceKey.h"
#include "decor/WindowShadow.h"
#include "platform/WorkerThread.h"
#include "settings/SettingsButtonPictures.h"
#include "settings/SettingsWindow.h"
#include "toolkit/AccessibleTree.h"
#include "toolkit/ColourButton.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ModalLoader.h"
#include "toolkit/PictureButton.h"
#include "toolkit/QtText.h"
#include "toolkit/ShapeBox.h"
#include "toolkit/WindowThreadPost.h"
#include "ui_SmartReplyDialog.h"

namespace tavelo {
namespace {

// How long the dialog waits for the keyring's key before it leaves the key box empty.
constexpr int kKeyLookupMs = 5000;

QString Chinese(const char* utf8) {
    return QString::fromUtf8(utf8);
}

const char* const kMessageTitle = "信息：";
const char* const kRefusedAddress = "服务地址请输入 https 网址，或本机、局域网的 http 网址！";
const char* const kBadTimeout = "等待秒数请输入 1 到 300 的整数，或留空！";

// The time-out box: empty for the usual limits, else whole seconds from 1 to 300, in ms.
std::optional<std::int32_t> TimeoutMsFromBox(const QString& text) {
    const QString seconds = text.trimmed();
    if (seconds.isEmpty()) {
        return 0;
    }
    return ParseAnswerTimeout(ToText(seconds));
}

QString TimeoutBoxText(std::int32_t timeoutMs) {
    return timeoutMs > 0 ? QString::number(timeoutMs / 1000) : QString();
}

// Runs `work` on a worker thread of its own; nobody waits for it. False when no thread
// could be started.
bool RunOnWorker(std::function<void()> work) {
    WorkerHandle worker = StartWorker([work = std::move(work)](const std::vector<WorkerValue>&) {
        work();
        return 0;
    });
    return static_cast<bool>(worker);
}

}  // namespace

SmartReplyDialog::SmartReplyDialog(const QString& address, QWidget* parent)
    : BorderlessWindow(parent),
      ui_(std::make_unique<Ui::SmartReplyDialog>()),
      post_(WindowThreadPost::For(this)),
      stored_(ReadAnswerServiceSettings()) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    SetCloseButtonPictures(*ui_->DialogCloseButton);
    ui_->AddressCaption->setBuddy(ui_->AddressBox);
    ui_->ModelCaption->setBuddy(ui_->ModelBox);
    ui_->KeyCaption->setBuddy(ui_->KeyBox);
    ui_->TimeoutCaption->setBuddy(ui_->TimeoutBox);
    setTabCycle({ui_->AddressBox, ui_->ModelBox, ui_->KeyBox, ui_->TimeoutBox, ui_->TestButton,
                 ui_->SaveButton, ui_->CancelButton, ui_->DialogCloseButton});
    SetWindowShadow(this, 0);

    // Each box framed by a line behind it, as in the settings window.
    const std::array<QWidget*, 4> boxes = {ui_->AddressBox, ui_->ModelBox, ui_->KeyBox,
                                           ui_->TimeoutBox};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        frames_[i] = ui_->FrameTemplate->duplicate();
        LeaveOutOfAccessibility(frames_[i]);
        PlaceFocusFrame(boxes[i], kRestFrameColour, frames_[i]);
        boxes[i]->installEventFilter(this);
    }
    // The combo box's own line takes the focus when the user types into it.
    ui_->ModelBox->lineEdit()->installEventFilter(this);

    ui_->AddressBox->setText(address);
    ui_->ModelBox->setEditText(ToQString(stored_.model));
    ui_->TimeoutBox->setText(TimeoutBoxText(stored_.timeoutMs));
    ui_->AddressBox->setFocus();

    connect(ui_->DialogCloseButton, &PictureButton::clicked, this, &QWidget::close);
    connect(ui_->CancelButton, &ColourButton::clicked, this, &QWidget::close);
    connect(ui_->TestButton, &ColourButton::clicked, this, &SmartReplyDialog::runTest);
    connect(ui_->SaveButton, &ColourButton::clicked, this, &SmartReplyDialog::save);
    connect(ui_->AddressBox, &QLineEdit::editingFinished, this, &SmartReplyDialog::fetchModels);
    connect(ui_->KeyBox, &QLineEdit::textEdited, this, [this] { keyEdited_ = true; });
    // A key typed after a refused list may be what the service wanted: ask again with it.
    connect(ui_->KeyBox, &QLineEdit::editingFinished, this, &SmartReplyDialog::fetchModels);

    // The stored key first (the keyring may be slow or locked), then the model list, which a
    // cloud service gives only to a caller with the key. The posted calls run on the window
    // thread, and only while the dialog is open.
    const std::uint64_t fetch = ++modelFetches_;
    listedAddress_ = address.trimmed();
    AnswerServiceSettings listed = stored_;
    listed.url = ToText(listedAddress_);
    if (!listed.url.empty()) {
        ui_->ModelListLine->setText(Chinese("正在取模型列表…"));
    }
    const bool started = RunOnWorker([this, post = post_, stored = stored_, listed,
                                      fetch]() mutable {
        listed.key = ServiceKeyFor(stored, kKeyLookupMs);
        post->Post([this, key = listed.key] { showStoredKey(key); });
        if (!listed.url.empty()) {
            post->Post([this, fetch, list = FetchModelList(listed)] { showModels(fetch, list); });
        }
    });
    if (!started) {
        ui_->ModelListLine->clear();
    }
}

SmartReplyDialog::~SmartReplyDialog() {
    post_->Detach();
    // The address box loses the focus while the window goes, after this body: no more lists.
    disconnect(ui_->AddressBox, &QLineEdit::editingFinished, this, &SmartReplyDialog::fetchModels);
    disconnect(ui_->KeyBox, &QLineEdit::editingFinished, this, &SmartReplyDialog::fetchModels);
}

void SmartReplyDialog::closeEvent(QCloseEvent* event) {
    // Whatever a worker still brings back finds nobody.
    post_->Detach();
    BorderlessWindow::closeEvent(event);
}

bool SmartReplyDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const std::array<QWidget*, 4> boxes = {ui_->AddressBox, ui_->ModelBox, ui_->KeyBox,
                                               ui_->TimeoutBox};
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i] == watched ||
                (boxes[i] == ui_->ModelBox && watched == ui_->ModelBox->lineEdit())) {
                PlaceFocusFrame(boxes[i],
                                boxes[i]->hasFocus() ? kFocusFrameColour : kRestFrameColour,
                                frames_[i]);
            }
        }
    }
    return BorderlessWindow::eventFilter(watched, event);
}

std::optional<AnswerServiceSettings> SmartReplyDialog::typedSettings() const {
    const std::optional<std::int32_t> timeoutMs = TimeoutMsFromBox(ui_->TimeoutBox->text());
    if (!timeoutMs) {
        return std::nullopt;
    }
    return AnswerServiceSettings{.url = ToText(ui_->AddressBox->text().trimmed()),
                                 .model = ToText(ui_->ModelBox->currentText().trimmed()),
                                 .key = ToText(ui_->KeyBox->text()),
                                 .timeoutMs = *timeoutMs};
}

void SmartReplyDialog::fetchModels() {
    const QString address = ui_->AddressBox->text().trimmed();
    const QString key = keyEdited_ ? ui_->KeyBox->text() : QString();
    if (address == listedAddress_ && key == listedKey_) {
        return;
    }
    listedAddress_ = address;
    listedKey_ = key;
    const std::uint64_t fetch = ++modelFetches_;
    if (address.isEmpty()) {
        ui_->ModelListLine->clear();
        return;
    }
    AnswerServiceSettings listed = typedSettings().value_or(stored_);
    listed.url = ToText(address);
    ui_->ModelListLine->setText(Chinese("正在取模型列表…"));
    // Until the stored key has come or one was typed, the worker asks the keyring itself.
    const bool keyKnown = keyRead_ || keyEdited_;
    const bool started =
        RunOnWorker([this, post = post_, stored = stored_, listed, fetch, keyKnown]() mutable {
            if (!keyKnown) {
                listed.key = ServiceKeyFor(stored, kKeyLookupMs);
            }
            post->Post([this, fetch, list = FetchModelList(listed)] { showModels(fetch, list); });
        });
    if (!started) {
        ui_->ModelListLine->clear();
    }
}

void SmartReplyDialog::showModels(std::uint64_t fetch, const ModelList& list) {
    if (fetch != modelFetches_) {
        return;  // the address has changed since
    }
    // What the box shows stays chosen, listed or not.
    const QString chosen = ui_->ModelBox->currentText();
    ui_->ModelBox->clear();
    for (const Text& model : list.models) {
        ui_->ModelBox->addItem(ToQString(model));
    }
    ui_->ModelBox->setCurrentIndex(ui_->ModelBox->findText(chosen));
    ui_->ModelBox->setEditText(chosen);
    ui_->ModelListLine->setText(ToQString(list.problem));
}

void SmartReplyDialog::showStoredKey(const Text& key) {
    if (keyEdited_) {
        return;  // what the user typed wins
    }
    ui_->KeyBox->setText(ToQString(key));
    keyRead_ = true;
}

void SmartReplyDialog::runTest() {
    std::optional<AnswerServiceSettings> settings = typedSettings();
    if (!settings) {
        ui_->TestLine->setText(Chinese(kBadTimeout));
        return;
    }
    if (settings->url.empty()) {
        ui_->TestLine->setText(Chinese("请先填写服务地址。"));
        return;
    }
    const std::uint64_t run = ++testRuns_;
    ui_->TestLine->setText(Chinese("正在测试…"));
    const bool keyKnown = keyRead_ || keyEdited_;
    const bool started = RunOnWorker(
        [this, post = post_, stored = stored_, settings = *settings, run, keyKnown]() mutable {
            if (!keyKnown) {
                settings.key = ServiceKeyFor(stored, kKeyLookupMs);
            }
            post->Post([this, run, line = CheckChatService(settings).line] {
                if (run == testRuns_) {
                    ui_->TestLine->setText(ToQString(line));
                }
            });
        });
    if (!started) {
        ui_->TestLine->clear();  // no thread to be had: nothing is under way
    }
}

void SmartReplyDialog::save() {
    const std::optional<AnswerServiceSettings> settings = typedSettings();
    if (!ServiceAddressAllowed(ToText(ui_->AddressBox->text().trimmed()))) {
        ShowMessageBox(ToText(Chinese(kRefusedAddress)), ToText(Chinese(kMessageTitle)));
        return;
    }
    if (!settings) {
        ShowMessageBox(ToText(Chinese(kBadTimeout)), ToText(Chinese(kMessageTitle)));
        return;
    }
    WriteAnswerServiceSettings(*settings);
    emit saved(ToQString(settings->url));

    // The key is touched only when it is known: typed by the user, or read and in need of a
    // move (out of "chat.ini", or to the entry of a new address). A key that never came
    // stays where it is.
    const bool moveKey = keyRead_ && !settings->key.empty() &&
                         (SettingsFileHoldsKey() || settings->url != stored_.url);
    if (settings->url.empty() || !(keyEdited_ || moveKey)) {
        close();
        return;
    }
    // Storing may wait on the keyring (an unlock prompt): off the window thread.
    for (QWidget* control : std::initializer_list<QWidget*>{ui_->TestButton, ui_->SaveButton}) {
        control->setEnabled(false);
    }
    ui_->TestLine->setText(Chinese("正在保存密钥…"));
    const bool started =
        RunOnWorker([this, post = post_, url = settings->url, key = settings->key] {
            const KeyPlace place = SaveServiceKey(url, key);
            post->Post([this, place] { finishSave(place); });
        });
    if (!started) {
        finishSave(SaveServiceKey(settings->url, settings->key));
    }
}

void SmartReplyDialog::finishSave(KeyPlace place) {
    if (place == KeyPlace::kSettingsFile) {
        ShowMessageBox(
            ToText(Chinese("没有找到可用的密钥环，密钥已保存在 chat.ini 中，只有你能读取。")),
            ToText(Chinese(kMessageTitle)));
    }
    close();
}

void OpenSmartReplyDialog(const QString& address,
                          const std::function<void(const QString&)>& onSaved) {
    auto dialog = std::make_unique<SmartReplyDialog>(address);
    QObject::connect(dialog.get(), &SmartReplyDialog::saved, onSaved);
    LoadModal(std::move(dialog));
}

}  // namespace tavelo
