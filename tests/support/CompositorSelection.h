// Whether a compositing manager runs on the display, asked of the X server over a connection
// of the test's own: the owner of the selection _NET_WM_CM_S<screen>, by which one announces
// itself. Tests compare the program's own view with this.
#pragma once

namespace tavelo::test {

// True when the selection has an owner; false when it has none or the display cannot be
// reached.
bool CompositorSelectionOwned();

}  // namespace tavelo::test
