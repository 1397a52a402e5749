/*
 * Helpers that the program's own buttons share for keyboard use: whether to show the focus mark,
 * how to draw it, and which key press counts as Enter.
 */
#include "toolkit/ButtonKeyboard.h"

#include <QPen>

namespace tavelo {

bool ShowsFocusMark(const QWidget& control) {
    return control.hasFocus() && control.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void DrawFocusMark(QPainter& painter, const QRect& area) {
    // The mark is drawn twice: the white solid pass goes under the dotted black one and fills the
    // gaps between the dots.
    const QRect mark = area.adjusted(2, 2, -3, -3);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(mark);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(mark);
    painter.restore();
}

bool IsButtonEnterKey(const QKeyEvent& event) {
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace tavelo
