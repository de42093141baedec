// The program's entry: the application object's four start-up steps, then exit
// code 0. A failure before the message loop runs ends the program with exit
// code 1 after the "Application Error" box. Arguments are never looked at.

#include "Unit1.h"
#include "platform/application.h"

int main(int, char** argv)
{
    return RunProgram(argv[0], [] {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Velmora 1.0"));
        Application->CreateForm(Form1);
        Application->Run();
    });
}
