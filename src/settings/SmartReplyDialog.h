// The smart-reply dialog: the language-model service that answers the questions (its
// address, model, key and time-out), tried out with one question and saved to "chat.ini",
// the key into the desktop's keyring where one answers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>

#include "settings/AnswerServiceSettings.h"
#include "toolkit/BorderlessWindow.h"

namespace tavelo {

namespace Ui {
class SmartReplyDialog;
}

class ShapeBox;
class WindowThreadPost;
struct ModelList;
enum class KeyPlace;

// Borderless, in the settings window's style. Everything that may wait on the network or on
// the keyring (the stored key, the model list, 测试, storing the key) runs on a worker thread
// and comes back as a queued call, so the dialog stays usable and may be closed meanwhile; a
// closed dialog receives nothing. 保存 writes the values into "chat.ini" and reports the
// address through `saved`, then closes; 取消, the cross and Esc close without saving.
class SmartReplyDialog : public BorderlessWindow {
    Q_OBJECT

public:
    // `address`: the service address as the settings window's box holds it now; the model,
    // key and time-out are those of "chat.ini".
    explicit SmartReplyDialog(const QString& address, QWidget* parent = nullptr);
    ~SmartReplyDialog() override;

signals:
    // The address that 保存 wrote, for the settings window's box.
    void saved(const QString& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The values as typed; nothing when the time-out is neither empty nor 1 to 300.
    std::optional<AnswerServiceSettings> typedSettings() const;
    // Starts reading the model list of the address as typed, unless it was read last.
    void fetchModels();
    void showModels(std::uint64_t fetch, const ModelList& list);
    void showStoredKey(const Text& key);
    void runTest();
    void save();
    void finishSave(KeyPlace place);

    std::unique_ptr<Ui::SmartReplyDialog> ui_;
    std::shared_ptr<WindowThreadPost> post_;
    std::array<ShapeBox*, 4> frames_{};
    AnswerServiceSettings stored_;  // as "chat.ini" held them when the dialog opened
    bool keyRead_ = false;          // the stored key has come and is in the key box
    bool keyEdited_ = false;        // the user has typed into the key box
    QString listedAddress_;         // the address of the last model list asked for
    QString listedKey_;             // and the key typed for it (empty: none typed)
    std::uint64_t modelFetches_ = 0;
    std::uint64_t testRuns_ = 0;
};

// Opens a new smart-reply dialog modal over the program, with `address` in its address box,
// and returns once it has gone. `onSaved` gets the address that its 保存 wrote.
void OpenSmartReplyDialog(const QString& address,
                          const std::function<void(const QString&)>& onSaved);

}  // namespace tavelo
