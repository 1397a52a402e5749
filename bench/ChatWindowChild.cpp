/*
 * Runs the program's chat window as a bench's child process: it prepares the web engine, refuses
 * the page's outside requests through a blocker on the default profile, points the run directory
 * at `directory`, creates the app state and window, and calls `loaded` whenever the chat view
 * finishes a load.
 */
#include "ChatWindowChild.h"

#include <QApplication>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "app/ExitRoutine.h"
#include "app/MainWindow.h"
#include "platform/FileSystem.h"
#include "settings/AppState.h"
#include "support/WebRequestBlocker.h"
#include "toolkit/ChatView.h"
#include "toolkit/WebEngineSetup.h"

namespace tavelo::bench {

int RunChatWindowChild(int argc, char** argv, const char* directory, void (*loaded)()) {
    PrepareWebEngineEnvironment();
    QApplication app(argc, argv);
    test::WebRequestBlocker blocker;
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&blocker);
    OverrideRunDirectory(directory);
    CreateAppState();
    RegisterExitRoutine();
    auto* window = new MainWindow;
    // The load's success flag is ignored, so `loaded` runs after a failed load too, and again on
    // every later load of the view.
    QObject::connect(window->chatView(), &QWebEngineView::loadFinished,
                     [loaded](bool) { loaded(); });
    window->show();
    return QApplication::exec();
}

}  // namespace tavelo::bench
