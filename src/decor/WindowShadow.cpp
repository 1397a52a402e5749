/*
 * Attaches, places, paints and removes a shadow window for an owner widget. The link lives in two
 * QPointer properties on the owner, one for the ShadowWindow and one for the event filter, so a
 * deleted one reads back as null. SetWindowShadow stores the colour and width on the shadow
 * window, places it and installs the filter once. From then on the filter and compositing changes
 * call PlaceShadow, which sizes the shadow around the owner and has RenderShadow paint a fresh
 * picture through PaintShadow.
 */
#include "decor/WindowShadow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QtMath>

#include "decor/CompositingManager.h"

namespace tavelo {

namespace {

// Keeps the owner's shadow with it. Installed on the owner as an event filter, it lets every
// event through unchanged and places the shadow after the events that move, resize, show,
// hide, minimise or maximise the owner, and when a compositing manager comes or goes.
class ShadowOwnerEvents : public QObject {
public:
    // Parented to the owner, so it goes with it; the queued connection places the shadow from the
    // event loop after the manager's change, and the this context drops the connection once the
    // handler is deleted.
    explicit ShadowOwnerEvents(QWidget* owner) : QObject(owner), owner_(owner) {
        connect(
            &CompositingManager::Instance(), &CompositingManager::runningChanged, this,
            [this] { PlaceShadow(owner_); }, Qt::QueuedConnection);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != owner_) {
            return false;
        }
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                PlaceShadow(owner_);
                break;
            case QEvent::Show:
                // The owner is mapped only after its show event; placing the shadow once
                // that is done maps the shadow after it, above it.
                QMetaObject::invokeMethod(
                    this, [this] { PlaceShadow(owner_); }, Qt::QueuedConnection);
                break;
            case QEvent::Hide:
                // Passes false rather than asking the owner, so the shadow hides on this event
                // whatever isVisible reports at that moment.
                PlaceShadow(owner_, false);
                break;
            default:
                break;
        }
        return false;
    }

private:
    QWidget* owner_;
};

QObject* HandlerOf(const QWidget* owner) {
    return owner->property(kShadowHandlerProperty).value<QPointer<QObject>>().data();
}

// The owner's rectangle on the screen.
QRect OwnerRect(const QWidget* owner) {
    // A top-level window's frame geometry includes the frame the system draws; a child is mapped
    // from its own origin to screen coordinates.
    return owner->isWindow() ? owner->frameGeometry()
                             : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
}

void RemoveShadow(QWidget* window) {
    if (ShadowWindow* shadow = ShadowOf(window)) {
        shadow->setProperty(kShadowColorProperty, QVariant());
        shadow->setProperty(kShadowSizeProperty, QVariant());
        delete shadow;
    }
    window->setProperty(kShadowProperty, QVariant());
    // The handler is removed as a filter and deleted, and both properties are cleared, so a later
    // SetWindowShadow builds everything afresh.
    if (QObject* handler = HandlerOf(window)) {
        window->removeEventFilter(handler);
        delete handler;
    }
    window->setProperty(kShadowHandlerProperty, QVariant());
}

}  // namespace

void StartGdiPlus() {
    if (qGuiApp != nullptr) {
        CompositingManager::Instance();
    }
}

bool SetWindowShadow(QWidget* window, ColourValue colour, int size) {
    if (window == nullptr) {
        return false;
    }
    if (size <= 0) {
        RemoveShadow(window);
        return false;
    }
    // Reuses an existing shadow window, so calling again only updates colour and width and
    // repaints; the handler check below keeps the filter from being installed twice.
    ShadowWindow* shadow = CreateShadowWindow(window);
    if (shadow == nullptr) {
        return false;
    }
    shadow->setProperty(kShadowColorProperty, colour);
    shadow->setProperty(kShadowSizeProperty, size);
    PlaceShadow(window);
    if (HandlerOf(window) == nullptr) {
        auto* handler = new ShadowOwnerEvents(window);
        window->installEventFilter(handler);
        window->setProperty(kShadowHandlerProperty,
                            QVariant::fromValue(QPointer<QObject>(handler)));
    }
    return true;
}

ShadowWindow* CreateShadowWindow(QWidget* owner) {
    if (ShadowWindow* shadow = ShadowOf(owner)) {
        return shadow;
    }
    auto* shadow = new ShadowWindow(owner);
    owner->setProperty(kShadowProperty, QVariant::fromValue(QPointer<QWidget>(shadow)));
    return shadow;
}

ShadowWindow* ShadowOf(const QWidget* owner) {
    return qobject_cast<ShadowWindow*>(
        owner->property(kShadowProperty).value<QPointer<QWidget>>().data());
}

void PlaceShadow(QWidget* owner, std::optional<bool> visible) {
    ShadowWindow* shadow = ShadowOf(owner);
    if (shadow == nullptr) {
        return;
    }
    // value_or falls back to the owner's own visibility only when no value was passed.
    if (!visible.value_or(owner->isVisible()) || owner->isMaximized() || owner->isMinimized() ||
        !CompositingManager::Instance().IsRunning()) {
        shadow->hide();
        return;
    }
    const QRect ownerRect = OwnerRect(owner);
    if (ownerRect.width() <= 0 || ownerRect.height() <= 0) {
        // An empty owner rectangle leaves the shadow as it was, neither moved nor hidden.
        return;
    }
    const int size = shadow->property(kShadowSizeProperty).toInt();
    // An owner at (100, 100), 300 x 200, with width 5 gives a shadow at (95, 95), 310 x 210.
    const QRect place = ownerRect.adjusted(-size, -size, size, size);
    shadow->setGeometry(place);
    RenderShadow(owner, place.width(), place.height());
    if (!shadow->isVisible()) {
        shadow->show();
    }
}

void RenderShadow(QWidget* owner, int width, int height) {
    ShadowWindow* shadow = ShadowOf(owner);
    if (shadow == nullptr) {
        return;
    }
    // A zero or negative size falls back to the shadow's present size; if that is empty too,
    // nothing is painted.
    if (width <= 0 || height <= 0) {
        width = shadow->width();
        height = shadow->height();
        if (width <= 0 || height <= 0) {
            return;
        }
    }
    // Drawn at the screen's device pixels, so that a dense screen shows it sharp.
    const qreal ratio = shadow->devicePixelRatioF();
    // Rounded up: at ratio 1.5 a 311-pixel width needs 466.5 device pixels, so 467.
    QImage picture(qCeil(width * ratio), qCeil(height * ratio),
                   QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return;
    }
    picture.setDevicePixelRatio(ratio);
    // QImage starts uninitialised, and PaintShadow leaves the owner's area untouched, so the
    // picture must be cleared first.
    picture.fill(Qt::transparent);
    PaintShadow(*shadow, picture);
    shadow->setPicture(std::move(picture));
}

}  // namespace tavelo
