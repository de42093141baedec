// Driving the real window (Form1) while long work goes on: a statement run
// with the run button, things done at moments of the work (timers fire while
// the window paints), and Esc pressed at one of them, timed.
#pragma once

#include "app/Unit1.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <functional>

class WindowWork {
public:
    // Types statement into the editor and clicks "SQL-Запрос"; returns when the run has ended.
    static void run(const QString& statement)
    {
        Form1->Memo1->SetText(statement);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    }

    // Does what ms milliseconds from now, while the work goes on.
    static void at(int ms, const std::function<void()>& what) { QTimer::singleShot(ms, Form1, what); }

    void pressEscAt(int ms)
    {
        at(ms, [this] {
            m_sinceEsc.start();
            QTest::keyClick(Form1->Memo1, Qt::Key_Escape);
        });
    }

    // Tells how long after Esc the work ended: a figure to read, not a bound.
    void reportStop(const char* what) const
    {
        qInfo("the %s ended %lld ms after Esc", what, m_sinceEsc.isValid() ? m_sinceEsc.elapsed() : -1);
    }

private:
    QElapsedTimer m_sinceEsc;
};
