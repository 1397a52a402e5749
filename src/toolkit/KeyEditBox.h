// A multi-line edit box that reports each key, with its code and modifier state, before
// handling the key itself.
#pragma once

#include <string_view>

#include <QPlainTextEdit>

#include "text/Text.h"

namespace tavelo {

// Word-wrapped plain text with a vertical scroll bar. Enter, with or without Ctrl, Shift or
// Alt, inserts a line break, always after keyPressed has been handled: a handler that empties
// the box leaves the new line break in it. Text also comes from an input method (IBus,
// fcitx); an Enter press that reaches the box while a composition is still open belongs to
// the input method and is neither reported nor turned into a line break. A handler may run a nested
// event loop and may even destroy the box; the box then does nothing more with the key. A key let
// go while its press is still being handled (its handler runs a nested event loop) is reported
// released only once the press is done, line break included, as the keyboard's order has it.
// While the box does not have the focus its selection is not shown (unless hideSelection is
// false).
class KeyEditBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(bool hideSelection READ hideSelection WRITE setHideSelection)

public:
    explicit KeyEditBox(QWidget* parent = nullptr);

    // The content as a code page 936 text whose line breaks are CR LF.
    Text text() const;
    // Replaces the content; CR LF, and a lone LF, start a new line.
    void setText(std::string_view gbk);

    // Whether an input method's composition (preedit text) is open in the box.
    bool composing() const;

    bool hideSelection() const { return hideSelection_; }
    void setHideSelection(bool hide);

    // Answers the input method in the box's own coordinates, so that its candidate window
    // stands at the text cursor whatever frame the box has.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // keyCode as VirtualKeyCode gives it, modifierState as ModifierState gives it.
    void keyPressed(int keyCode, int modifierState);
    // Not reported for the releases that a held key's auto-repeat produces.
    void keyReleased(int keyCode, int modifierState);
    void focusLost();
    void rightButtonReleased();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct HeldRelease {
        int qtKey;
        int keyCode;
        int modifierState;
    };

    void applySelectionColours(bool visible);
    bool pressBeingHandled(int qtKey) const;
    // Reports the releases of `qtKey` that came while its presses were being handled, in
    // their order, until none is left or a handler destroys the box.
    void reportHeldReleases(int qtKey);

    bool hideSelection_ = true;
    QList<int> pressesBeingHandled_;  // Qt key codes, the innermost last
    QList<HeldRelease> heldReleases_;
};

}  // namespace tavelo
