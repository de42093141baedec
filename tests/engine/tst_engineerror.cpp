// How an engine failure's message is composed from the engine's texts.
#include "engine/engineerror.h"

#include <QTest>

using Stack = std::vector<EngineErrorEntry>;
Q_DECLARE_METATYPE(Stack)

class tst_engineerror : public QObject {
    Q_OBJECT
private slots:
    void compose_data();
    void compose();
    void startFailure_data();
    void startFailure();
};

void tst_engineerror::compose_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<Stack>("stack");
    QTest::addColumn<QString>("message");

    QTest::newRow("code text alone") << 1 << "SQL logic error" << Stack{} << "SQL logic error";
    QTest::newRow("code text, then the entry's texts")
        << 1 << "SQL logic error" << Stack{{"Syntax", "near \"SELEC\": syntax error"}}
        << "SQL logic error\r\nSyntax\r\nnear \"SELEC\": syntax error";
    QTest::newRow("entries in order") << 1 << "A" << Stack{{"B", "C"}, {"D", "E"}} << "A\r\nB\r\nC\r\nD\r\nE";
    QTest::newRow("empty texts left out") << 1 << "" << Stack{{"", "only context"}, {"code", ""}}
                                          << "only context\r\ncode";
    QTest::newRow("repeats left out, case ignored")
        << 5 << "database is locked" << Stack{{"Database Is Locked", "database is locked"}} << "database is locked";
    QTest::newRow("a repeat of a later entry") << 1 << "a" << Stack{{"b", "A"}, {"B", "c"}} << "a\r\nb\r\nc";
    QTest::newRow("nothing left") << 0x2108 << "" << Stack{{"", ""}} << "Database engine error $2108";
    QTest::newRow("at least four digits") << 0x2a << "" << Stack{} << "Database engine error $002A";
    QTest::newRow("more digits kept") << 0x12345 << "" << Stack{} << "Database engine error $12345";
    QTest::newRow("upper case") << 0xbeef << "" << Stack{} << "Database engine error $BEEF";
}

void tst_engineerror::compose()
{
    QFETCH(int, code);
    QFETCH(QString, codeText);
    QFETCH(Stack, stack);
    QFETCH(QString, message);
    const EDBEngineError error(code, codeText, stack);
    QCOMPARE(error.Message(), message);
    QCOMPARE(error.ErrorCode(), code);
    QCOMPARE(int(error.Stack().size()), int(stack.size()));
}

void tst_engineerror::startFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing library") << 0x2108
                                     << "An error occurred while attempting to initialize the database engine (error $2108)";
    QTest::newRow("small code") << 7 << "An error occurred while attempting to initialize the database engine (error $0007)";
}

void tst_engineerror::startFailure()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    const EDBEngineError error = EDBEngineError::StartFailure(code);
    QCOMPARE(error.Message(), message);
    QCOMPARE(error.ErrorCode(), code);
    const EDatabaseError& asDatabaseError = error;
    QCOMPARE(asDatabaseError.Message(), message);
}

QTEST_GUILESS_MAIN(tst_engineerror)
#include "tst_engineerror.moc"
