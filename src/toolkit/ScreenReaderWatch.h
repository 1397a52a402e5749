// Tells whether assistive technology (a screen reader) reads the program's accessibility
// tree, and when that changes.
#pragma once

#include <QAccessible>
#include <QObject>

namespace tavelo {

class ScreenReaderWatch : public QObject, private QAccessible::ActivationObserver {
    Q_OBJECT

public:
    explicit ScreenReaderWatch(QObject* parent = nullptr);
    ~ScreenReaderWatch() override;

    static bool active();

signals:
    void activeChanged(bool active);

private:
    void accessibilityActiveChanged(bool active) override;
};

}  // namespace tavelo
