#include "engine/sqlite/connection.h"

#include "engine/sqltext/statementshape.h"
#include "engine/sqltext/nulcharacter.h"
#include "engine/sqlite/error.h"
#include "engine/sqlite/repeatable.h"
#include "engine/sqlite/statement.h"
#include "core/codepage.h"

#include <sqlite3.h>

#include <QFile>

SqliteConnection::SqliteConnection(const QString& path, WorkCheck& check)
{
    // The connection is used by one thread only (the user-interface thread),
    // so it goes without SQLite's per-call mutex, which costs more than a
    // tenth of the time of reading a large result.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const EDBEngineError failure = sqliteError(rc, m_db);
        sqlite3_close_v2(m_db);
        throw failure;
    }
    m_watch = std::make_unique<SqliteWatch>(m_db, check);
    useWriteAheadLog();
}

void SqliteConnection::useWriteAheadLog()
{
    // In write-ahead-log mode readers and a writer never block one another:
    // an open result, which holds its read transaction until it has been
    // read to its end, lets other programs write the file meanwhile. The mode
    // stays with the file. Where it cannot be had (a file system without
    // shared memory, a read-only file or folder, the file locked past the
    // busy timeout or not a database at all) the file keeps its old journal
    // mode; a real fault then shows with the first statement, as before.
    sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

SqliteConnection::~SqliteConnection()
{
    // Waits for statements still alive, so closing never pulls the file from
    // under them.
    m_watch.reset();
    sqlite3_close_v2(m_db);
}

std::unique_ptr<Statement> SqliteConnection::prepare(const QByteArray& ansiText)
{
    if (const auto refusal = nulCharacterRefusal(ansiText))
        throw sqliteRefusal(refusal->what, refusal->advice);
    const QByteArray text = codepage::toUnicode(ansiText).toUtf8();
    const char* tail = nullptr;
    m_watch->begin(WorkStage::Running, 0);
    sqlite3_stmt* statement = nullptr;
    QSet<QByteArray> functions;
    {
        const FunctionsCalled called(m_db);
        statement = SqliteStatement::prepareFirst(m_db, text, &tail);
        functions = called.names;
    }
    auto prepared = std::make_unique<SqliteStatement>(m_db, statement, *m_watch, std::move(functions));
    const qsizetype further = furtherStatementAt(text, tail ? tail - text.constData() : text.size());
    if (further >= 0) {
        const QString rest = QString::fromUtf8(text.mid(further)).section(u'\n', 0, 0).trimmed();
        const QString shown = rest.size() > 60 ? rest.left(60) + QStringLiteral("...") : rest;
        throw sqliteRefusal(QStringLiteral("The text holds more than one statement"),
                            QStringLiteral("Only one statement is run at a time, and nothing was run. "
                                           "The text goes on after the first statement with: %1")
                                .arg(shown));
    }
    return prepared;
}
