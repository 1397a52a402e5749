/*
 * Opens a fresh xcb connection to the default display, interns the _NET_WM_CM_S atom for its
 * screen and asks which window owns that selection; any failure along the way counts as no owner.
 */
#include "CompositorSelection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tavelo::test {

bool CompositorSelectionOwned() {
    int screen = 0;
    // A null display name means DISPLAY from the environment; screen receives that display's
    // default screen number.
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // The closer is set before the error check, so a connection in error is also disconnected.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> closer(connection,
                                                                              &xcb_disconnect);
    if (xcb_connection_has_error(connection)) {
        return false;
    }
    // Screen 0 gives _NET_WM_CM_S0.
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    // only_if_exists is 0, so the atom is created when it is missing; xcb replies are malloc'd,
    // hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    if (!atom) {
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom),
                                      nullptr),
        &std::free);
    return owner && owner->owner != XCB_NONE;
}

}  // namespace tavelo::test
