// The engines' sweeps short of memory: what each statement is read as, and
// the round a server engine's shop goes through in a child.
#pragma once

#include "engine/engine.h"
#include "engine/engineerror.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"
#include "tests/support/scriptedcheck.h"

#include <QDebug>
#include <stdexcept>

// Reads cursor as asked: "end" to its last row, as Ctrl+End does; "all"
// every row forward, a window at a time; otherwise nothing. Gives the length
// of the last row's last value for "end".
inline qsizetype readAsAsked(Cursor& cursor, const QString& read)
{
    std::vector<Row> rows;
    if (read == QLatin1String("end")) {
        cursor.fetchLast(1, rows);
        if (rows.size() != 1)
            throw std::runtime_error("no last row");
        return rows.at(0).back().bytes.size();
    }
    if (read == QLatin1String("all"))
        for (qint64 at = 0; cursor.fetch(at, 1000, rows) > 0; at += 1000)
            rows.clear();
    return 0;
}

// A server engine's shop (PgShop, MariaShop) in a child: connected, then sql
// run and read as asked with headroomMb left, then, the limit lifted, after
// (a statement whose one value is "after") on the same alias, and the shop
// closed. Gives "what the first showed | what the next showed".
template <class Shop>
QString shopShortOfMemory(const QByteArray& sql, const QString& read, int headroomMb, const QByteArray& after)
{
    return RunInChild([&]() -> QString {
        ScriptedCheck check;
        Shop shop;
        shop.engine.workCheck = &check;
        try {
            shop.connect();
        } catch (const EDBEngineError& e) {
            return QStringLiteral("no connection: ") + e.Message();
        }
        // Under the limit only the statement allocates: what it failed with
        // is looked at once the limit is lifted.
        std::exception_ptr failure;
        qsizetype lastLength = 0;
        {
            MemoryLimit limit(headroomMb);
            failure = attempt([&] { lastLength = readAsAsked(*shop.select(sql), read); });
        }
        const QString first = shownOf(failure);
        if (!failure && lastLength > 1000000)
            qInfo() << "a value of" << lastLength << "bytes read";
        failure = nullptr;
        // The program goes on: the next statement on the same alias.
        const QString next = shownOf(attempt([&] {
            if (!shop.connection->usable())
                shop.connect();
            std::vector<Row> rows;
            shop.select(after)->fetch(0, 1, rows);
            if (rows.size() != 1 || rows.at(0).at(0).bytes != "after")
                throw std::runtime_error("no row after");
        }));
        // And ends cleanly: everything let go here, in order.
        shop.close();
        return first + QStringLiteral(" | ") + next;
    });
}
