// A long stream of random but valid user actions on the real window: typing,
// editing keys, snippet entries, paste, runs of statements (failing ones
// among them), grid keys and clicks, resizes, saves and opens through the
// dialog seam, and Esc at random moments of long runs and moves. After every step the window still answers, the editor holds
// what a simple model of the actions predicts, and the grid shows the open
// result or the closed look. The seed is fixed, so a failure replays.
#include "app/Unit1.h"
#include "app/sessionuser.h"
#include "statementfiles/statementtext.h"
#include "platform/application/application.h"
#include "platform/dialogs/messagebox.h"
#include "tests/sessionengines.h"
#include "tests/testapplication.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

namespace {

struct SoakStatement {
    const char* text;
    int rows;          // rows of the result; -1: the run fails and the grid is closed
    int firstId;       // the first column of row r is firstId + r
    const char* shown; // part of the message the failure shows
};

const SoakStatement kStatements[] = {
    {"SELECT id, name FROM t", 300, 1, nullptr},
    {"SELECT * FROM t WHERE id > 290", 10, 291, nullptr},
    {"SELECT id FROM t WHERE id = 7", 1, 7, nullptr},
    {"SELECT * FROM t WHERE id < 0", 0, 0, nullptr},
    {"SELECT count(*) FROM log", 1, -1, nullptr},   // the count of inserts run so far
    {"INSERT INTO log VALUES (1)", -1, 0, "Error creating cursor handle"},
    {"SELECT * FROM nowhere", -1, 0, "no such table: nowhere"},
    {"SELEC 1", -1, 0, "syntax error"},
    {"SELECT * FROM t WHERE id = :p", -1, 0, nullptr},
    {"SELECT 1; SELECT 2", -1, 0, "more than one statement"},
    // Runs for ever unless stopped; the endless result's Ctrl+End too.
    {"SELECT count(*) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c)", -1, 0,
     "stopped by the user"},
    {"WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c", INT_MAX, 1, nullptr},
};

const char* const kWords[] = {"SELECT", " ", "*", "id", "FROM", "t", "WHERE", "=", "'x'", "42", "(", ")",
                              ",", "Привет", "ёЁ", ";", "--", "\"", "a.b", "::", ":n"};
const char* const kClips[] = {"SELECT 1", "a\nb", "Таблица", "x = :y", " ", "line one\nline two\n"};

// Types text key by key; characters beyond Latin-1 arrive as the key
// events of a keyboard layout that has them.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

}  // namespace

class tst_soak : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void randomActions();

private:
    void step();
    void insert(const QString& text);
    void typeStatement(const SoakStatement& statement);
    void checkInvariants();

    TForm1* form() const { return Form1; }
    TMemo* memo() const { return Form1->Memo1; }
    TDBGrid* grid() const { return Form1->DBGrid1; }

    QTemporaryDir m_folder;
    QString m_previousFolder;
    QRandomGenerator m_random{20261215};
    QStringList m_shown;
    QString m_answer;                     // the file the next dialog chooses
    QString m_doc;                        // the model: text with '\n' breaks
    int m_pos = 0;                        // and the caret
    QHash<QString, QString> m_saved;      // file name -> text saved in it
    const SoakStatement* m_last = nullptr;    // the last statement run
    int m_inserts = 0;
    int m_expectedMessages = 0;
    QList<TMenuItem*> m_snippets;
    QStringList m_snippetTexts;
    QTimer m_esc;   // Esc at a random moment of the work an action may start
    int m_escPressed = 0;
};

void tst_soak::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_folder.path());
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open("velmora.db", &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db,
                          "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                          "INSERT INTO t SELECT i, printf('row %d', i) FROM n;"
                          "CREATE TABLE log(x);",
                          nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    SetMessageBoxInterceptor([this](const MessageBoxRequest& request) { m_shown << request.text; });
    SetFileDialogInterceptor([this](const TFileDialog&) {
        return std::optional<FileDialogChoice>(FileDialogChoice{m_answer, 1});
    });
    InstallScreenSessionUser();
    Application->CreateForm(Form1);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    m_esc.setSingleShot(true);
    connect(&m_esc, &QTimer::timeout, Form1, [this] {
        ++m_escPressed;
        QTest::keyClick(Form1->Memo1, Qt::Key_Escape);
    });
    m_snippets = {Form1->SELECT1, Form1->FROM1, Form1->WHERE1, Form1->CREATETABLE1, Form1->N4, Form1->LIKE1};
    m_snippetTexts = {"SELECT", "FROM", "WHERE", "CREATE TABLE ();", "=", "LIKE"};
    m_doc = memo()->Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pos = memo()->CaretPos();
}

void tst_soak::cleanupTestCase()
{
    delete Form1;
    Form1 = nullptr;
    SetMessageBoxInterceptor({});
    SetFileDialogInterceptor({});
    QDir::setCurrent(m_previousFolder);
}

void tst_soak::insert(const QString& text)
{
    m_doc.insert(m_pos, text);
    m_pos += text.size();
}

void tst_soak::typeStatement(const SoakStatement& statement)
{
    memo()->setFocus();
    QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier);
    typeText(memo(), QString::fromUtf8(statement.text));
    m_doc = QString::fromUtf8(statement.text);
    m_pos = m_doc.size();
}

void tst_soak::step()
{
    const int action = m_random.bounded(100);
    if (m_doc.size() > 2000) {
        // Start afresh now and then, as a user clears the editor.
        QTest::keyClick(memo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(memo(), Qt::Key_Delete);
        m_doc.clear();
        m_pos = 0;
    } else if (action < 25) {
        const QString word = QString::fromUtf8(kWords[m_random.bounded(int(std::size(kWords)))]);
        typeText(memo(), word);
        insert(word);
    } else if (action < 40) {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Backspace, Qt::Key_Delete,
                                       Qt::Key_Return, Qt::Key_Home, Qt::Key_End};
        const Qt::Key key = keys[m_random.bounded(int(std::size(keys)))];
        const bool control = key == Qt::Key_Home || key == Qt::Key_End;
        QTest::keyClick(memo(), key, control ? Qt::ControlModifier : Qt::NoModifier);
        switch (key) {
        case Qt::Key_Left: m_pos = qMax(0, m_pos - 1); break;
        case Qt::Key_Right: m_pos = qMin(int(m_doc.size()), m_pos + 1); break;
        case Qt::Key_Backspace:
            if (m_pos > 0)
                m_doc.remove(--m_pos, 1);
            break;
        case Qt::Key_Delete: m_doc.remove(m_pos, 1); break;
        case Qt::Key_Return: insert(QStringLiteral("\n")); break;
        case Qt::Key_Home: m_pos = 0; break;
        default: m_pos = int(m_doc.size()); break;
        }
    } else if (action < 50) {
        const int entry = m_random.bounded(int(m_snippets.size()));
        m_snippets[entry]->Click();
        insert(m_snippetTexts[entry]);
    } else if (action < 55) {
        const QString clip = QString::fromUtf8(kClips[m_random.bounded(int(std::size(kClips)))]);
        QGuiApplication::clipboard()->setText(clip);
        QTest::mouseClick(form()->Button4, Qt::LeftButton);
        insert(clip);
    } else if (action < 65) {
        const SoakStatement& statement = kStatements[m_random.bounded(int(std::size(kStatements)))];
        typeStatement(statement);
        if (statement.rows < 0 && statement.shown && QByteArray(statement.shown).contains("stopped"))
            m_esc.start(m_random.bounded(20, 400));
        QTest::mouseClick(form()->Button1, Qt::LeftButton);
        m_esc.stop();
        m_last = &statement;
        if (statement.rows < 0)
            ++m_expectedMessages;
        if (QByteArray(statement.text).startsWith("INSERT"))
            ++m_inserts;
    } else if (action < 80) {
        static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp,
                                       Qt::Key_Home, Qt::Key_End};
        const Qt::Key key = keys[m_random.bounded(int(std::size(keys)))];
        const bool control = key == Qt::Key_Home || key == Qt::Key_End;
        grid()->setFocus();
        // Only a move that reads long is stopped: the others end before it fires.
        m_esc.start(m_random.bounded(20, 400));
        QTest::keyClick(grid(), key, control ? Qt::ControlModifier : Qt::NoModifier);
        m_esc.stop();
    } else if (action < 85) {
        // Sent as the window system would, without QTest's complaint about a
        // click that the closed grid ignores.
        QWidget* area = grid()->viewport();
        const QPointF at(m_random.bounded(qMax(1, area->width())), m_random.bounded(qMax(1, area->height())));
        const QPointF global = area->mapToGlobal(at);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &event);
        }
    } else if (action < 90) {
        form()->resize(300 + m_random.bounded(700), 250 + m_random.bounded(550));
        QCoreApplication::processEvents();
    } else if (action < 95) {
        const QString name = QStringLiteral("file%1.sql").arg(m_random.bounded(3));
        m_answer = m_folder.filePath(name);
        QTest::mouseClick(form()->Button5, Qt::LeftButton);
        m_saved[name] = m_doc;
        QFile file(m_answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), StatementBytes(QString(m_doc).replace(u'\n', QStringLiteral("\r\n"))));
    } else {
        const QString name = QStringLiteral("file%1.sql").arg(m_random.bounded(3));
        if (!m_saved.contains(name))
            return;
        m_answer = m_folder.filePath(name);
        QTest::mouseClick(form()->Button6, Qt::LeftButton);
        if (m_saved[name] != m_doc) {
            m_doc = m_saved[name];
            m_pos = memo()->CaretPos();
        }
    }
}

void tst_soak::checkInvariants()
{
    // The window answers: a queued call gets through.
    const auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(0, form(), [answered] { *answered = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*answered, 5000);
    QVERIFY(form()->isVisible());

    QCOMPARE(memo()->Text(), QString(m_doc).replace(u'\n', QStringLiteral("\r\n")));
    QCOMPARE(memo()->CaretPos(), m_pos);
    QCOMPARE(memo()->width(), qMax(0, form()->OuterWidth() - 25));

    QCOMPARE(m_shown.size(), m_expectedMessages);
    if (m_last && m_last->rows < 0 && m_last->shown && !m_shown.isEmpty())
        QVERIFY2(m_shown.last().contains(QLatin1String(m_last->shown)), qPrintable(m_shown.last()));

    TQuery* query = form()->Query1;
    const bool open = m_last && m_last->rows >= 0;
    QCOMPARE(query->Active(), open);
    QCOMPARE(grid()->IsOpen(), open);
    if (!open) {
        QCOMPARE(grid()->ColumnWidth(0), TDBGrid::kClosedColumnWidth);
        return;
    }
    QVERIFY(query->WindowRowCount() <= query->WindowSize());
    if (m_last->rows == 0) {
        QCOMPARE(query->WindowRowCount(), 0);
        return;
    }
    const qint64 row = query->RecNo();
    QVERIFY2(row >= 0 && row < m_last->rows, qPrintable(QString::number(row)));
    const QString first = query->CellText(query->CurrentWindowRow(), 0);
    // Nothing lost: every insert run so far is in the log.
    const qint64 expected = m_last->firstId < 0 ? m_inserts : m_last->firstId + row;
    QCOMPARE(first, QString::number(expected));
}

void tst_soak::randomActions()
{
    const int steps = qEnvironmentVariableIntValue("VELMORA_SOAK_STEPS") > 0
        ? qEnvironmentVariableIntValue("VELMORA_SOAK_STEPS")
        : 20000;
    for (int i = 0; i < steps; ++i) {
        step();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("step %1").arg(i)));
        checkInvariants();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step %1").arg(i)));
    }
    qInfo("Esc pressed during work %d times", m_escPressed);
}

VELMORA_TEST_MAIN(tst_soak)
#include "tst_soak.moc"
