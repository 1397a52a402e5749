#include "toolkit/Announcer.h"

#include "toolkit/AccessibleTree.h"

namespace tavelo {

Announcer::Announcer(QWidget* window) : QWidget(window) {
    InstallAccessibleTree();  // which gives it the role of a notification
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcer::announce(const QString& text) {
    setAccessibleName(text);
    // A notification is spoken when it shows.
    hide();
    show();
}

void Announce(QWidget* control, const QString& text) {
    if (control == nullptr) {
        return;
    }
    QWidget* window = control->window();
    auto* announcer = window->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
    if (announcer == nullptr) {
        announcer = new Announcer(window);
    }
    announcer->announce(text);
}

}  // namespace tavelo
