// Driving the real window (Form1) while long work goes on: a statement run
// with the run button, things done at moments of the work, and Esc pressed
// at one of them. The moments are the work's own: its first chance to let
// the window paint (timers fire only then, since the work holds the window's
// thread), or the progress strip showing. Nothing waits for a fixed time, and
// nothing scheduled outlives the test: clear() (or the object's end) drops
// whatever has not happened yet.
#pragma once

#include "app/Unit1.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

class WindowWork {
public:
    // Types statement into the editor and clicks "SQL-Запрос"; returns when the run has ended.
    static void run(const QString& statement)
    {
        Form1->Memo1->SetText(statement);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    }

    // What the progress strip over the grid (or another control) says now;
    // empty while it is hidden.
    static QString stripText(QWidget* over = nullptr)
    {
        for (QLabel* strip : (over ? over : Form1->DBGrid1)->findChildren<QLabel*>(QStringLiteral("WorkStrip")))
            if (strip->isVisible())
                return strip->text();
        return QString();
    }

    // Does what at the first moment the window takes its events again: during
    // work started right after this call, the work's first paint.
    void soon(const std::function<void()>& what) { after(0, what); }

    // Does what once the progress strip shows over `over` (the grid when
    // null): the work has gone on for a while and the window paints.
    void whenStripShows(const std::function<void()>& what, QWidget* over = nullptr)
    {
        poll([over] { return !stripText(over).isEmpty(); }, what);
    }

    // Does what once condition holds, asked at every chance the window has.
    void poll(const std::function<bool()>& condition, const std::function<void()>& what)
    {
        auto* timer = new QTimer(owner());
        timer->setInterval(1);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, what] {
            if (!condition())
                return;
            timer->stop();
            timer->deleteLater();
            what();
        });
        timer->start();
    }

    // Presses Esc now, as the user does, and starts the clock of reportStop.
    void pressEsc(QWidget* to = nullptr)
    {
        m_sinceEsc.start();
        QTest::keyClick(to ? to : Form1->Memo1, Qt::Key_Escape);
    }

    // Presses Esc once the strip shows: the work is under way.
    void pressEscWhenStripShows(QWidget* over = nullptr)
    {
        whenStripShows([this] { pressEsc(); }, over);
    }

    // Tells how long after Esc the work ended: a figure to read, not a bound.
    void reportStop(const char* what) const
    {
        qInfo("the %s ended %lld ms after Esc", what, m_sinceEsc.isValid() ? m_sinceEsc.elapsed() : -1);
    }

    // Drops everything scheduled that has not happened yet.
    void clear()
    {
        m_owner.reset();
        m_sinceEsc.invalidate();
    }

private:
    void after(int ms, const std::function<void()>& what)
    {
        auto* timer = new QTimer(owner());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, what] {
            timer->deleteLater();
            what();
        });
        timer->start(ms);
    }
    QObject* owner()
    {
        if (!m_owner)
            m_owner = std::make_unique<QObject>();
        return m_owner.get();
    }

    std::unique_ptr<QObject> m_owner;
    QElapsedTimer m_sinceEsc;
};
