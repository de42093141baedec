#include "application.h"

#include "form.h"
#include "hints.h"
#include "memoryreserve.h"
#include "platform/dialogs/messagebox.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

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
            report(e);
        } catch (const std::bad_alloc&) {
            if (Application)
                Application->HandleOutOfMemory();
        } catch (const std::exception& e) {
            report(Exception(QString::fromLocal8Bit(e.what())));
        } catch (...) {
            report(Exception(QStringLiteral("Unknown failure")));
        }
        return false;
    }

private:
    static void report(const Exception& e)
    {
        if (Application)
            Application->HandleException(e);
    }
};

// Qt reads options such as -platform, -style or -reverse from the arguments
// it is given, so it is given none: only the program's path.
int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

// The program's icon, when the program carries one among its resources.
const QString kProgramIcon = QStringLiteral(":/program/icon.png");

void cancelMouseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (QWidget* grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}

QString className(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

}  // namespace

TApplication::TApplication(const char* programPath)
{
    if (!QCoreApplication::instance()) {
        g_argv[0] = const_cast<char*>(programPath);
        m_qt = std::make_unique<GuardedQApplication>(g_argc, g_argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    // Read as PNG with no guessing: a reader left to guess the format loads
    // every image-format plugin (and libjpeg) at start to ask each of them.
    if (QFileInfo::exists(kProgramIcon)) {
        QImageReader icon(kProgramIcon, "PNG");
        icon.setAutoDetectImageFormat(false);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.read())));
    }
    // Hints are on for the whole program.
    QApplication::setStyle(new HintStyle());
    m_hints = std::make_unique<HintWatcher>();
    qApp->installEventFilter(m_hints.get());
    memoryreserve::hold();
    Application = this;
    SetFailureHandler(this);
}

TApplication::~TApplication()
{
    destroyMainForm();
    m_hints.reset();
    if (Application == this) {
        Application = nullptr;
        SetFailureHandler(nullptr);
    }
}

void TApplication::Initialize()
{
}

QString TApplication::ShownHint() const
{
    return m_hints->shownHint();
}

void TApplication::addForm(TForm* form, std::function<void()> clearReference)
{
    if (!m_mainForm) {
        m_mainForm = form;
        form->setEndsProgram(true);
        m_clearMainFormReference = std::move(clearReference);
    }
}

void TApplication::destroyMainForm()
{
    // A form someone else destroyed leaves its reference to them.
    if (m_mainForm) {
        delete m_mainForm.data();
        if (m_clearMainFormReference)
            m_clearMainFormReference();
    }
    m_clearMainFormReference = nullptr;
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    m_mainForm->show();
    QApplication::exec();
    destroyMainForm();
}

QString WithFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void TApplication::HandleException(const Exception& e)
{
    // Saying what failed takes memory of its own (the box, its icon looked up
    // in the desktop's theme, its text laid out), and the failure may be that
    // memory has run out: the reserve makes room for it, and is taken again
    // once the box is done with. Qt does not recover from an allocation that
    // fails half-way, so the room is made before, not after a first try.
    memoryreserve::release();
    try {
        if (OnException)
            OnException(e);
        else
            ShowException(e);
    } catch (const std::bad_alloc&) {
        std::fputs("Out of memory: a failure could not be shown\n", stderr);
    }
    memoryreserve::hold();
}

void TApplication::HandleOutOfMemory()
{
    memoryreserve::release();
    HandleException(Exception(QStringLiteral("Out of memory")));
}

void TApplication::ShowException(const Exception& e)
{
    cancelMouseCapture();
    if (dynamic_cast<const EAbort*>(&e))
        return;
    ShowMessageBox({nullptr, m_title, WithFullStop(e.Message()), QMessageBox::Critical});
}

QString StartupFailureText(const QString& className, const QString& module, const QString& message)
{
    return QStringLiteral("Exception %1 in module %2.\n%3").arg(className, module, WithFullStop(message));
}

int RunProgram(const char* programPath, const std::function<void()>& steps)
{
    const QString module = QFileInfo(QString::fromLocal8Bit(programPath)).fileName();
    // Without a display Qt would abort with a page of plugin diagnostics.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "%s: no display to show the window on (DISPLAY is not set).\n", qPrintable(module));
        return 1;
    }
    std::unique_ptr<TApplication> application;
    const auto fail = [&](const std::type_info& type, const QString& message) {
        const QString text = StartupFailureText(className(type), module, message);
        std::fprintf(stderr, "%s\n", qPrintable(text));
        if (application)
            ShowMessageBox({nullptr, QStringLiteral("Application Error"), text, QMessageBox::Critical});
        return 1;
    };
    try {
        application = std::make_unique<TApplication>(programPath);
        steps();
    } catch (const Exception& e) {
        return fail(typeid(e), e.Message());
    } catch (const std::exception& e) {
        return fail(typeid(e), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return fail(type ? *type : typeid(void), QStringLiteral("Unknown failure"));
    }
    return 0;
}
