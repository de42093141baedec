#include "application.h"

#include "form.h"
#include "hintstyle.h"
#include "messagebox.h"

#include <QApplication>
#include <QWidget>

TApplication* Application = nullptr;

namespace {

// Last line of defence: a failure that escapes an event handler that did not
// go through Dispatch still reaches the exception box, never Qt's loop.
class GuardedQApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception& e) {
            if (Application)
                Application->ShowException(e);
        } catch (const std::exception& e) {
            if (Application)
                Application->ShowException(Exception(QString::fromLocal8Bit(e.what())));
        }
        return false;
    }
};

int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

TApplication::TApplication(const char* programPath)
{
    g_argv[0] = const_cast<char*>(programPath);
    m_qt = std::make_unique<GuardedQApplication>(g_argc, g_argv);
    Application = this;
}

TApplication::~TApplication()
{
    delete m_mainForm;
    m_mainForm = nullptr;
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    QApplication::setStyle(new HintStyle());
}

void TApplication::SetTitle(const QString& title)
{
    m_title = title;
    QApplication::setApplicationDisplayName(QString());
}

void TApplication::AddForm(TForm* form)
{
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    m_mainForm->show();
    QApplication::exec();
    delete m_mainForm;
    m_mainForm = nullptr;
}

QString WithFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const Exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    ShowMessageBox({nullptr, m_title, WithFullStop(e.Message()), QMessageBox::Critical});
}

void TApplication::ShowStartupFailure(const QString& kind, const QString& message)
{
    const QString text = QStringLiteral("Exception %1.\n\n%2").arg(kind, WithFullStop(message));
    ShowMessageBox({nullptr, QStringLiteral("Application Error"), text, QMessageBox::Critical});
}
