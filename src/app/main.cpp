// Tavelo: one window in which the user chats with a bot.
#include <QApplication>

#include "answer/HttpRequest.h"
#include "app/CommandLine.h"
#include "app/ExitRoutine.h"
#include "app/MainWindow.h"
#include "decor/WindowShadow.h"
#include "settings/AppState.h"
#include "toolkit/WebEngineSetup.h"

int main(int argc, char** argv) {
    // --help, --version and unknown options are answered before anything opens a display.
    if (const auto status = tavelo::HandleCommandLine(argc, argv)) {
        return *status;
    }
    tavelo::PrepareWebEngineEnvironment();
    // libcurl's process-wide set-up is made here, before any answer worker can start, so
    // that no worker ever runs it beside another thread that uses the TLS library.
    tavelo::PrepareHttp();
    {
        QApplication app(argc, argv);
        tavelo::CreateAppState();
        tavelo::RegisterExitRoutine();
        tavelo::StartGdiPlus();
        auto* window = new tavelo::MainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // The loop ends when the last window has gone: Esc or any other close of the main
        // window.
        QApplication::exec();
    }
    // A worker may still be asking the answer service; nobody waits for it. Ending here, the
    // process does not tear down the libraries it is using under it.
    tavelo::EndProgram(0);
}
