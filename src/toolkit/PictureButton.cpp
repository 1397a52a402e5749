/*
 * Keeps pictures in a map keyed by device pixel ratio, each entry an array of four indexed by
 * ButtonState. shownSet picks the entry for the widget's ratio, picture reads one state from it,
 * and paintEvent draws the current state's picture centred, falling back to Normal. event()
 * repaints on pointer and release events because currentState depends on them.
 */
#include "toolkit/PictureButton.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

#include "toolkit/ButtonKeyboard.h"

namespace tavelo {

namespace {

// Ratios closer than this count as equal (a ratio of 2 may come as 1.9999...).
constexpr qreal kRatioSlack = 0.01;

}  // namespace

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
    // Keyboard focus stays off until a caller sets another focus policy.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void PictureButton::setPicture(ButtonState state, const QPixmap& picture) {
    // A null picture has no meaningful ratio, so it is filed in the 1.0 set.
    const qreal ratio = picture.isNull() ? 1.0 : picture.devicePixelRatio();
    // operator[] creates a set of four null pixmaps the first time a ratio is seen.
    sets_[ratio][static_cast<std::size_t>(state)] = picture;
    update();
}

const PictureButton::PictureSet* PictureButton::shownSet() const {
    if (sets_.empty()) {
        return nullptr;
    }
    // With sets at 1 and 2, a screen of 1.9999 looks up at least 1.9899 and gets 2. A screen of
    // 1.5 also gets 2. A screen of 3 finds nothing and takes the largest set, 2.
    const auto fitting = sets_.lower_bound(devicePixelRatioF() - kRatioSlack);
    return fitting != sets_.end() ? &fitting->second : &sets_.rbegin()->second;
}

QPixmap PictureButton::picture(ButtonState state) const {
    const PictureSet* set = shownSet();
    return set != nullptr ? (*set)[static_cast<std::size_t>(state)] : QPixmap();
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                                const QPixmap& disabled) {
    qreal ratio = 1.0;
    // If all four are null the set is filed at 1.0.
    for (const QPixmap* given : {&normal, &hover, &pressed, &disabled}) {
        if (!given->isNull()) {
            ratio = given->devicePixelRatio();
            break;
        }
    }
    sets_[ratio] = {normal, hover, pressed, disabled};
    update();
}

ButtonState PictureButton::currentState() const {
    if (!isEnabled()) {
        return ButtonState::Disabled;
    }
    if (isDown()) {
        return ButtonState::Pressed;
    }
    // Checking the global buttons keeps the hover picture off while a press that began elsewhere
    // is dragged over the button.
    if (underMouse() && QGuiApplication::mouseButtons() == Qt::NoButton) {
        return ButtonState::Hover;
    }
    return ButtonState::Normal;
}

void PictureButton::paintEvent(QPaintEvent*) {
    QPixmap shown = picture(currentState());
    if (shown.isNull()) {
        shown = picture(ButtonState::Normal);
    }
    QPainter painter(this);
    QRect area = rect();
    if (!shown.isNull()) {
        // The logical size is used, so a 64×64 pixmap at ratio 2 is drawn 32×32. In a 40×40 button
        // its top left is (4,4).
        const QSize size = shown.deviceIndependentSize().toSize();
        area = QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.drawPixmap(area.topLeft(), shown);
    }
    if (ShowsFocusMark(*this)) {
        // The mark surrounds the picture, or the whole button when no picture exists.
        DrawFocusMark(painter, area);
    }
}

bool PictureButton::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        // The release is included because the state then goes from Pressed to Hover without any
        // enter or leave event.
        case QEvent::MouseButtonRelease:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void PictureButton::keyPressEvent(QKeyEvent* event) {
    // Space is the button's own; Enter presses it too, as it does a Windows button.
    if (IsButtonEnterKey(*event)) {
        event->accept();
        if (!event->isAutoRepeat()) {
            click();
        }
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace tavelo
