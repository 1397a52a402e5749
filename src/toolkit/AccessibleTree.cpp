/*
 * Installs an accessibility factory for the program's widgets. Two widget classes get a child list
 * with the left-out controls removed, and announcers get the notification role. Leaving a control
 * out works through a dynamic property that LeaveOutOfAccessibility sets and
 * IsLeftOutOfAccessibility reads. childCount, child and indexOfChild each rebuild the same
 * filtered list, so their indices agree at each call.
 */
#include "toolkit/AccessibleTree.h"

#include <QAccessibleWidget>
#include <QList>
#include <QVariant>

namespace tavelo {

namespace {

// A widget whose accessible children are its child widgets, as Qt's own, less those left
// out; a top-level window reports itself as a window, or as a dialog while it is modal.
class PrunedWidgetAccessible : public QAccessibleWidget {
public:
    explicit PrunedWidgetAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    QAccessible::Role role() const override {
        if (!widget()->isWindow()) {
            // A widget that is not a window, such as a shape box, reports itself as a client area.
            return QAccessible::Client;
        }
        return widget()->isModal() ? QAccessible::Dialog : QAccessible::Window;
    }

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = children();
        if (index < 0 || index >= shown.size()) {
            return nullptr;
        }
        // The child's interface comes from Qt's normal lookup, so it may itself come from this
        // factory.
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        // A child that is not in the filtered list gets -1 from indexOf, the same as a left-out
        // one.
        return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // As Qt lists a widget's children (no windows, no rubber band), less the left-out ones.
    QList<QWidget*> children() const {
        QList<QWidget*> shown;
        for (QObject* object : widget()->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child != nullptr && !child->isWindow() && !IsLeftOutOfAccessibility(child) &&
                child->objectName() != QLatin1String("qt_rubberband")) {
                shown.append(child);
            }
        }
        return shown;
    }
};

QAccessibleInterface* PrunedWidgetFactory(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("tavelo::BorderlessWindow") ||
        className == QLatin1String("tavelo::ShapeBox")) {
        return new PrunedWidgetAccessible(widget);
    }
    if (className == QLatin1String("tavelo::Announcer")) {
        // An announcer keeps Qt's ordinary widget interface but reports the notification role.
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    // Other classes get nullptr, which leaves them to Qt's own interfaces.
    return nullptr;
}

}  // namespace

void LeaveOutOfAccessibility(QWidget* control) {
    if (control != nullptr) {
        // This is the same dynamic property a form can set, so both ways are read alike.
        control->setProperty(kLeftOutOfAccessibility, true);
    }
}

bool IsLeftOutOfAccessibility(const QWidget* control) {
    return control != nullptr && control->property(kLeftOutOfAccessibility).toBool();
}

void InstallAccessibleTree() {
    // After the first call the flag makes later calls do nothing.
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(PrunedWidgetFactory);
    }
}

}  // namespace tavelo
