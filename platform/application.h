// The application object: owns Qt's application, the main form, the message
// loop and the exception box. One instance, reachable as Application.
#pragma once

#include "exception.h"

#include <QString>
#include <memory>
#include <new>

class QApplication;
class TForm;

class TApplication {
public:
    // Qt is given only the program name: command-line arguments are ignored.
    explicit TApplication(const char* programPath);
    ~TApplication();

    void Initialize();

    QString Title() const { return m_title; }
    void SetTitle(const QString& title);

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
        AddForm(ref);
    }

    // Shows the main form and processes messages until it closes.
    void Run();

    TForm* MainForm() const { return m_mainForm; }

    // The exception box: silent for EAbort, otherwise the message with the
    // full-stop rule, caption Title, error icon and one OK button.
    void ShowException(const Exception& e);

    // The start-up failure box, titled "Application Error".
    static void ShowStartupFailure(const QString& kind, const QString& message);

private:
    void AddForm(TForm* form);

    std::unique_ptr<QApplication> m_qt;
    QString m_title;
    TForm* m_mainForm = nullptr;
};

extern TApplication* Application;

// Appends "." when the message is not empty and its last character's code is
// greater than that of the full stop.
QString WithFullStop(const QString& message);
