// A program that starts the way the real one does, for tests that need a
// process of its own: what the message boxes would show goes to standard
// output. Its first argument chooses the case; all arguments are also
// handed to the start-up, which must ignore them.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "engine/router/engines.h"
#include "query/session.h"
#include "platform/application/application.h"
#include "platform/dialogs/messagebox.h"

#include <QApplication>
#include <QProxyStyle>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

class EProbeFailure : public Exception {
public:
    using Exception::Exception;
};

namespace {

// A window whose design cannot be loaded.
class TBrokenForm : public TForm {
public:
    TBrokenForm()
    {
        new QWidget(Client());
        throw EProbeFailure(QStringLiteral("Design resource not found"));
    }
};

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const QByteArray probe = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    SetMessageBoxInterceptor([](const MessageBoxRequest& box) {
        print(QStringLiteral("box: %1 | %2 | %3").arg(box.caption, box.text).arg(int(box.icon)));
    });
    return RunProgram(argv[0], [&] {
        Application->Initialize();
        InstallSessionEngines({makeStandardEngine, makeServerEngine});
        InstallScreenSessionUser();
        Application->SetTitle(QStringLiteral("Velmora 1.0"));
        if (probe == "broken-design") {
            TBrokenForm* broken = nullptr;
            Application->CreateForm(broken);
        }
        if (probe == "standard-failure")
            throw std::runtime_error("resource limit");
        Application->CreateForm(Form1);
        print(QStringLiteral("platform: %1").arg(QGuiApplication::platformName()));
        print(QStringLiteral("arguments: %1").arg(QCoreApplication::arguments().size()));
        const QStyle* style = QApplication::style();
        if (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
            style = proxy->baseStyle();
        print(QStringLiteral("style: %1").arg(style->name()));
        print(QStringLiteral("direction: %1").arg(QGuiApplication::isRightToLeft() ? "rtl" : "ltr"));
        print(QStringLiteral("title: %1").arg(Form1->windowTitle()));
        QTimer::singleShot(100, Form1->Button3, [] { Form1->Button3->click(); });
        Application->Run();
        print(QStringLiteral("ended"));
    });
}
