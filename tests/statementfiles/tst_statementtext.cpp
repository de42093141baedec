// The statement file format in both directions, without files.
#include "statementfiles/fileerrors.h"
#include "statementfiles/statementtext.h"
#include "core/codepage.h"

#include <QTest>

class TestStatementText : public QObject {
    Q_OBJECT
private slots:
    void written_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << "" << QByteArray();
        QTest::newRow("two lines, no break after the last")
            << "SELECT *\r\nFROM T" << QByteArray("SELECT *\r\nFROM T");
        QTest::newRow("text ending in a break keeps it") << "A\r\n" << QByteArray("A\r\n");
        QTest::newRow("cyrillic in windows-1251, no byte-order mark")
            << QStringLiteral("Яблоко №1") << QByteArray("\xDF\xE1\xEB\xEE\xEA\xEE \xB9" "1");
    }
    void written()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(StatementBytes(text), bytes);
    }

    void emptyBytesWithoutBuffer()
    {
        // An empty file gives a view with no buffer behind it.
        QCOMPARE(StatementText(QByteArrayView(), 10), QString());
        QCOMPARE(StatementText(QByteArrayView(static_cast<const char*>(nullptr), 0), 0), QString());
    }

    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("CR LF kept") << QByteArray("a\r\nb") << "a\r\nb";
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << "a\r\nb\r\n";
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << "a\r\nb\r\n";
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << "a\r\n\r\nb";
        QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << "a\r\n\r\nb";
        QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << "ab";
        QTest::newRow("NUL first") << QByteArray("\0abc", 4) << "";
        // The mark's two bytes and the first character; the fourth byte is NUL.
        QTest::newRow("UTF-16 LE with mark")
            << QByteArray("\xFF\xFE" "A\0B\0", 6) << QStringLiteral("яюA");
        QTest::newRow("UTF-8 mark is not recognised")
            << QByteArray("\xEF\xBB\xBFX") << QStringLiteral("п»їX");
    }
    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(StatementText(bytes, 1000), text);
    }

    void everyByteRoundTrips()
    {
        QByteArray bytes;
        for (int b = 1; b < 256; ++b)
            if (b != '\r' && b != '\n')
                bytes += char(b);
        const QString text = StatementText(bytes, 1000);
        QCOMPARE(text.size(), 253);
        QCOMPARE(StatementBytes(text), bytes);
    }

    void capacity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qsizetype>("capacity");
        QTest::addColumn<bool>("fits");
        QTest::newRow("exactly full") << QByteArray("abcd") << qsizetype(4) << true;
        QTest::newRow("one over") << QByteArray("abcde") << qsizetype(4) << false;
        // Each lone break grows to CR LF, which is what the editor must hold.
        QTest::newRow("lone breaks grow past it") << QByteArray("a\nb\n") << qsizetype(5) << false;
        QTest::newRow("what follows a NUL does not count") << QByteArray("abc\0defgh", 9) << qsizetype(4) << true;
    }
    void capacity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, capacity);
        QFETCH(bool, fits);
        bool refused = false;
        try {
            StatementText(bytes, capacity);
        } catch (const ECapacityError& e) {
            refused = true;
            QCOMPARE(e.Message(), QStringLiteral("Text exceeds memo capacity"));
        }
        QCOMPARE(refused, !fits);
    }
};

QTEST_APPLESS_MAIN(TestStatementText)
#include "tst_statementtext.moc"
