// What the program's own buttons do for the keyboard: the mark that shows which one has the
// focus, and the Enter key that presses it.
#pragma once

#include <QKeyEvent>
#include <QPainter>
#include <QRect>
#include <QWidget>

namespace tavelo {

// Whether the control shows its focus mark: it has the focus, and the keyboard has moved the
// focus in its window (until then, as on Windows, focus marks stay hidden).
bool ShowsFocusMark(const QWidget& control);

// A dotted rectangle, black over white so that it shows on any colour, two pixels inside
// `area`.
void DrawFocusMark(QPainter& painter, const QRect& area);

// Whether the key press is Enter (main or keypad) without modifiers, which presses a focused
// button as it does on Windows.
bool IsButtonEnterKey(const QKeyEvent& event);

}  // namespace tavelo
