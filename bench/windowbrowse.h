// The window side of the benchmarks: start the real window offscreen, then run
// the statement in the editor and browse its result with the grid's keys,
// timing each step and the process's memory around them. Nothing a benchmark
// runs may wait for a person: a message box, a login, a file dialog or a popup
// menu that nobody answers ends the run with what it would have shown.
#pragma once

#include "measure.h"

#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "engine/router/engines.h"
#include "platform/application/application.h"
#include "platform/dialogs/filedialog.h"
#include "platform/dialogs/logindialog.h"
#include "platform/dialogs/messagebox.h"
#include "platform/application/popupmenu.h"
#include "query/session.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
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

[[noreturn]] inline void stop(const QString& what)
{
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(what));
    std::exit(2);
}

// Every box or dialog that would wait for an answer ends the run instead. A
// benchmark that means to answer one (a login, a file to open) installs its
// own interceptor after this.
inline void refuseModals()
{
    SetMessageBoxInterceptor([](const MessageBoxRequest& box) {
        stop(QStringLiteral("a message box would wait for an answer: \"%1\": %2").arg(box.caption, box.text));
    });
    SetLoginDialogInterceptor([](TLoginDialog& dialog) {
        stop(QStringLiteral("a login would wait for an answer: %1").arg(dialog.DatabaseName->text()));
    });
    SetFileDialogInterceptor([](const TFileDialog&) -> std::optional<FileDialogChoice> {
        stop(QStringLiteral("a file dialog would wait for an answer"));
    });
    SetPopupInterceptor([](TPopupMenu*, const QPoint&) { stop(QStringLiteral("a popup menu would wait for a choice")); });
}

// The program's window as it starts, with the program's engines and its user
// side on the screen.
inline void openWindow()
{
    refuseModals();
    Application->Initialize();
    InstallSessionEngines({makeStandardEngine, makeServerEngine});
    InstallScreenSessionUser();
    Application->SetTitle(QStringLiteral("Velmora 1.0"));
    Application->CreateForm(Form1);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1))
        stop(QStringLiteral("the window was not shown"));
}

// The benchmarks' tables hold rows 1 to N named "name <id>": Ctrl+End must
// have shown the last of them, whatever it took.
inline void checkLastRow(const BrowseFigures& f, qint64 rows)
{
    const QString expected = QStringLiteral("%1 name %1").arg(rows);
    if (f.lastLine != expected)
        stop(QStringLiteral("Ctrl+End showed \"%1\", not the last row \"%2\"").arg(f.lastLine, expected));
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
        stop(QStringLiteral("the query did not open"));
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
