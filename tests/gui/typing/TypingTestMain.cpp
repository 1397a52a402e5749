// Runs the typing tests on a display of their own, inside one QApplication as the program
// runs. With --input-method=ibus or --input-method=fcitx the application gets an IBus or an
// fcitx5 daemon and types through it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <iostream>
#include <optional>

#include "TypingDesktop.h"
#include "toolkit/WebEngineSetup.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    using Framework = tavelo::test::TypingDesktop::Framework;
    std::optional<Framework> framework;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--input-method=ibus") == 0) {
            framework = Framework::kIBus;
        } else if (std::strcmp(argv[i], "--input-method=fcitx") == 0) {
            framework = Framework::kFcitx;
        }
    }
    auto& desktop = tavelo::test::Desktop();
    if (!desktop.StartDisplay()) {
        std::cerr << "Xvfb did not start\n";
        return 1;
    }
    if (framework) {
        if (!desktop.StartInputMethod(*framework)) {
            std::cerr << desktop.InputMethodProblem() << "\n";
        }
    } else {
        qunsetenv("QT_IM_MODULE");  // keys reach the window as the X server sends them
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    tavelo::PrepareWebEngineEnvironment();
    int result = 0;
    {
        QApplication app(argc, argv);
        tavelo::test::TypingDesktop::SwitchAutoRepeatOff();
        result = RUN_ALL_TESTS();
    }
    return result;
}
