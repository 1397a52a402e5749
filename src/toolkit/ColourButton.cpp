/*
 * Paints a flat button whose background is chosen by currentColour from the hover, focus and
 * normal colours, with the caption centred in the text colour and a focus mark when ShowsFocusMark
 * allows it. Hover events and the colour setters schedule repaints. The focus handlers keep
 * focused_ in step with the keyboard focus, and Enter clicks the button.
 */
#include "toolkit/ColourButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

#include "toolkit/ButtonKeyboard.h"

namespace tavelo {

ColourButton::ColourButton(QWidget* parent) : QPushButton(parent) {
    // Without this attribute no HoverEnter or HoverLeave reaches event(), so the hot colour would
    // not appear or clear until some other repaint.
    setAttribute(Qt::WA_Hover);
    setFlat(true);
}

void ColourButton::setNormalColour(const QColor& colour) {
    normalColour_ = colour;
    update();
}

void ColourButton::setHotColour(const QColor& colour) {
    hotColour_ = colour;
    update();
}

void ColourButton::setFocusColour(const QColor& colour) {
    focusColour_ = colour;
    update();
}

void ColourButton::setTextColour(const QColor& colour) {
    textColour_ = colour;
    update();
}

QColor ColourButton::currentColour() const {
    // Hover wins over focus. A hot colour left at its default invalid QColor falls through to the
    // checks below.
    if (underMouse() && hotColour_.isValid()) {
        return hotColour_;
    }
    if (focused_ && focusColour_.isValid()) {
        return focusColour_;
    }
    return normalColour_;
}

void ColourButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), currentColour());
    painter.setPen(textColour_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (ShowsFocusMark(*this)) {
        DrawFocusMark(painter, rect());
    }
}

bool ColourButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
            update();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

void ColourButton::focusInEvent(QFocusEvent* event) {
    focused_ = true;
    QPushButton::focusInEvent(event);
}

void ColourButton::focusOutEvent(QFocusEvent* event) {
    focused_ = false;
    QPushButton::focusOutEvent(event);
}

void ColourButton::keyPressEvent(QKeyEvent* event) {
    // A push button takes Enter only as a dialog's default button; this one takes it anywhere.
    if (IsButtonEnterKey(*event)) {
        event->accept();
        // A held Enter is still accepted on each repeat, but it clicks only once.
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace tavelo
