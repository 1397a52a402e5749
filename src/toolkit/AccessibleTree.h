// What assistive technology (screen readers) sees of the program's windows: each window as a
// window (a dialog while modal), and none of the controls that only decorate it.
#pragma once

#include <QWidget>

namespace tavelo {

// The property that leaves a control, and all it holds, out of the tree that assistive
// technology reads (a hidden work surface, a line that only decorates, an empty overlay).
// It can be set in a form as a dynamic property.
inline constexpr char kLeftOutOfAccessibility[] = "leftOutOfAccessibility";

void LeaveOutOfAccessibility(QWidget* control);
bool IsLeftOutOfAccessibility(const QWidget* control);

// Makes the program's windows and shape boxes report their children without the ones left
// out, and announcers (Announcer.h) report themselves as notifications. Call once the QApplication
// exists; calling again does nothing more.
void InstallAccessibleTree();

}  // namespace tavelo
