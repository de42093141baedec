// The statement-file dialogs: what they give the toolkit's dialog, what they
// remember, and when Execute reports a choice.
#include "platform/dialogs/filedialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Label and pattern alternate, separated by bars, which makes two entries. FilterIndex counts them
// from 1, so 2 is the TXT entry. Prepare hands the toolkit only the labels, as
// toolkitDialogSettings checks.
const QString kFilter = QStringLiteral("SQL-файлы (*.sql)|*.sql|TXT-файлы (*.txt)|*.txt");

// The default extension is in capitals, which is why a bare name ends in .SQL below unless a file
// with another spelling of it exists.
void configure(TFileDialog& dialog)
{
    dialog.DefaultExt = QStringLiteral("SQL");
    dialog.Filter = kFilter;
}

// The names the dialog lists in its folder, sorted.
QStringList listed(QFileDialog& dialog)
{
    // Found by the object name that Qt's own widget dialog gives its list; a native dialog would
    // have no such child.
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    QStringList names;
    // A marker instead of an empty list, so that a missing view can't be taken for an empty
    // folder.
    if (!view)
        return {QStringLiteral("<no list>")};
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    // Sorting makes the result independent of the view's order. Capitals come before small
    // letters, so E.TXT precedes d.txt.
    names.sort();
    return names;
}

}  // namespace

// Most tests run Execute against an interceptor that stands in for the user: it records what the
// dialog proposes and returns m_answer. The last two remove it and drive the toolkit's real dialog
// from a timer.
class TestFileDialog : public QObject {
    Q_OBJECT

    std::optional<FileDialogChoice> m_answer;
    // File name and filter index at the moment of each intercepted Execute, before the answer is
    // applied.
    QList<QPair<QString, int>> m_proposed;

private slots:
    // m_answer is not reset here, so a test that calls Execute with the interceptor in place has
    // to set it first.
    void init()
    {
        m_proposed.clear();
        SetFileDialogInterceptor([this](const TFileDialog& dialog) {
            m_proposed << qMakePair(dialog.FileName, dialog.FilterIndex);
            return m_answer;
        });
    }
    // The interceptor captures this test object, so it is not left installed after a test.
    void cleanup() { SetFileDialogInterceptor({}); }

    void remembersOnlyAChoice()
    {
        TSaveDialog dialog(nullptr);
        configure(dialog);
        QCOMPARE(dialog.FileName, QString());
        QCOMPARE(dialog.FilterIndex, 1);

        m_answer = FileDialogChoice{"/tmp/a.txt", 2};
        QVERIFY(dialog.Execute());
        // An empty answer stands for Cancel: Execute returns false, and both the name and the
        // filter index keep their last values.
        m_answer = std::nullopt;
        QVERIFY(!dialog.Execute());
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/a.txt"));
        QCOMPARE(dialog.FilterIndex, 2);
        m_answer = FileDialogChoice{"/tmp/b.sql", 1};
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, QStringLiteral("/tmp/b.sql"));
        QCOMPARE(dialog.FilterIndex, 1);

        // Each use proposed what the last choice left.
        const QList<QPair<QString, int>> proposed{{"", 1}, {"/tmp/a.txt", 2}, {"/tmp/a.txt", 2}};
        // The third use proposes the same as the second, because the one between them was
        // cancelled.
        QCOMPARE(m_proposed, proposed);
    }

    void eachDialogItsOwnMemory()
    {
        TOpenDialog opening(nullptr);
        TSaveDialog saving(nullptr);
        configure(opening);
        configure(saving);
        m_answer = FileDialogChoice{"/tmp/opened.sql", 2};
        QVERIFY(opening.Execute());
        QCOMPARE(saving.FileName, QString());
        QCOMPARE(saving.FilterIndex, 1);
    }

    void chosenPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");  // empty: as if cancelled
        const QString folder = QStringLiteral("/tmp/");
        QTest::newRow("bare name gets .SQL") << "/tmp/stmt" << "/tmp/stmt.SQL";
        QTest::newRow("txt kept") << "/tmp/stmt.txt" << "/tmp/stmt.txt";
        QTest::newRow("any extension kept") << "/tmp/stmt.query" << "/tmp/stmt.query";
        // Only the last part of the path is searched for an extension; the dot in v1.0 doesn't
        // count.
        QTest::newRow("dot in the folder only") << "/tmp/v1.0/stmt" << "/tmp/v1.0/stmt.SQL";
        QTest::newRow("relative to the working folder") << "rel.sql" << QDir::current().absoluteFilePath("rel.sql");
        // 5 characters of folder, 250 of name and 4 of extension make 259, the longest path
        // accepted.
        QTest::newRow("259 characters fit") << folder + QString(250, u'x') + ".sql"
                                            << folder + QString(250, u'x') + ".sql";
        QTest::newRow("260 characters do not") << folder + QString(251, u'x') + ".sql" << "";
        // As typed, this is 5 + 251 = 256 characters and would fit. The added .SQL makes it 260,
        // so the length has to be judged after the extension is appended.
        QTest::newRow("260 once .SQL is appended") << folder + QString(251, u'x') << "";
        QTest::newRow("far longer") << folder + QString(2000, u'x') + ".sql" << "";
    }
    void chosenPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        TOpenDialog dialog(nullptr);
        configure(dialog);
        // An earlier choice is put in place so that a refused path can be seen to leave it alone.
        // The filter index likewise stays at 1 although the answer carries 2.
        dialog.FileName = QStringLiteral("/tmp/earlier.sql");
        m_answer = FileDialogChoice{typed, 2};
        QCOMPARE(dialog.Execute(), !fileName.isEmpty());
        QCOMPARE(dialog.FileName, fileName.isEmpty() ? QStringLiteral("/tmp/earlier.sql") : fileName);
        QCOMPARE(dialog.FilterIndex, fileName.isEmpty() ? 1 : 2);
    }

    // A bare name used to miss an existing file whose extension is lower-case.
    void extensionInAnotherCase_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        for (const bool saving : {false, true}) {
            const char* mode = saving ? "save" : "open";
            QTest::addRow("%s, lower-case file there", mode) << saving << QStringList{"lf.sql"} << "lf" << "lf.sql";
            QTest::addRow("%s, mixed-case file there", mode) << saving << QStringList{"lf.Sql"} << "lf" << "lf.Sql";
            // An exact match with the default extension wins over another spelling beside it.
            QTest::addRow("%s, default extension there", mode)
                << saving << QStringList{"lf.SQL", "lf.sql"} << "lf" << "lf.SQL";
            // With two other spellings there is no single match to take, so the default extension
            // is appended although no such file exists.
            QTest::addRow("%s, two others: none chosen", mode)
                << saving << QStringList{"lf.sql", "lf.Sql"} << "lf" << "lf.SQL";
            QTest::addRow("%s, no file there", mode) << saving << QStringList{"other.sql"} << "lf" << "lf.SQL";
            // Only the extension is compared without regard to case. LF and lf are different
            // names, so LF.sql is not picked up.
            QTest::addRow("%s, name itself in another case", mode)
                << saving << QStringList{"LF.sql"} << "lf" << "lf.SQL";
            // A typed extension is final: the existing lf.SQL does not change it.
            QTest::addRow("%s, extension typed", mode) << saving << QStringList{"lf.SQL"} << "lf.sql" << "lf.sql";
            QTest::addRow("%s, other extension kept", mode) << saving << QStringList{"lf.TXT"} << "lf.txt"
                                                            << "lf.txt";
        }
    }
    void extensionInAnotherCase()
    {
        QFETCH(bool, saving);
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir folder;
        for (const QString& name : existing) {
            // Opening for writing is enough to create the file. Names differing only in case need
            // a file system that tells them apart, or two of them would end up as one file.
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TOpenDialog opening(nullptr);
        TSaveDialog savingDialog(nullptr);
        // Both dialogs are built and one is used through the base class. The cast gives the two
        // arms of the conditional a common type.
        TFileDialog& dialog = saving ? static_cast<TFileDialog&>(savingDialog) : opening;
        configure(dialog);
        m_answer = FileDialogChoice{folder.filePath(typed), 1};
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, folder.filePath(chosen));
    }

    void toolkitDialogSettings_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void toolkitDialogSettings()
    {
        QFETCH(bool, saving);
        QTemporaryDir folder;
        TOpenDialog opening(nullptr);
        TSaveDialog savingDialog(nullptr);
        TFileDialog& settings = saving ? static_cast<TFileDialog&>(savingDialog) : opening;
        configure(settings);
        QFileDialog dialog;
        // Prepare is called directly, so the settings can be read from a dialog that is never run.
        settings.Prepare(dialog);
        QCOMPARE(dialog.acceptMode(), saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        QCOMPARE(dialog.fileMode(), QFileDialog::AnyFile);  // one file, need not exist
        QVERIFY(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        QVERIFY(!dialog.testOption(QFileDialog::ReadOnly));
        QVERIFY(dialog.isSizeGripEnabled());
        QCOMPARE(dialog.windowTitle(), saving ? QStringLiteral("Save As") : QStringLiteral("Open"));
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("SQL"));
        QCOMPARE(dialog.nameFilters(),
                 (QStringList{QStringLiteral("SQL-файлы (*.sql)"), QStringLiteral("TXT-файлы (*.txt)")}));
        QCOMPARE(dialog.selectedNameFilter(), QStringLiteral("SQL-файлы (*.sql)"));

        // The next time: the folder and name last chosen, and its entry.
        settings.FileName = folder.filePath("chosen.txt");
        // Set by hand, as Execute would leave them after a choice. The folder is expected to come
        // from the file name, since InitialDir is not set here.
        settings.FilterIndex = 2;
        QFileDialog again;
        settings.Prepare(again);
        QCOMPARE(again.directory().absolutePath(), folder.path());
        QCOMPARE(again.selectedNameFilter(), QStringLiteral("TXT-файлы (*.txt)"));
        QCOMPARE(again.selectedFiles().value(0), folder.filePath("chosen.txt"));
    }

    void filtersIgnoreCase()
    {
        QTemporaryDir folder;
        // Each wanted extension appears in more than one spelling, and f.doc belongs to neither
        // filter.
        for (const char* name : {"A.SQL", "b.sql", "c.Sql", "d.txt", "E.TXT", "f.doc"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TOpenDialog settings(nullptr);
        configure(settings);
        settings.InitialDir = folder.path();
        QFileDialog dialog;
        settings.Prepare(dialog);
        dialog.show();
        // The dialog reads the folder in the background, so the list is polled until it is
        // complete.
        QTRY_COMPARE(listed(dialog), (QStringList{"A.SQL", "b.sql", "c.Sql"}));
        dialog.selectNameFilter(QStringLiteral("TXT-файлы (*.txt)"));
        QTRY_COMPARE(listed(dialog), (QStringList{"E.TXT", "d.txt"}));
    }

    // The toolkit's dialog itself, answered from a timer.
    void toolkitDialogRuns_data()
    {
        QTest::addColumn<QString>("typed");  // empty: Cancel
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("a name that does not exist") << "new" << true << "new.SQL";
        QTest::newRow("a bare name of a lower-case file") << "lf" << true << "lf.sql";
        QTest::newRow("in a folder that does not exist") << "nowhere/x.sql" << true << "nowhere/x.sql";
        QTest::newRow("cancelled") << "" << false << "";
    }
    void toolkitDialogRuns()
    {
        QFETCH(QString, typed);
        QFETCH(bool, chosen);
        QFETCH(QString, fileName);
        // Without the interceptor Execute runs the real dialog and doesn't return until it is
        // closed, so the answer has to come from a timer started beforehand.
        SetFileDialogInterceptor({});
        QTemporaryDir folder;
        QFile existing(folder.filePath("lf.sql"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        TOpenDialog dialog(nullptr);
        configure(dialog);
        dialog.InitialDir = folder.path();
        bool answered = false;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The timer keeps ticking: early ticks may find no dialog yet, and later ones must not
            // answer a second time.
            if (!shown || answered)
                return;
            answered = true;
            if (typed.isEmpty()) {
                shown->reject();
                return;
            }
            // The name is typed without a folder, so it is resolved against InitialDir, the
            // temporary folder.
            shown->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
        driver.start();
        QCOMPARE(dialog.Execute(), chosen);
        // A dialog that never appeared would also make Execute return false, and the cancelled row
        // would then pass for the wrong reason.
        QVERIFY(answered);
        QCOMPARE(dialog.FileName, fileName.isEmpty() ? QString() : folder.filePath(fileName));
    }

    // The dialogs used to open centred over the main window.
    void placedOnTheMonitor()
    {
        SetFileDialogInterceptor({});
        QWidget owner;
        // A small owner near the corner, so that a dialog centred over it would normally land
        // somewhere other than the expected place.
        owner.setGeometry(10, 10, 200, 100);
        owner.show();
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        TSaveDialog dialog(&owner);
        configure(dialog);
        QRect frame;
        QRect area;
        QTimer driver;
        driver.setInterval(20);
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // A recorded frame is no longer null and doubles as the sign that the dialog has been
            // dealt with.
            if (!shown || !frame.isNull())
                return;
            // Both rectangles are read while the dialog is still up. Rejecting it ends Execute,
            // which then returns false.
            frame = shown->frameGeometry();
            area = shown->screen()->availableGeometry();
            shown->reject();
        });
        driver.start();
        QVERIFY(!dialog.Execute());
        QVERIFY(!frame.isNull());
        // Both offsets go into one string, so a failure reports them together.
        const QString placed = QStringLiteral("%1 %2").arg(frame.left() - area.left()).arg(frame.top() - area.top());
        // Half the spare width lies to the left and a third of the spare height above. A 400 by
        // 300 frame in a 1000 by 900 area would be at 300 and 200.
        const QString expected = QStringLiteral("%1 %2")
                                     .arg((area.width() - frame.width()) / 2)
                                     .arg((area.height() - frame.height()) / 3);
        QCOMPARE(placed, expected);
    }
};

QTEST_MAIN(TestFileDialog)
#include "tst_filedialog.moc"
