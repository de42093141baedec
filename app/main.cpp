// The program's entry: the application object's four start-up steps, then exit
// code 0. A failure before the message loop runs ends the program with exit
// code 1 after the "Application Error" box. Arguments are never looked at.

#include "Unit1.h"
#include "sessionuser.h"
#include "engine/router/engines.h"
#include "query/session.h"
#include "platform/application/application.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int, char** argv)
{
    // Past a file-size limit a write must fail and be reported (a spool, the
    // database, a statement file), not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // The window's outer size and its fixed margins are pixels; a screen of
    // another resolution scales the controls through the font's height alone.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    const int code = RunProgram(argv[0], [] {
        Application->Initialize();
        InstallSessionEngines({makeStandardEngine, makeServerEngine});
        InstallScreenSessionUser();
        Application->SetTitle(QStringLiteral("Velmora 1.0"));
        Application->CreateForm(Form1);
        Application->Run();
    });
    // The session's connections close before the program's statics go (each
    // waits on its server for as long as a stop may take). A library call
    // still under way after that keeps its libraries: the program ends
    // without running their finalizers beside it.
    ReplaceDefaultSession(nullptr);
    if (callsLeftRunning()) {
        std::fflush(nullptr);
        std::quick_exit(code);
    }
    return code;
}
