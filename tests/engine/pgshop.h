// The driver's connection to the test server's database shop as the test
// role, and the statements prepared on it, kept until closed: a cursor must
// not outlive its statement.
#pragma once

#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "tests/pgtestserver.h"

#include <QStringList>
#include <memory>
#include <vector>

struct PgShop {
    PgEngine engine;
    std::unique_ptr<PgConnection> connection;
    std::vector<std::unique_ptr<Statement>> statements;

    void connect()
    {
        const DatabaseLogin login = pgtest::login();
        connection = engine.connectAlias(QStringLiteral("shop"), &login);
    }
    void close()
    {
        statements.clear();
        connection.reset();
    }
    // Prepares and executes sql: its cursor, or null for a statement without rows.
    std::unique_ptr<Cursor> select(const QByteArray& sql)
    {
        statements.push_back(connection->prepare(sql));
        return statements.back()->execute();
    }
};

// The first column of rows, integers, as "1,2,3": a result compared whole.
inline QString firstIntegers(const std::vector<Row>& rows)
{
    QStringList texts;
    for (const Row& row : rows)
        texts << QString::number(row.at(0).integer);
    return texts.join(u',');
}
