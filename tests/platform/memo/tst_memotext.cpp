// The editor's text store and its measures, against a plain model: any run of
// edits anywhere (the gap moving, the storage growing) leaves the same text,
// lines and character positions as measuring the model from scratch.
#include "platform/textview/charadvances.h"
#include "platform/memo/memotext.h"
#include "platform/memo/memowidths.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

namespace {

// The store keeps its bytes in two runs on either side of the gap, so the whole text is the head
// followed by the tail. The gap's own bytes must not show here.
QByteArray textOf(const MemoText& text)
{
    return text.head().toByteArray() + text.tail().toByteArray();
}

// Pixels from a line's start, added up character by character.
double directX(const CharAdvances& advances, QByteArrayView line, qsizetype column)
{
    // The sum has to run from left to right: a tab goes to a stop that depends on the x reached so
    // far, so it has no width of its own that could be added in another order.
    double x = 0;
    for (qsizetype i = 0; i < column; ++i) {
        // Plain char may be signed, and a Cyrillic byte such as 0xC0 would then be negative; the
        // cast keeps the byte in 0 to 255.
        const unsigned char b = static_cast<unsigned char>(line[i]);
        x = b == '\t' ? CharAdvances::afterTab(x) : x + advances.ofByte(b);
    }
    return x;
}

}  // namespace

class TestMemoText : public QObject {
    Q_OBJECT
private slots:
    void foldLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("folded");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << QByteArray("a\nb");
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc\r") << QByteArray("a\nb\nc\n");
        QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\n\nb");
        QTest::newRow("CR CR LF") << QByteArray("\r\r\n") << QByteArray("\n\n");
        QTest::newRow("nothing to fold") << QByteArray("SELECT\t1") << QByteArray("SELECT\t1");
    }
    void foldLineBreaks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, folded);
        // Whole, and in two pieces split at every place: a CR LF split between
        // pieces is still one break.
        for (qsizetype split = 0; split <= bytes.size(); ++split) {
            // Folding happens in place, so each split works on its own copy; calling data()
            // detaches it from the row's bytes.
            QByteArray work = bytes;
            // Carries a CR at the end of the first piece over to the second. With "a\r\nb" split
            // after the CR, the first piece gives "a\n" and the second must drop its leading LF to
            // give "b". A CR at the very end has no later call to finish it, so its break must
            // already be written.
            bool pendingCr = false;
            char* firstEnd = MemoText::foldLineBreaks(work.data(), work.data() + split, pendingCr);
            QByteArray out(work.constData(), firstEnd - work.constData());
            char* second = work.data() + split;
            char* secondEnd = MemoText::foldLineBreaks(second, work.data() + work.size(), pendingCr);
            out.append(second, secondEnd - second);
            QCOMPARE(out, folded);
        }
    }

    void editsAgreeWithTheModel_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("lineLength");   // of the lines the text starts with
        QTest::addColumn<int>("lines");
        QTest::newRow("short lines") << 1u << 40 << 4;
        // The extra 77 characters keep the length from being just five chunks.
        QTest::newRow("lines of many chunks") << 2u << int(5 * MemoWidths::kChunk + 77) << 4;
        QTest::newRow("one long line") << 3u << int(40 * MemoWidths::kChunk) << 1;
        // Line starts are kept in blocks of lines, evenly spaced or not.
        QTest::newRow("many empty lines") << 4u << 0 << 700;
        QTest::newRow("many short lines") << 5u << 3 << 700;
    }
    void editsAgreeWithTheModel()
    {
        QFETCH(quint32, seed);
        QFETCH(int, lineLength);
        QFETCH(int, lines);
        // A fixed seed makes a failing step come back the same on the next run.
        QRandomGenerator random(seed);
        // Letters, blanks, tabs, Cyrillic and line breaks.
        const QByteArray alphabet("abcXYZ  \t\t,;'()\xC0\xE0\xFF\xB9\n");
        const auto someBytes = [&](int length, bool breaks) {
            QByteArray bytes(length, Qt::Uninitialized);
            // The line feed is last in the alphabet, so lowering the bound by one leaves it out
            // when no breaks are wanted.
            for (char& b : bytes)
                b = alphabet.at(random.bounded(int(alphabet.size()) - (breaks ? 0 : 1)));
            return bytes;
        };
        QByteArray model;
        for (int line = 0; line < lines; ++line)
            model += someBytes(lineLength, false) + '\n';
        // The 16 leading bytes are the initial gap, not text: the model lacks them, and no 'g' may
        // ever appear. The model ends in a line feed, so 4 starting lines count as 5, the last one
        // empty.
        MemoText text(QByteArray(16, 'g') + model, 16);
        const CharAdvances advances(QFont(QStringLiteral("DejaVu Sans"), 8));
        MemoWidths widths(advances);
        widths.reset(text, advances);

        for (int step = 0; step < 300; ++step) {
            const qsizetype at = random.bounded(int(model.size()) + 1);
            // Clamped so that a removal stops at the end of the text. Every seventh step may
            // remove up to 2999 bytes, the others at most 3.
            const qsizetype removed = qMin<qsizetype>(model.size() - at, random.bounded(step % 7 == 0 ? 3000 : 4));
            const QByteArray inserted = someBytes(random.bounded(step % 11 == 0 ? 5000 : 3), step % 3 == 0);
            model.replace(at, removed, inserted);
            // The measures are reset once, before the loop; from then on they follow the text
            // through what replace returns.
            widths.update(text, text.replace(at, removed, inserted));

            QVERIFY(textOf(text) == model);
            const QList<QByteArray> modelLines = model.split('\n');
            QCOMPARE(text.lineCount(), modelLines.size());
            qsizetype start = 0;
            double widest = 0;
            for (int line = 0; line < modelLines.size(); ++line) {
                QCOMPARE(text.lineStart(line), start);
                QCOMPARE(text.lineLength(line), modelLines[line].size());
                QCOMPARE(text.lineOf(start), line);
                // The offset of a line's break still belongs to that line; the next line starts
                // one further.
                QCOMPARE(text.lineOf(start + modelLines[line].size()), line);
                const double width = directX(advances, modelLines[line], modelLines[line].size());
                widest = qMax(widest, width);
                // The tolerance is relative, with a floor of one pixel so that an empty line does
                // not demand a tolerance of zero.
                QVERIFY(std::abs(widths.lineWidth(text, line) - width) <= 1e-3 * qMax(1.0, width));
                // A few places across the line: the measure and its inverse.
                for (int probe = 0; probe < 3; ++probe) {
                    const qsizetype column = random.bounded(int(modelLines[line].size()) + 1);
                    const double x = directX(advances, modelLines[line], column);
                    QVERIFY(std::abs(widths.x(text, line, column) - x) <= 1e-6 * qMax(1.0, x));
                    // At the line's end there is no character to find. Elsewhere the extra 0.01
                    // pixel moves x just inside the character, so rounding cannot land on the one
                    // before.
                    if (column < modelLines[line].size())
                        QCOMPARE(widths.column(text, line, x + 0.01, false), column);
                }
                start += modelLines[line].size() + 1;
            }
            // Removals can shorten the widest line, so the maximum must be able to fall as well as
            // grow.
            QVERIFY(std::abs(widths.widest(text) - widest) <= 1e-6 * qMax(1.0, widest));
        }
    }

    void equalsComparesAcrossTheGap()
    {
        // The four dots are the gap; the text itself is "abc\ndef".
        MemoText text(QByteArray("....abc\ndef"), 4);
        text.replace(3, 0, "X");   // the gap now lies inside the text
        QVERIFY(text.equals("abcX\ndef"));
        QVERIFY(!text.equals("abcX\nde"));
        QVERIFY(!text.equals("abcY\ndef"));
        // Offsets 2 to 5 take in bytes from both sides of the insertion.
        QCOMPARE(text.mid(2, 4), QByteArray("cX\nd"));
    }
};

QTEST_MAIN(TestMemoText)
#include "tst_memotext.moc"
