// The exception box's full-stop rule.
#include "platform/application/application.h"

#include <QTest>

// The table pins which last characters get a full stop: letters, digits and the question mark do,
// while other punctuation, a blank and the empty text stay as they are.
class TestFullStop : public QObject {
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "Query1: No SQL statement available" << "Query1: No SQL statement available.";
        QTest::newRow("digit") << "error 5" << "error 5.";
        QTest::newRow("question") << "why?" << "why?.";
        QTest::newRow("full stop") << "done." << "done.";
        QTest::newRow("bang") << "stop!" << "stop!";
        QTest::newRow("paren") << "(x)" << "(x)";
        QTest::newRow("comma") << "a," << "a,";
        // The blank itself counts as the last character; the text is not trimmed to find the
        // letter before it.
        QTest::newRow("blank") << "a " << "a ";
        // Letters outside ASCII count as letters too.
        QTest::newRow("cyrillic") << "ошибка" << "ошибка.";
    }
    void rule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(WithFullStop(message), shown);
    }
};

QTEST_APPLESS_MAIN(TestFullStop)
#include "tst_fullstop.moc"
