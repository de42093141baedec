// Each pass that rewrites a statement's text keeps where every character it
// wrote came from: one row per place of a text sent, with the place of the
// text it was made of that it leads back to.
#include "engine/sqltext/aliasrouting.h"
#include "engine/sqltext/markerpass.h"
#include "engine/sqltext/statementshape.h"

#include <QTest>

namespace {

// The text sent by the pass named, and its map.
std::pair<QByteArray, OffsetMap> rewritten(const QByteArray& pass, const QByteArray& text)
{
    // The names compared here are the values of the "pass" column in originOf_data(). A new name
    // there needs a branch here as well.
    if (pass == "markers") {
        MarkerPass made = markerPass(text);
        return {made.textSent, made.map};
    }
    if (pass == "markers-pg") {
        MarkerPass made = markerPass(text, Dialect::postgres(true));
        return {made.textSent, made.map};
    }
    if (pass == "alias-pg") {
        AliasRoute route = routeAliases(text, '"', Dialect::postgres(true));
        return {route.text, route.map};
    }
    // The quote handed over is the one the names are written back in: the row "a dotted name"
    // sends ":m:a.b" in double quotes and expects `a`.`b`.
    if (pass == "alias-maria") {
        AliasRoute route = routeAliases(text, '`', Dialect::maria(true, false));
        return {route.text, route.map};
    }
    // This pass returns only the text and fills the map through its last argument, so the map has
    // to exist before the call.
    if (pass == "numbered") {
        OffsetMap map;
        const QByteArray sent = numberedParameters(text, Dialect::postgres(true), &map);
        return {sent, map};
    }
    // qFatal ends the whole program, so a mistyped pass name stops the run instead of failing one
    // row, and no return is needed after it.
    qFatal("no pass %s", pass.constData());
}

}  // namespace

// Qt Test runs the private slots as tests and calls originOf_data() first to fill the rows for
// originOf(). The two are tied only by the _data suffix.
class tst_offsetmap : public QObject {
    Q_OBJECT
private slots:
    void originOf_data();
    void originOf();
    void identity();
};

void tst_offsetmap::originOf_data()
{
    // QFETCH looks a column up by its name and type, so both must agree with originOf().
    QTest::addColumn<QByteArray>("pass");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("at");         // a place of sent
    QTest::addColumn<int>("origin");     // where it came from in text
    QTest::addColumn<int>("replaced");   // the length of what it stands for, 0 when copied

    QTest::newRow("'::' is one ':'") << QByteArray("markers") << QByteArray("SELECT a::int")
                                     << QByteArray("SELECT a:int") << 8 << 8 << 2;
    // From here on the text sent is one character shorter than its source, so the 'i' at 9 came
    // from 10.
    QTest::newRow("after '::'") << QByteArray("markers") << QByteArray("SELECT a::int")
                                << QByteArray("SELECT a:int") << 9 << 10 << 0;
    QTest::newRow("a marker is its colon") << QByteArray("markers") << QByteArray("SELECT :p, x")
                                           << QByteArray("SELECT ?, x") << 7 << 7 << 2;
    QTest::newRow("after a marker") << QByteArray("markers") << QByteArray("SELECT :p, x")
                                    << QByteArray("SELECT ?, x") << 10 << 11 << 0;
    // The :a between quotes is not a marker. Only :bb is replaced, so places before it keep their
    // numbers.
    QTest::newRow("in a string") << QByteArray("markers") << QByteArray("WHERE ':a' = :bb\r\nAND c")
                                 << QByteArray("WHERE ':a' = ?\r\nAND c") << 8 << 8 << 0;
    // :bb loses two characters, and the shift carries over the line break: 'c' at 20 came from 22.
    QTest::newRow("next line after a marker") << QByteArray("markers") << QByteArray("WHERE ':a' = :bb\r\nAND c")
                                              << QByteArray("WHERE ':a' = ?\r\nAND c") << 20 << 22 << 0;
    // 10 is the length of the text sent, one past its last character, and leads to the length of
    // the source, 11.
    QTest::newRow("end of the text") << QByteArray("markers") << QByteArray("SELECT :p\r\n")
                                     << QByteArray("SELECT ?\r\n") << 10 << 11 << 0;
    // A place beyond the end is held to the end of the source: 50 gives 11, the same as 10 does.
    QTest::newRow("past the end") << QByteArray("markers") << QByteArray("SELECT :p\r\n")
                                  << QByteArray("SELECT ?\r\n") << 50 << 11 << 0;
    QTest::newRow("a comment copied") << QByteArray("markers") << QByteArray("SELECT :p -- :q\r\nx")
                                      << QByteArray("SELECT ? -- :q\r\nx") << 15 << 16 << 0;
    // $$:a$$ is a string in this dialect and stays whole. Only :b shortens the text before the
    // '::', so 19 leads to 20.
    QTest::newRow("server dialect") << QByteArray("markers-pg") << QByteArray("SELECT $$:a$$, :b, c::int")
                                    << QByteArray("SELECT $$:a$$, ?, c:int") << 19 << 20 << 2;
    QTest::newRow("after an alias") << QByteArray("alias-pg") << QByteArray(R"(SELECT x FROM ":shop:orders" WHERE y)")
                                    << QByteArray(R"(SELECT x FROM "orders" WHERE y)") << 29 << 35 << 0;
    // A place within a rewritten name leads to the start of the whole quoted name, here 14, and
    // replaced is that name's 14 characters, quotes included.
    QTest::newRow("inside an alias") << QByteArray("alias-pg") << QByteArray(R"(SELECT x FROM ":shop:orders" WHERE y)")
                                     << QByteArray(R"(SELECT x FROM "orders" WHERE y)") << 16 << 14 << 14;
    QTest::newRow("before an alias") << QByteArray("alias-pg") << QByteArray(R"(SELECT x FROM ":shop:orders" WHERE y)")
                                     << QByteArray(R"(SELECT x FROM "orders" WHERE y)") << 7 << 7 << 0;
    QTest::newRow("a dotted name") << QByteArray("alias-maria") << QByteArray(R"(":m:a.b" x)")
                                   << QByteArray("`a`.`b` x") << 8 << 9 << 0;
    // Shifts add up: each alias loses the three characters of ":s:", so 'z' at 10 came from 16.
    QTest::newRow("two aliases") << QByteArray("alias-pg") << QByteArray(R"(":s:a", ":s:bb" z)")
                                 << QByteArray(R"("a", "bb" z)") << 10 << 16 << 0;
    // Here the text grows. Both characters of $1 stand for the single '?', so the '1' at 8 leads
    // back to 7.
    QTest::newRow("a numbered parameter") << QByteArray("numbered") << QByteArray("SELECT ?, ? + zz")
                                          << QByteArray("SELECT $1, $2 + zz") << 8 << 7 << 1;
    QTest::newRow("after numbered parameters") << QByteArray("numbered") << QByteArray("SELECT ?, ? + zz")
                                               << QByteArray("SELECT $1, $2 + zz") << 16 << 14 << 0;
}

void tst_offsetmap::originOf()
{
    QFETCH(QByteArray, pass);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, sent);
    QFETCH(int, at);
    QFETCH(int, origin);
    QFETCH(int, replaced);
    const auto [made, map] = rewritten(pass, text);
    // Compared first, as the places in the row are counted in the expected text and mean nothing
    // in another one.
    QCOMPARE(made, sent);
    QCOMPARE(map.size(), made.size());
    const OffsetMap::Origin found = map.originOf(at);
    QCOMPARE(found.position, qsizetype(origin));
    QCOMPARE(found.replaced, qsizetype(replaced));
}

void tst_offsetmap::identity()
{
    // A text no pass changed, or one no pass read (ParamCheck off).
    const OffsetMap none;
    // A map without rows gives back the place asked for, where a filled one would hold it to the
    // end of its source.
    QCOMPARE(none.originOf(7).position, qsizetype(7));
    const AliasRoute route = routeAliases("SELECT 1 FROM t");
    QCOMPARE(route.map.originOf(9).position, qsizetype(9));
    // Every place of a text copied whole leads to itself.
    const MarkerPass pass = markerPass("SELECT 'a' || \"b\"\r\n");
    // The loop includes size() itself, so the place after the last character is checked too.
    for (qsizetype i = 0; i <= pass.textSent.size(); ++i)
        QCOMPARE(pass.map.originOf(i).position, i);
}

QTEST_APPLESS_MAIN(tst_offsetmap)
#include "tst_offsetmap.moc"
