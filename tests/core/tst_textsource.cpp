// Long texts read a part at a time: every part of UTF-8 text, however the
// blocks it is decoded in fall across its characters, is the same part of
// the text decoded whole.
#include "core/textsource.h"

#include <QRandomGenerator>
#include <QTest>

class TestTextSource : public QObject {
    Q_OBJECT
private slots:
    void partsOfUtf8_data()
    {
        QTest::addColumn<QString>("pieces");   // characters the text is made of, at random
        QTest::newRow("ASCII") << QStringLiteral("SELECT x, 1;");
        QTest::newRow("two-byte characters") << QStringLiteral("Привет, мир ");
        QTest::newRow("three and four bytes, pairs of units") << QStringLiteral("日本 😀 a€");
    }
    void partsOfUtf8()
    {
        QFETCH(QString, pieces);
        QRandomGenerator random(7);
        QString whole;
        while (whole.size() < 300 * 1000) {
            const qsizetype at = random.bounded(int(pieces.size()));
            // A pair of units stays whole.
            whole += pieces.at(at).isSurrogate() ? pieces.mid(at - (pieces.at(at).isLowSurrogate() ? 1 : 0), 2)
                                                 : QString(pieces.at(at));
        }
        const TextSourcePtr source = Utf8TextSource(whole.toUtf8());
        QCOMPARE(source->size(), whole.size());
        QCOMPARE(source->text(), whole);
        for (int probe = 0; probe < 200; ++probe) {
            const qsizetype from = random.bounded(int(whole.size()));
            const qsizetype length = random.bounded(probe % 2 ? 100 : 150 * 1000);
            QCOMPARE(source->mid(from, length), whole.mid(from, length));
        }
        QCOMPARE(source->mid(whole.size() - 3, 100), whole.right(3));
        QCOMPARE(source->mid(-5, 10), whole.left(5));
        QCOMPARE(source->mid(whole.size(), 10), QString());
    }

    void wholeText()
    {
        const TextSourcePtr source = WholeTextSource(QStringLiteral("abc"));
        QCOMPARE(source->size(), 3);
        QCOMPARE(source->mid(1, 5), QStringLiteral("bc"));
        QCOMPARE(source->text(), QStringLiteral("abc"));
        QCOMPARE(Utf8TextSource(QByteArray())->size(), 0);
        QCOMPARE(Utf8TextSource(QByteArray())->mid(0, 5), QString());
    }
};

QTEST_MAIN(TestTextSource)
#include "tst_textsource.moc"
