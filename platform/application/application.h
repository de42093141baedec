// The application object: owns Qt's application, the main form, the message
// loop, the hints and the exception box. One instance, reachable as Application.
#pragma once

#include "dispatch.h"
#include "form.h"
#include "core/exception.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <new>

class HintWatcher;
class QApplication;

class TApplication final : public FailureHandler {
public:
    // Qt is given only the program's path, never its command-line arguments.
    // Where a QApplication already exists (a test's), it is used as it is.
    explicit TApplication(const char* programPath);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The first start-up step. This platform has no start-up hook of its
    // own to run (no component object model to initialise).
    void Initialize();

    QString Title() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // Creates the form with ref pointing at it from the start of its
    // construction; the first form created becomes the main form.
    template <class T>
    void CreateForm(T*& ref)
    {
        void* storage = ::operator new(sizeof(T));
        ref = static_cast<T*>(storage);
        try {
            new (storage) T();
        } catch (...) {
            ref = nullptr;
            ::operator delete(storage);
            throw;
        }
        addForm(ref, [&ref] { ref = nullptr; });
    }

    // Shows the main form and processes messages until it closes, then
    // destroys it with all its components.
    void Run();

    TForm* MainForm() const { return m_mainForm; }

    // The hint on screen, empty when none is.
    QString ShownHint() const;

    // The exception box: any mouse capture is cancelled first; EAbort is
    // silent; otherwise the message with the full-stop rule, caption Title,
    // error icon and one OK button, owned by the application.
    void ShowException(const Exception& e);

    // Where every failure that ends an event handler goes: OnException when
    // set, otherwise ShowException.
    std::function<void(const Exception&)> OnException;
    void HandleException(const Exception& e) override;

    // A failure for want of memory, handled as "Out of memory" with the room
    // of a reserve held back for it, so that even its message can be made.
    void HandleOutOfMemory() override;

private:
    void addForm(TForm* form, std::function<void()> clearReference);
    void destroyMainForm();

    std::unique_ptr<QApplication> m_qt;  // null when a QApplication was there before
    std::unique_ptr<HintWatcher> m_hints;
    QString m_title;
    QPointer<TForm> m_mainForm;
    std::function<void()> m_clearMainFormReference;
};

extern TApplication* Application;

// Appends "." when the message is not empty and its last character's code is
// greater than that of the full stop.
QString WithFullStop(const QString& message);

// Runs the start-up steps with the application object in place and returns the
// exit code: 0 when the message loop has ended; 1 after a failure before or
// outside the message loop, which is shown in the "Application Error" box.
int RunProgram(const char* programPath, const std::function<void()>& steps);

// The text of the "Application Error" box for a failure of the given class.
QString StartupFailureText(const QString& className, const QString& module, const QString& message);
