// One table of values read both ways from the throwaway PostgreSQL server:
// through psqlODBC (the ODBC engine) and through libpq (the native engine).
// Each column gets the same field kind and each cell the same text.
#include "engine/engineerror.h"
#include "engine/odbc/connection.h"
#include "engine/odbc/engine.h"
#include "engine/postgres/connection.h"
#include "engine/postgres/engine.h"
#include "query/fields/resultfield.h"
#include "tests/engine/odbc/odbcsources.h"
#include "tests/pgtestserver.h"

#include <QTest>

class tst_odbccells : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameCellTextsBothWays_data();
    void sameCellTextsBothWays();

private:
    std::unique_ptr<odbctest::Sources> m_sources;
    OdbcEngine m_odbc;
    PgEngine m_pg;
    std::unique_ptr<OdbcConnection> m_odbcShop;
    std::unique_ptr<PgConnection> m_pgShop;
};

void tst_odbccells::initTestCase()
{
    if (!pgtest::missing().isEmpty())
        QFAIL(qPrintable(pgtest::missing()));
    if (!odbctest::missingDrivers().isEmpty())
        QFAIL(qPrintable(odbctest::missingDrivers()));
    m_sources = std::make_unique<odbctest::Sources>();
    const DatabaseLogin login = pgtest::login();
    m_odbcShop = m_odbc.connectSource(QStringLiteral("velmora_odbc_shop"), &login);
    m_pgShop = m_pg.connectAlias(QStringLiteral("shop"), &login);
}

void tst_odbccells::cleanupTestCase()
{
    m_odbcShop.reset();
    m_pgShop.reset();
}

void tst_odbccells::sameCellTextsBothWays_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::newRow("smallint") << QByteArray("CAST(-32768 AS int2)");
    QTest::newRow("integer") << QByteArray("2147483647");
    QTest::newRow("bigint") << QByteArray("CAST(-9223372036854775807 AS int8)");
    QTest::newRow("real") << QByteArray("CAST(1.5 AS float4)");
    QTest::newRow("double") << QByteArray("CAST(0.1 AS float8)");
    QTest::newRow("double, large") << QByteArray("CAST(1e300 AS float8)");
    QTest::newRow("numeric(12,2)") << QByteArray("CAST(-1234567890.50 AS numeric(12,2))");
    QTest::newRow("numeric, 40 digits") << QByteArray("CAST('1234567890123456789012345678901234.567890' AS numeric)");
    QTest::newRow("boolean true") << QByteArray("true");
    QTest::newRow("boolean false") << QByteArray("false");
    QTest::newRow("varchar") << QByteArray("CAST('abc' || chr(1046) || chr(128512) AS varchar(10))");
    QTest::newRow("char, padded") << QByteArray("CAST('ab' AS char(4))");
    QTest::newRow("text") << QByteArray("CAST('several words of text' AS text)");
    QTest::newRow("empty text") << QByteArray("CAST('' AS text)");
    QTest::newRow("date") << QByteArray("DATE '1999-12-31'");
    QTest::newRow("time") << QByteArray("TIME '07:08:09'");
    QTest::newRow("timestamp") << QByteArray("TIMESTAMP '2024-02-29 23:59:58'");
    QTest::newRow("timestamp with fraction") << QByteArray("TIMESTAMP '2024-02-29 23:59:58.25'");
    QTest::newRow("bytea") << QByteArray("CAST('\\x00ff' AS bytea)");
    QTest::newRow("null integer") << QByteArray("CAST(NULL AS int4)");
    QTest::newRow("null text") << QByteArray("CAST(NULL AS text)");
}

void tst_odbccells::sameCellTextsBothWays()
{
    QFETCH(QByteArray, expression);
    const QByteArray sql = "SELECT " + expression;
    QStringList texts;
    QList<FieldKind> kinds;
    for (Connection* connection : {static_cast<Connection*>(m_odbcShop.get()), static_cast<Connection*>(m_pgShop.get())}) {
        const auto statement = connection->prepare(sql);
        const auto cursor = statement->execute();
        std::vector<Row> rows;
        QCOMPARE(cursor->fetch(0, 1, rows), 1);
        const ColumnInfo& column = cursor->columns().at(0);
        kinds << column.kind;
        texts << CreateField(column)->Text(rows.at(0).at(0));
    }
    QCOMPARE(kinds.at(0), kinds.at(1));
    QCOMPARE(texts.at(0), texts.at(1));
}

QTEST_GUILESS_MAIN(tst_odbccells)
#include "tst_odbccells.moc"
