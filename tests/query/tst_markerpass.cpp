// The marker pass over a statement's text, and the text sent that a change of
// SQL builds from the lines.
#include "engine/sqltext/markerpass.h"
#include "query/failureplace.h"
#include "query/query.h"

#include <QTest>

class tst_markerpass : public QObject {
    Q_OBJECT
private slots:
    void pass_data();
    void pass();
    void textSent_data();
    void textSent();
    void paramsFollowSQL();
    void paramCheckOff();
    void failurePlace_data();
    void failurePlace();
};

void tst_markerpass::pass_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QList<QByteArray>>("params");
    using P = QList<QByteArray>;

    QTest::newRow("no marker") << QByteArray("SELECT * FROM t\r\n") << QByteArray("SELECT * FROM t\r\n") << P{};
    QTest::newRow("time in single quotes")
        << QByteArray("SELECT * FROM t WHERE at = '12:30:00'\r\n")
        << QByteArray("SELECT * FROM t WHERE at = '12:30:00'\r\n") << P{};
    QTest::newRow("colon in double quotes") << QByteArray("SELECT \"a:b\" FROM t") << QByteArray("SELECT \"a:b\" FROM t")
                                            << P{};
    QTest::newRow("colon in backquotes") << QByteArray("SELECT `a:b` FROM t") << QByteArray("SELECT `a:b` FROM t") << P{};
    QTest::newRow("quote kinds not told apart") << QByteArray("SELECT 'a\" :x") << QByteArray("SELECT 'a\" ?") << P{"x"};
    QTest::newRow("double colon") << QByteArray("SELECT a::text FROM t") << QByteArray("SELECT a:text FROM t") << P{};
    QTest::newRow("marker ends at blank") << QByteArray("WHERE id = :id AND x") << QByteArray("WHERE id = ? AND x")
                                          << P{"id"};
    QTest::newRow("marker then equals sign") << QByteArray("WHERE :a=1 AND x") << QByteArray("WHERE ? AND x")
                                             << P{"a=1"};
    QTest::newRow("tab does not end a marker") << QByteArray("WHERE :a\tb c") << QByteArray("WHERE ? c") << P{"a\tb"};
    QTest::newRow("operator does not end a marker") << QByteArray("WHERE :a+1,") << QByteArray("WHERE ?,") << P{"a+1"};
    QTest::newRow("colon before line break") << QByteArray("WHERE a = :\r\nAND b") << QByteArray("WHERE a = ?\r\nAND b")
                                             << P{""};
    QTest::newRow("colon before LF") << QByteArray("x :\ny") << QByteArray("x ?\ny") << P{""};
    QTest::newRow("ends at comma") << QByteArray("VALUES(:a,:b)") << QByteArray("VALUES(?,?)") << P{"a", "b"};
    QTest::newRow("ends at semicolon") << QByteArray(":a;") << QByteArray("?;") << P{"a"};
    QTest::newRow("ends at right parenthesis") << QByteArray("f(:a)") << QByteArray("f(?)") << P{"a"};
    QTest::newRow("ends at the end") << QByteArray("x = :a") << QByteArray("x = ?") << P{"a"};
    QTest::newRow("several markers, repeated name")
        << QByteArray("SELECT * FROM t WHERE a = :p AND b = :q OR c = :p\r\n")
        << QByteArray("SELECT * FROM t WHERE a = ? AND b = ? OR c = ?\r\n") << P{"p", "q", "p"};
    QTest::newRow("quoted name loses its quotes") << QByteArray("x = :\"my name\" y") << QByteArray("x = ? y")
                                                  << P{"my name"};
    QTest::newRow("quoted name with blank and comma") << QByteArray("x = :'a, b',c") << QByteArray("x = ?,c")
                                                      << P{"a, b"};
    QTest::newRow("unmatched quote hides later markers")
        << QByteArray("SELECT 'it''s :a, :b\r\nFROM t WHERE c = :c\r\n")
        << QByteArray("SELECT 'it''s :a, :b\r\nFROM t WHERE c = :c\r\n") << P{};
    QTest::newRow("unmatched quote after a marker") << QByteArray("x = :a 'y :b") << QByteArray("x = ? 'y :b")
                                                    << P{"a"};
    QTest::newRow("marker name with unmatched quote runs to the end")
        << QByteArray("x = :'a b\r\n") << QByteArray("x = ?") << P{"a b\r\n"};
    // A quote in a comment used to open a quoted stretch, so the real literal
    // after it lost one colon of each "::".
    QTest::newRow("apostrophe in a line comment")
        << QByteArray("-- don't\r\nINSERT INTO t VALUES ('http::/a::b')")
        << QByteArray("-- don't\r\nINSERT INTO t VALUES ('http::/a::b')") << P{};
    QTest::newRow("no marker in a line comment") << QByteArray("SELECT 1 -- at :a, x::y\r\n, :b")
                                                 << QByteArray("SELECT 1 -- at :a, x::y\r\n, ?") << P{"b"};
    QTest::newRow("line comment ends at LF") << QByteArray("-- 'x\n:a") << QByteArray("-- 'x\n?") << P{"a"};
    QTest::newRow("line comment ends at lone CR") << QByteArray("-- :x\r:a") << QByteArray("-- :x\r?") << P{"a"};
    QTest::newRow("block comment") << QByteArray("SELECT /* it's :a\r\n x::y */ :b, 'c::d'")
                                   << QByteArray("SELECT /* it's :a\r\n x::y */ ?, 'c::d'") << P{"b"};
    QTest::newRow("unclosed block comment runs to the end") << QByteArray("x = :a /* ' :b")
                                                            << QByteArray("x = ? /* ' :b") << P{"a"};
    QTest::newRow("block comment does not nest") << QByteArray("/* /* */ :a */") << QByteArray("/* /* */ ? */")
                                                 << P{"a"};
    QTest::newRow("comment marks inside quotes are text") << QByteArray("SELECT '--', :a, '/*', :b")
                                                          << QByteArray("SELECT '--', ?, '/*', ?") << P{"a", "b"};
    QTest::newRow("single minus and slash are no comment") << QByteArray("x = 1-:a/:b") << QByteArray("x = 1-?")
                                                           << P{"a/:b"};
    QTest::newRow("double colon right after a block comment") << QByteArray("/**/::a") << QByteArray("/**/:a")
                                                              << P{};
    QTest::newRow("cyrillic bytes pass unchanged") << QByteArray("SELECT '\xcf\xf0\xe8' :\xe8\xec\xff")
                                                   << QByteArray("SELECT '\xcf\xf0\xe8' ?") << P{"\xe8\xec\xff"};
}

void tst_markerpass::pass()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sent);
    QFETCH(QList<QByteArray>, params);
    const MarkerPass result = markerPass(text);
    QCOMPARE(result.textSent, sent);
    QCOMPARE(result.params, params);
}

void tst_markerpass::textSent_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("sent");
    using L = QList<QByteArray>;
    QTest::newRow("no lines") << L{} << QByteArray();
    QTest::newRow("one line gets its CR LF") << L{"SELECT 1"} << QByteArray("SELECT 1\r\n");
    QTest::newRow("every line, the last too") << L{"SELECT *", "FROM t"} << QByteArray("SELECT *\r\nFROM t\r\n");
    QTest::newRow("an empty line inside stays") << L{"SELECT 1", "", "-- end"}
                                                << QByteArray("SELECT 1\r\n\r\n-- end\r\n");
    QTest::newRow("blank lines only") << L{"  ", ""} << QByteArray("  \r\n\r\n");
    QTest::newRow("a line of 5000 characters whole")
        << L{"SELECT '" + QByteArray(4990, 'x') + "'"} << QByteArray("SELECT '" + QByteArray(4990, 'x') + "'\r\n");
    QTest::newRow("marker at a line's end") << L{"WHERE a = :a", "AND 1"} << QByteArray("WHERE a = ?\r\nAND 1\r\n");
}

void tst_markerpass::textSent()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, sent);
    TQuery query(nullptr);
    query.SetSQL(lines);
    QCOMPARE(query.TextSent(), sent);
    QCOMPARE(query.SQL(), lines);
}

void tst_markerpass::paramsFollowSQL()
{
    TQuery query(nullptr);
    query.SetSQL({"SELECT :a, :\xc8\xec\xff", "WHERE x = :a"});
    QCOMPARE(query.Params().size(), 3);
    QCOMPARE(query.Params()[0].Name, QStringLiteral("a"));
    QCOMPARE(query.Params()[1].Name, QStringLiteral("Имя"));
    QCOMPARE(query.Params()[2].Name, QStringLiteral("a"));
    query.ClearSQL();
    QVERIFY(query.Params().isEmpty());
    QVERIFY(query.TextSent().isEmpty());
}

void tst_markerpass::paramCheckOff()
{
    TQuery query(nullptr);
    query.ParamCheck = false;
    query.SetSQL({"SELECT :a"});
    QCOMPARE(query.TextSent(), QByteArray("SELECT :a\r\n"));
    QVERIFY(query.Params().isEmpty());
}

void tst_markerpass::failurePlace_data()
{
    QTest::addColumn<QByteArray>("lines");   // joined by "\n"
    QTest::addColumn<bool>("paramCheck");
    QTest::addColumn<int>("at");             // a place of the text sent
    QTest::addColumn<bool>("lineOnly");
    QTest::addColumn<QString>("told");

    const QByteArray two("SELECT :p,\n  a::int");   // sent: "SELECT ?,\r\n  a:int\r\n"
    QTest::newRow("first character") << two << true << 0 << false << QStringLiteral("Line 1, column 1");
    QTest::newRow("a marker is its colon") << two << true << 7 << false << QStringLiteral("Line 1, column 8");
    QTest::newRow("on the CR") << two << true << 9 << false << QStringLiteral("Line 1, column 11");
    QTest::newRow("on the LF") << two << true << 10 << false << QStringLiteral("Line 1, column 11");
    QTest::newRow("next line") << two << true << 11 << false << QStringLiteral("Line 2, column 1");
    QTest::newRow("'::'") << two << true << 14 << false
                          << QStringLiteral("Line 2, column 4: the \"::\" written here was sent as one \":\", as two "
                                            "colons always are; write CAST(x AS type) for a cast");
    QTest::newRow("after '::'") << two << true << 15 << false << QStringLiteral("Line 2, column 6");
    QTest::newRow("the end") << two << true << 20 << false << QStringLiteral("Line 2, column 9");
    QTest::newRow("past the end") << two << true << 99 << false << QStringLiteral("Line 2, column 9");
    QTest::newRow("a line only") << two << true << 11 << true << QStringLiteral("Line 2");
    // Sent as written: "::" stays two colons, and no marker is replaced.
    QTest::newRow("markers not looked for") << two << false << 15 << false << QStringLiteral("Line 2, column 4");
    QTest::newRow("not known") << two << true << -1 << false << QString();
}

void tst_markerpass::failurePlace()
{
    QFETCH(QByteArray, lines);
    QFETCH(bool, paramCheck);
    QFETCH(int, at);
    QFETCH(bool, lineOnly);
    QFETCH(QString, told);
    const QList<QByteArray> sql = lines.split('\n');
    QByteArray written;
    for (const QByteArray& line : sql)
        written += line + "\r\n";
    const OffsetMap map = paramCheck ? markerPass(written).map : OffsetMap();
    QCOMPARE(failurePlaceLine(sql, written, map, {at, lineOnly}), told);
}

QTEST_GUILESS_MAIN(tst_markerpass)
#include "tst_markerpass.moc"
