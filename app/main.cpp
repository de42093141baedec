// The program's entry: the application object's four steps, then exit code 0.
// A failure before the message loop runs ends the program with exit code 1.

#include "Unit1.h"
#include "platform/application.h"

#include <cstdio>
#include <typeinfo>

int main(int, char** argv)
{
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(argv[0]);
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Velmora 1.0"));
        Application->CreateForm(Form1);
        Application->Run();
    } catch (const Exception& e) {
        if (app)
            TApplication::ShowStartupFailure(QStringLiteral("Exception"), e.Message());
        else
            std::fprintf(stderr, "Application Error: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        if (app)
            TApplication::ShowStartupFailure(QString::fromLatin1(typeid(e).name()), QString::fromLocal8Bit(e.what()));
        else
            std::fprintf(stderr, "Application Error: %s\n", e.what());
        return 1;
    }
    return 0;
}
