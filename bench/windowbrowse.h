// The window side of the benchmarks: start the real window offscreen, then run
// the statement in the editor and browse its result with the grid's keys,
// timing each step and the process's memory around them.
#pragma once

#include "measure.h"

#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "platform/application.h"

#include <QTest>
#include <cstdio>
#include <cstdlib>

namespace measure {

struct BrowseFigures {
    double firstScreen = 0;
    double ctrlEnd = 0;
    double pageUpsFromEnd = 0;
    double ctrlHome = 0;
    double pageDowns = 0;
    Memory before;
    Memory after;
    QString lastLine;   // the first two cells of the last row
};

[[noreturn]] inline void stop(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(2);
}

inline void openWindow()
{
    Application->Initialize();
    InstallScreenSessionUser();
    Application->SetTitle(QStringLiteral("Velmora 1.0"));
    Application->CreateForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        stop("the window was not shown");
}

inline void setStatement(const QString& text)
{
    Form1->Memo1->SetText(QString());
    QTest::keyClicks(Form1->Memo1, text);
    QCoreApplication::processEvents();
}

// Clicks "SQL-Запрос" and waits for the grid to be painted.
inline void clickRun()
{
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    Form1->DBGrid1->viewport()->repaint();
}

inline BrowseFigures browseResult()
{
    BrowseFigures f;
    f.before = memory();
    resetPeak();
    TDBGrid* grid = Form1->DBGrid1;
    const auto key = [grid](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(grid, k, modifiers);
        grid->viewport()->repaint();
    };
    f.firstScreen = ms(clickRun);
    if (!Form1->Query1->Active())
        stop("the query did not open");
    grid->setFocus();
    f.ctrlEnd = ms([&] { key(Qt::Key_End, Qt::ControlModifier); });
    const int last = Form1->Query1->WindowRowCount() - 1;
    f.lastLine = Form1->Query1->CellText(last, 0) + QStringLiteral(" ") + Form1->Query1->CellText(last, 1);
    f.pageUpsFromEnd = ms([&] {
        for (int i = 0; i < 100; ++i)
            key(Qt::Key_PageUp);
    });
    f.ctrlHome = ms([&] { key(Qt::Key_Home, Qt::ControlModifier); });
    f.pageDowns = ms([&] {
        for (int i = 0; i < 100; ++i)
            key(Qt::Key_PageDown);
    });
    f.after = memory();
    return f;
}

}  // namespace measure
