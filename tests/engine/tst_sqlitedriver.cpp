// The SQLite driver on real database files: column kinds from declared types,
// rows read only on request, and what it refuses before anything runs.
#include "engine/engineerror.h"
#include "engine/sqlite/engine.h"
#include "tests/sqlitefile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FieldKind)

class tst_sqlitedriver : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void declaredKinds_data();
    void declaredKinds();
    void expressionKinds_data();
    void expressionKinds();
    void namesAsTheEngineGives();
    void noRowReadBeforeAsked();
    void fetchByPosition();
    void fetchLastOfEmptyResult();
    void statementWithoutColumnsRunsToTheEnd();
    void writeReturningRowsEndsAtOnce();
    void refusalsRunNothing_data();
    void refusalsRunNothing();
    void standardDatabaseInWorkingFolder();
    void unopenableDatabase();

private:
    void exec(const QByteArray& sql);
    std::unique_ptr<Cursor> select(const QByteArray& sql);
    qint64 count(const QByteArray& table);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_previous;
    SqliteEngine m_engine;
    std::unique_ptr<Connection> m_connection;
    std::vector<std::unique_ptr<Statement>> m_statements;
};

void tst_sqlitedriver::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_previous = QDir::currentPath();
    QDir::setCurrent(m_folder->path());
    m_engine.start();
    m_connection = m_engine.connectStandard();
}

void tst_sqlitedriver::cleanup()
{
    m_statements.clear();
    m_connection.reset();
    m_engine.shutdown();
    QDir::setCurrent(m_previous);
    m_folder.reset();
}

void tst_sqlitedriver::exec(const QByteArray& sql)
{
    QVERIFY(m_connection->prepare(sql)->execute() == nullptr);
}

std::unique_ptr<Cursor> tst_sqlitedriver::select(const QByteArray& sql)
{
    m_statements.push_back(m_connection->prepare(sql));
    return m_statements.back()->execute();
}

qint64 tst_sqlitedriver::count(const QByteArray& table)
{
    auto cursor = select("SELECT count(*) FROM " + table);
    std::vector<Row> rows;
    cursor->fetch(0, 1, rows);
    return rows.at(0).at(0).integer;
}

void tst_sqlitedriver::declaredKinds_data()
{
    QTest::addColumn<QByteArray>("declared");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("scale");

    QTest::newRow("INTEGER") << QByteArray("INTEGER") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("INT") << QByteArray("INT") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("BIGINT") << QByteArray("BIGINT") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("INT8") << QByteArray("int8") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("UNSIGNED BIG INT") << QByteArray("UNSIGNED BIG INT") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("SMALLINT") << QByteArray("SMALLINT") << FieldKind::Smallint << 0 << 0 << 0;
    QTest::newRow("TINYINT") << QByteArray("TINYINT") << FieldKind::Smallint << 0 << 0 << 0;
    QTest::newRow("INT2") << QByteArray("INT2") << FieldKind::Smallint << 0 << 0 << 0;
    QTest::newRow("MEDIUMINT") << QByteArray("MEDIUMINT") << FieldKind::Integer << 0 << 0 << 0;
    QTest::newRow("INT4") << QByteArray("INT4") << FieldKind::Integer << 0 << 0 << 0;
    QTest::newRow("REAL") << QByteArray("REAL") << FieldKind::Float << 0 << 0 << 0;
    QTest::newRow("FLOAT") << QByteArray("FLOAT") << FieldKind::Float << 0 << 0 << 0;
    QTest::newRow("DOUBLE PRECISION") << QByteArray("DOUBLE PRECISION") << FieldKind::Float << 0 << 0 << 0;
    QTest::newRow("NUMERIC") << QByteArray("NUMERIC") << FieldKind::BCD << 0 << 0 << 0;
    QTest::newRow("DECIMAL(10,2)") << QByteArray("DECIMAL(10,2)") << FieldKind::BCD << 0 << 10 << 2;
    QTest::newRow("NUMERIC(7)") << QByteArray("numeric ( 7 )") << FieldKind::BCD << 0 << 7 << 0;
    QTest::newRow("VARCHAR(40)") << QByteArray("VARCHAR(40)") << FieldKind::String << 40 << 0 << 0;
    QTest::newRow("CHAR(3)") << QByteArray("CHAR(3)") << FieldKind::String << 3 << 0 << 0;
    QTest::newRow("NVARCHAR(12)") << QByteArray("NVARCHAR(12)") << FieldKind::String << 12 << 0 << 0;
    QTest::newRow("VARCHAR without length") << QByteArray("VARCHAR") << FieldKind::String << 0 << 0 << 0;
    QTest::newRow("TEXT") << QByteArray("TEXT") << FieldKind::String << 0 << 0 << 0;
    QTest::newRow("CLOB") << QByteArray("CLOB") << FieldKind::String << 0 << 0 << 0;
    QTest::newRow("BLOB") << QByteArray("BLOB") << FieldKind::Blob << 0 << 0 << 0;
    QTest::newRow("BOOLEAN") << QByteArray("BOOLEAN") << FieldKind::Boolean << 0 << 0 << 0;
    QTest::newRow("DATE") << QByteArray("DATE") << FieldKind::Date << 0 << 0 << 0;
    QTest::newRow("TIME") << QByteArray("TIME") << FieldKind::Time << 0 << 0 << 0;
    QTest::newRow("DATETIME") << QByteArray("DATETIME") << FieldKind::DateTime << 0 << 0 << 0;
    QTest::newRow("TIMESTAMP") << QByteArray("TIMESTAMP") << FieldKind::SQLTimeStamp << 0 << 0 << 0;
    QTest::newRow("MONEY") << QByteArray("MONEY") << FieldKind::Currency << 0 << 0 << 0;
    QTest::newRow("BINARY(16)") << QByteArray("BINARY(16)") << FieldKind::Bytes << 16 << 0 << 0;
    QTest::newRow("VARBINARY(8)") << QByteArray("VARBINARY(8)") << FieldKind::VarBytes << 8 << 0 << 0;
    // SQLite's affinity rules for names it does not know by heart.
    QTest::newRow("POINT has INT in it") << QByteArray("POINT") << FieldKind::Largeint << 0 << 0 << 0;
    QTest::newRow("LONGTEXT") << QByteArray("LONGTEXT") << FieldKind::String << 0 << 0 << 0;
    QTest::newRow("MEDIUMBLOB") << QByteArray("MEDIUMBLOB") << FieldKind::Blob << 0 << 0 << 0;
    // A name that says nothing about its values: the first row's value decides.
    QTest::newRow("JSON holding text") << QByteArray("JSON") << FieldKind::String << 0 << 0 << 0;
}

void tst_sqlitedriver::declaredKinds()
{
    QFETCH(QByteArray, declared);
    QFETCH(FieldKind, kind);
    QFETCH(int, size);
    QFETCH(int, precision);
    QFETCH(int, scale);
    exec("CREATE TABLE c(x " + declared + ")");
    exec("INSERT INTO c VALUES ('{}')");
    auto cursor = select("SELECT x FROM c");
    const ColumnInfo& column = cursor->columns().at(0);
    QCOMPARE(column.name, QStringLiteral("x"));
    QCOMPARE(column.declaredType, declared);
    QCOMPARE(column.kind, kind);
    QCOMPARE(column.size, size);
    QCOMPARE(column.precision, precision);
    QCOMPARE(column.scale, scale);
    QVERIFY(!column.readOnly);
    // The value comes back as it is stored, whatever the kind.
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(0, 1, rows), 1);
    QCOMPARE(rows[0][0], Value::fromText("{}"));
}

void tst_sqlitedriver::expressionKinds_data()
{
    QTest::addColumn<QByteArray>("select");
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<Value>("value");
    QTest::newRow("integer") << QByteArray("SELECT 9223372036854775807") << FieldKind::Largeint
                             << Value::fromInteger(9223372036854775807ll);
    QTest::newRow("real") << QByteArray("SELECT 1.5") << FieldKind::Float << Value::fromReal(1.5);
    QTest::newRow("text") << QByteArray("SELECT 'abc'") << FieldKind::String << Value::fromText("abc");
    QTest::newRow("blob") << QByteArray("SELECT x'00ff'") << FieldKind::Blob << Value::fromBlob(QByteArray("\0\xff", 2));
    QTest::newRow("null") << QByteArray("SELECT NULL") << FieldKind::String << Value::null();
    QTest::newRow("no row to tell") << QByteArray("SELECT 1 WHERE 0") << FieldKind::String << Value::null();
}

void tst_sqlitedriver::expressionKinds()
{
    QFETCH(QByteArray, select);
    QFETCH(FieldKind, kind);
    QFETCH(Value, value);
    auto cursor = this->select(select);
    QCOMPARE(cursor->columns().at(0).kind, kind);
    std::vector<Row> rows;
    const int got = cursor->fetch(0, 1, rows);
    QCOMPARE(got, value.isNull() && select.endsWith("0") ? 0 : 1);
    if (got)
        QVERIFY(rows[0][0] == value);
}

void tst_sqlitedriver::namesAsTheEngineGives()
{
    // The text goes in the editor's code page; names come back in Unicode,
    // repeats and all (the query makes them unique).
    auto cursor = select("SELECT 1 AS \"\xc8\xec\xff\", 2 AS id, 3 AS id, '\xff' AS v");
    QCOMPARE(cursor->columns().size(), size_t(4));
    QCOMPARE(cursor->columns()[0].name, QStringLiteral("Имя"));
    QCOMPARE(cursor->columns()[2].name, QStringLiteral("id"));
    std::vector<Row> rows;
    cursor->fetch(0, 1, rows);
    QCOMPARE(rows[0][3], Value::fromText(QStringLiteral("я").toUtf8()));
}

void tst_sqlitedriver::noRowReadBeforeAsked()
{
    exec("CREATE TABLE t(a INTEGER)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO t SELECT i FROM n");
    auto typed = select("SELECT a FROM t");
    typed->columns();
    QCOMPARE(typed->rowsReadFromEngine(), 0);
    std::vector<Row> rows;
    QCOMPARE(typed->fetch(0, 3, rows), 3);
    QCOMPARE(typed->rowsReadFromEngine(), 3);
    // An expression's kind needs the first row, which is then kept.
    auto untyped = select("SELECT a + 0 FROM t");
    QCOMPARE(untyped->rowsReadFromEngine(), 0);
    QCOMPARE(untyped->columns()[0].kind, FieldKind::Largeint);
    QCOMPARE(untyped->rowsReadFromEngine(), 1);
    rows.clear();
    QCOMPARE(untyped->fetch(0, 2, rows), 2);
    QCOMPARE(untyped->rowsReadFromEngine(), 2);
    QCOMPARE(rows[0][0].integer, 1);
}

void tst_sqlitedriver::fetchByPosition()
{
    exec("CREATE TABLE t(a INTEGER)");
    exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) INSERT INTO t SELECT i FROM n");
    auto cursor = select("SELECT a FROM t");
    const auto ids = [](const std::vector<Row>& rows) {
        QList<qint64> out;
        for (const Row& row : rows)
            out << row[0].integer;
        return out;
    };
    std::vector<Row> rows;
    QCOMPARE(cursor->fetch(500, 3, rows), 3);
    QCOMPARE(ids(rows), (QList<qint64>{500, 501, 502}));
    QCOMPARE(cursor->rowsReadFromEngine(), 503);
    rows.clear();
    QCOMPARE(cursor->fetch(10, 2, rows), 2);   // from the kept rows
    QCOMPARE(ids(rows), (QList<qint64>{10, 11}));
    QCOMPARE(cursor->rowsReadFromEngine(), 503);
    rows.clear();
    QCOMPARE(cursor->fetch(998, 5, rows), 2);   // the end
    QCOMPARE(ids(rows), (QList<qint64>{998, 999}));
    rows.clear();
    QCOMPARE(cursor->fetch(5000, 5, rows), 0);
    QCOMPARE(cursor->fetchLast(3, rows), 997);
    QCOMPARE(ids(rows), (QList<qint64>{997, 998, 999}));
    QCOMPARE(cursor->rowsReadFromEngine(), 1000);
    QVERIFY(cursor->bytesHeld() > 0);
}

void tst_sqlitedriver::fetchLastOfEmptyResult()
{
    exec("CREATE TABLE t(a INTEGER)");
    auto cursor = select("SELECT a FROM t");
    std::vector<Row> rows;
    QCOMPARE(cursor->fetchLast(5, rows), 0);
    QVERIFY(rows.empty());
    QCOMPARE(cursor->fetch(0, 5, rows), 0);
}

void tst_sqlitedriver::statementWithoutColumnsRunsToTheEnd()
{
    exec("CREATE TABLE t(a INTEGER)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO t SELECT i FROM n");
    QCOMPARE(count("t"), 10);
    // A result column makes a cursor even for a statement that changes data.
    auto returning = select("DELETE FROM t WHERE a > 5 RETURNING a");
    QVERIFY(returning != nullptr);
    std::vector<Row> rows;
    QCOMPARE(returning->fetchLast(100, rows), 0);
    QCOMPARE(rows.size(), size_t(5));
    returning.reset();
    QCOMPARE(count("t"), 5);
}

void tst_sqlitedriver::writeReturningRowsEndsAtOnce()
{
    exec("CREATE TABLE r(id INTEGER PRIMARY KEY, v TEXT)");
    auto returning = select("INSERT INTO r(v) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "WHERE x < 100) SELECT 'v' || x FROM c RETURNING id, v");
    std::vector<Row> rows;
    QCOMPARE(returning->fetch(0, 7, rows), 7);
    // While the first rows show, the write is whole and committed: another
    // program reads every row and writes. It used to see none and wait on
    // "database is locked" until the last row was read, and a kill lost the
    // rows shown.
    const QString file = QDir(m_folder->path()).filePath(QStringLiteral("velmora.db"));
    QCOMPARE(sqlitefile::integer(file, "SELECT count(*) FROM r"), 100);
    QCOMPARE(sqlitefile::exec(file, "INSERT INTO r(v) VALUES ('other')"), QString());
    rows.clear();
    QCOMPARE(returning->fetch(95, 10, rows), 5);
    QCOMPARE(rows.back().at(0).integer, 100);
    QCOMPARE(QString::fromUtf8(rows.back().at(1).bytes), QStringLiteral("v100"));
}

void tst_sqlitedriver::refusalsRunNothing_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<QString>("message");
    const QString twoStatements = QStringLiteral(
        "The text holds more than one statement\r\nOnly one statement is run at a time, and nothing was run. "
        "The text goes on after the first statement with: %1");
    QTest::newRow("two statements") << QByteArray("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)")
                                    << twoStatements.arg("INSERT INTO t VALUES (2)");
    QTest::newRow("statement after a comment")
        << QByteArray("INSERT INTO t VALUES (1);\r\n-- next\r\n/* and */ DELETE FROM t\r\n")
        << twoStatements.arg("DELETE FROM t");
    const QByteArray longRest = "INSERT INTO t VALUES ('" + QByteArray(70, 'a') + "')";
    QTest::newRow("long rest shown cut") << QByteArray("INSERT INTO t VALUES (1);" + longRest + "\r\nDELETE FROM t")
                                         << twoStatements.arg(QString::fromLatin1(longRest.left(60)) + "...");
    QTest::newRow("unbound ?") << QByteArray("INSERT INTO t VALUES (?)")
                               << "The statement has parameters without values\r\nNothing was run: no value is given "
                                  "for ?. Write the values into the statement.";
    QTest::newRow("unbound ?NNN, :name, @name, $name")
        << QByteArray("INSERT INTO t VALUES (?1 + :a + @b + $c)")
        << "The statement has parameters without values\r\nNothing was run: no value is given for ?1, :a, @b, $c. "
           "Write the values into the statement.";
    // SQLite stopped at the NUL and called the rest a second statement.
    QTest::newRow("NUL character") << QByteArray("INSERT INTO t VALUES (1)@ -- and more").replace('@', '\0')
                                   << "The statement holds a NUL character (line 1, column 25)\r\nNothing was run: no "
                                      "database takes a NUL character in a statement. Delete it and run the statement "
                                      "again.";
}

void tst_sqlitedriver::refusalsRunNothing()
{
    QFETCH(QByteArray, sql);
    QFETCH(QString, message);
    exec("CREATE TABLE t(a INTEGER)");
    try {
        m_connection->prepare(sql)->execute();
        QFAIL("not refused");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.Message(), message);
    }
    QCOMPARE(count("t"), 0);
}

void tst_sqlitedriver::standardDatabaseInWorkingFolder()
{
    exec("CREATE TABLE kept(a)");
    QVERIFY(QFile::exists(m_folder->filePath("velmora.db")));
    m_connection = m_engine.connectStandard();
    QCOMPARE(count("kept"), 0);
}

void tst_sqlitedriver::unopenableDatabase()
{
    QDir(m_folder->path()).mkpath(QStringLiteral("sub/velmora.db"));   // a folder where the file would be
    QDir::setCurrent(m_folder->filePath(QStringLiteral("sub")));
    try {
        m_engine.connectStandard();
        QFAIL("opened");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.Message(), QStringLiteral("unable to open database file"));
    }
}

QTEST_GUILESS_MAIN(tst_sqlitedriver)
#include "tst_sqlitedriver.moc"
