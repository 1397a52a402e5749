// Runs the window tests inside one QApplication, as the program itself runs, on an X display
// of the process's own: the tests run side by side, and on a shared display one test's window
// would take the keyboard focus another test waits for, or see its compositing manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>

#include "support/VirtualScreen.h"
#include "toolkit/WebEngineSetup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    tavelo::test::VirtualScreen screen;
    if (!screen.Start()) {
        std::cerr << "Xvfb did not start\n";
        return 1;
    }
    setenv("DISPLAY", screen.display().c_str(), 1);
    // A virtual screen has no GPU to share.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    tavelo::PrepareWebEngineEnvironment();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
