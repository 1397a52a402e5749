# The Debian package of the installed program, made from the build tree with CPack:
#
#   cmake --build build && (cd build && cpack)      -> build/tavelo_<version>-1_<arch>.deb
#
# It holds what `cmake --install` puts in place, under /usr. The libraries come in through
# dependencies computed from the program (dpkg-shlibdeps, from dpkg-dev); Qt WebEngine's
# helper process and data follow from its library packages.
set(TAVELO_PACKAGE_CONTACT "The Tavelo developers <tavelo@users.noreply.github.com>"
    CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TAVELO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat with a bot in a small window")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavelo is a small chat program in Chinese: one user chats with a bot\n"
    "in a borderless window whose conversation shows as bubbles with\n"
    "avatars, in an embedded browser (Qt WebEngine). The bot's answers come\n"
    "from an online question-answering service over HTTPS.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/tavelo/tavelo)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: the page and the windows show Chinese text, and the
# answer service is reached over HTTPS (libcurl only recommends the certificate store).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei | fonts-noto-cjk, ca-certificates")
# Chinese input: Qt 6 carries the IBus frontend itself; fcitx5's comes in its own package. A
# Secret Service keeps the answer service's key off the disk in clear (without one it stays
# in chat.ini).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fcitx5-frontend-qt6")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-chinese-addons | ibus-libpinyin, gnome-keyring | keepassxc")

include(CPack)
