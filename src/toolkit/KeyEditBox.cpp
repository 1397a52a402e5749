#include "toolkit/KeyEditBox.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include "toolkit/KeyCodes.h"
#include "toolkit/QtText.h"

namespace tavelo {

KeyEditBox::KeyEditBox(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    applySelectionColours(false);
}

Text KeyEditBox::text() const {
    QString content = toPlainText();
    content.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return ToText(content);
}

void KeyEditBox::setText(std::string_view gbk) {
    QString content = ToQString(gbk);
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setPlainText(content);
}

bool KeyEditBox::composing() const {
    const QTextLayout* layout = textCursor().block().layout();
    return layout != nullptr && !layout->preeditAreaText().isEmpty();
}

QVariant KeyEditBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    QVariant answer = QPlainTextEdit::inputMethodQuery(query);
    // The text control measures from the top left of its viewport, which the frame moves.
    if (query == Qt::ImCursorRectangle || query == Qt::ImAnchorRectangle) {
        answer = answer.toRectF().translated(viewport()->pos());
    }
    return answer;
}

void KeyEditBox::setHideSelection(bool hide) {
    hideSelection_ = hide;
    applySelectionColours(!hide);
}

void KeyEditBox::applySelectionColours(bool visible) {
    // Without the focus the text control paints the selection in the inactive colours.
    QPalette colours = palette();
    colours.setColor(
        QPalette::Inactive, QPalette::Highlight,
        visible ? colours.color(QPalette::Active, QPalette::Highlight) : QColor(Qt::transparent));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     visible ? colours.color(QPalette::Active, QPalette::HighlightedText)
                             : colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}

void KeyEditBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && composing()) {
        // An input method that passes Enter on during a composition still owns it: sending
        // or breaking the line here would cut the half-typed word apart.
        event->accept();
        return;
    }
    const QPointer<KeyEditBox> alive(this);
    const int key = event->key();
    pressesBeingHandled_.append(key);
    emit keyPressed(VirtualKeyCode(key), ModifierState(event->modifiers()));
    if (!alive) {
        return;
    }
    pressesBeingHandled_.removeLast();
    if (enter) {
        // Every Enter breaks the line, whatever modifiers are held (the plain text control
        // would ignore Ctrl+Enter).
        event->accept();
        if (!isReadOnly()) {
            textCursor().insertText(QStringLiteral("\n"));
            ensureCursorVisible();
        }
    } else {
        QPlainTextEdit::keyPressEvent(event);
    }
    if (!pressBeingHandled(key)) {
        reportHeldReleases(key);
    }
}

bool KeyEditBox::pressBeingHandled(int qtKey) const {
    return pressesBeingHandled_.contains(qtKey);
}

void KeyEditBox::reportHeldReleases(int qtKey) {
    const QPointer<KeyEditBox> alive(this);
    const auto ofThisKey = [qtKey](const HeldRelease& release) { return release.qtKey == qtKey; };
    // Looked up anew after each report: a handler may have changed the list.
    while (alive) {
        const auto held = std::find_if(heldReleases_.begin(), heldReleases_.end(), ofThisKey);
        if (held == heldReleases_.end()) {
            return;
        }
        const HeldRelease release = *held;
        heldReleases_.erase(held);
        emit keyReleased(release.keyCode, release.modifierState);
    }
}

void KeyEditBox::keyReleaseEvent(QKeyEvent* event) {
    if (!event->isAutoRepeat() && pressBeingHandled(event->key())) {
        // The press's own handling (the line break of Enter, say) comes first, as it would
        // have had the handler not waited.
        heldReleases_.append(
            {event->key(), VirtualKeyCode(event->key()), ModifierState(event->modifiers())});
        event->accept();
        return;
    }
    if (!event->isAutoRepeat()) {
        const QPointer<KeyEditBox> alive(this);
        emit keyReleased(VirtualKeyCode(event->key()), ModifierState(event->modifiers()));
        if (!alive) {
            return;
        }
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void KeyEditBox::focusOutEvent(QFocusEvent* event) {
    if (hideSelection_) {
        applySelectionColours(false);  // again: a style sheet may have set the palette anew
    }
    const QPointer<KeyEditBox> alive(this);
    QPlainTextEdit::focusOutEvent(event);
    if (alive) {
        emit focusLost();
    }
}

void KeyEditBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        const QPointer<KeyEditBox> alive(this);
        emit rightButtonReleased();
        if (!alive) {
            return;
        }
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

}  // namespace tavelo
