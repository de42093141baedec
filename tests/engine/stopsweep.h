// A stop at every question in turn, in the manner of SQLite's fault
// simulation: a run is carried out again and again, stopped at the first
// question the engine asks, then at the second, the third, ... until a run
// completes without being stopped. The engine tests check after each
// stopped run that the connection runs on, that nothing is half-written and
// that the next run gives the whole right answer.
//
// The runs work over sweep_src(n, v): rows n = 1..count, v = n until a run
// changes it.
#pragma once

#include "engine/engine.h"
#include "engine/engineerror.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <memory>
#include <vector>

namespace stopsweep {

// The columns of a sweep's table: the run, and what shows it has been done.
inline void addColumns()
{
    // Before each run, on the same connection: another program's change to
    // the schema would stay unseen by the next prepare of CREATE INDEX, as
    // SQLite reads its schema again only when a statement runs.
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QByteArray>("statement");   // the run
    QTest::addColumn<QByteArray>("state");       // a fresh query whose integer shows what the run wrote
    QTest::addColumn<qint64>("before");          // the state when nothing was written
    QTest::addColumn<qint64>("after");           // the state when the run was carried out whole
}

// The runs both engines are swept with, over count rows in sweep_src.
// indexState: the engine's query giving 1 when the index sweep_index exists,
// 0 when not.
inline void addRuns(qint64 count, const QByteArray& indexState)
{
    const QByteArray unchanged = "SELECT count(*) FROM sweep_src";
    QTest::newRow("query read to the end and back")
        << QByteArray() << QByteArray("SELECT n, n * n FROM sweep_src ORDER BY n") << unchanged << count << count;
    QTest::newRow("INSERT ... SELECT")
        << QByteArray("DELETE FROM sweep_copy") << QByteArray("INSERT INTO sweep_copy SELECT n, v FROM sweep_src")
        << QByteArray("SELECT count(*) FROM sweep_copy") << qint64(0) << count;
    QTest::newRow("UPDATE") << QByteArray("UPDATE sweep_src SET v = n") << QByteArray("UPDATE sweep_src SET v = v + 1")
                            << QByteArray("SELECT sum(v - n) FROM sweep_src") << qint64(0) << count;
    QTest::newRow("CREATE INDEX") << QByteArray("DROP INDEX IF EXISTS sweep_index")
                                  << QByteArray("CREATE INDEX sweep_index ON sweep_src(v, n)") << indexState
                                  << qint64(0) << qint64(1);
}

// A whole number as the engine gave it: an integer, or its text where the
// driver describes the column as characters (SQLite's ODBC driver does so
// for every column without a declared type: n * n, count(*)). Anything else
// is -1, never a match.
inline qint64 wholeNumber(const Value& value)
{
    if (value.type == Value::Type::Integer)
        return value.integer;
    bool ok = false;
    const qint64 number = value.bytes.toLongLong(&ok);
    return value.type == Value::Type::Text && ok ? number : -1;
}

// Carries sql out on connection. A result is read to its end, the last rows
// first (as Ctrl+End does), then back from its start. Gives "stopped" when
// the check stopped it, "done" for a statement without result columns, the
// result read back as "3000 rows, 0 out of place" (row i must be i + 1 and
// its square), or "failed: " and the engine's text.
inline QString run(Connection& connection, const QByteArray& sql)
{
    try {
        const std::unique_ptr<Statement> statement = connection.prepare(sql);
        const std::unique_ptr<Cursor> cursor = statement->execute();
        if (!cursor)
            return QStringLiteral("done");
        std::vector<Row> rows;
        const qint64 last = cursor->fetchLast(3, rows);
        rows.clear();
        const int total = cursor->fetch(0, int(last + 3), rows);
        int misplaced = 0;
        for (int i = 0; i < total; ++i)
            if (wholeNumber(rows[size_t(i)].at(0)) != i + 1 || wholeNumber(rows[size_t(i)].at(1)) != qint64(i + 1) * (i + 1))
                ++misplaced;
        return QStringLiteral("%1 rows, %2 out of place").arg(total).arg(misplaced);
    } catch (const EStopped&) {
        return QStringLiteral("stopped");
    } catch (const Exception& e) {
        return QStringLiteral("failed: ") + e.Message();
    }
}

// What run gives for sql carried out whole over count rows.
inline QString wholeAnswer(const QByteArray& sql, qint64 count)
{
    return sql.startsWith("SELECT") ? QStringLiteral("%1 rows, 0 out of place").arg(count) : QStringLiteral("done");
}

}  // namespace stopsweep
