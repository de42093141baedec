// The spool of rows read from a forward-only result: values come back exactly
// as they went in, from any position, through a private file without a name.
#include "engine/engineerror.h"
#include "engine/spool/rowspool.h"
#include "tests/support/faults/filesizelimit.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

Row sampleRow(qint64 i)
{
    switch (i % 4) {
    case 0: return {Value::fromInteger(i), Value::fromText("row " + QByteArray::number(i)), Value::null()};
    case 1: return {Value::fromInteger(-i * 1000003), Value::fromReal(i / 7.0), Value::fromBlob(QByteArray(int(i % 50), '\0'))};
    case 2: return {Value::fromInteger(std::numeric_limits<qint64>::min() + i), Value::fromText(QByteArray()), Value::fromReal(-0.0)};
    default: return {Value::fromInteger(std::numeric_limits<qint64>::max() - i), Value::null(), Value::fromText("Привет")};
    }
}

// The spool's file descriptors: whatever /proc says the process has open in folder.
QStringList openFilesIn(const QString& folder)
{
    QStringList found;
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
        const QString target = fd.symLinkTarget();
        if (target.startsWith(folder))
            found << fd.filePath();
    }
    return found;
}

}  // namespace

class tst_rowspool : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readsBackFromAnywhere_data();
    void readsBackFromAnywhere();
    void specialValues();
    void largeRowAcrossTheBuffer();
    void longValuesStraightToTheFile();
    void longValueTheFileCannotTake();
    void fileIsPrivateAndNameless();
    void memoryIsBounded();
    void writeFailureLosesNothing();

private:
    QTemporaryDir m_folder;
};

void tst_rowspool::init()
{
    RowSpool::setFolder(m_folder.path());
}

void tst_rowspool::cleanup()
{
    RowSpool::setFolder(QString());
}

void tst_rowspool::readsBackFromAnywhere_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("count");
    QTest::newRow("first row") << 10 << 0ll << 1ll;
    QTest::newRow("all of a few") << 10 << 0ll << 10ll;
    QTest::newRow("last row, still buffered") << 10 << 9ll << 1ll;
    QTest::newRow("rows on an index entry") << 1000 << 32ll << 16ll;
    QTest::newRow("rows between index entries") << 1000 << 37ll << 20ll;
    QTest::newRow("from the file") << 300000 << 12345ll << 40ll;
    QTest::newRow("across file and buffer") << 300000 << 299000ll << 1000ll;
    QTest::newRow("the very last") << 300000 << 299999ll << 1ll;
}

void tst_rowspool::readsBackFromAnywhere()
{
    QFETCH(int, rows);
    QFETCH(qint64, first);
    QFETCH(qint64, count);
    RowSpool spool;
    for (int i = 0; i < rows; ++i)
        spool.append(sampleRow(i));
    QCOMPARE(spool.rowCount(), qint64(rows));
    std::vector<Row> read;
    spool.read(first, count, read);
    QCOMPARE(qint64(read.size()), count);
    for (qint64 i = 0; i < count; ++i)
        QVERIFY2(read[size_t(i)] == sampleRow(first + i), qPrintable(QString::number(first + i)));
    // Reading again, backwards, gives the same.
    read.clear();
    spool.read(0, 1, read);
    QVERIFY(read[0] == sampleRow(0));
}

void tst_rowspool::specialValues()
{
    RowSpool spool;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    spool.append({Value::fromReal(std::numeric_limits<double>::infinity()), Value::fromReal(nan), Value::fromReal(5e-324)});
    spool.append({});
    std::vector<Row> read;
    spool.read(0, 2, read);
    QCOMPARE(read[0][0].real, std::numeric_limits<double>::infinity());
    QVERIFY(std::isnan(read[0][1].real));
    QCOMPARE(read[0][2].real, 5e-324);
    QCOMPARE(read[1].size(), size_t(0));
}

void tst_rowspool::largeRowAcrossTheBuffer()
{
    RowSpool spool;
    const QByteArray big(3 * 1024 * 1024 + 17, 'b');
    spool.append(sampleRow(0));
    spool.append({Value::fromBlob(big)});
    spool.append(sampleRow(2));
    std::vector<Row> read;
    spool.read(1, 2, read);
    QVERIFY(read[0][0].bytes == big);
    QVERIFY(read[1] == sampleRow(2));
    QVERIFY(spool.bytesHeld() < 8 * 1024 * 1024);
}

void tst_rowspool::longValuesStraightToTheFile()
{
    // Values longer than the buffer go to the file without passing through
    // it: before, after and between other values, two in one row, and at the
    // start of a row.
    RowSpool spool;
    const std::vector<Row> rows = {
        sampleRow(0),
        {Value::fromInteger(1), Value::fromText(QByteArray(3 * 1024 * 1024, 'a')), Value::fromInteger(2)},
        {Value::fromText(QByteArray(2 * 1024 * 1024 + 3, 'b')), Value::fromBlob(QByteArray(1536 * 1024, '\xff')),
         Value::null()},
        sampleRow(3),
        {Value::fromBlob(QByteArray(5 * 1024 * 1024, 'c'))},
        sampleRow(5),
    };
    for (const Row& row : rows)
        spool.append(row);
    QVERIFY2(spool.bytesHeld() < 2 * 1024 * 1024, qPrintable(QString::number(spool.bytesHeld())));
    std::vector<Row> read;
    spool.read(0, qint64(rows.size()), read);
    QVERIFY(read == rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        read.clear();
        spool.read(qint64(i), 1, read);
        QVERIFY2(read.at(0) == rows[i], qPrintable(QString::number(i)));
    }
}

void tst_rowspool::longValueTheFileCannotTake()
{
    // A long value the file has no room for stays in memory with its row,
    // which is kept; the failure is told as the row ends, and with room again
    // the spool goes on.
    RowSpool spool;
    const Row longRow = {Value::fromInteger(7), Value::fromText(QByteArray(3 * 1024 * 1024, 'x'))};
    QString message;
    {
        const FileSizeLimit limit(2 * 1024 * 1024);
        for (int i = 0; i < 1000; ++i)
            spool.append(sampleRow(i));
        try {
            spool.append(longRow);
        } catch (const EDatabaseError& e) {
            message = e.Message();
        }
    }
    QVERIFY2(message.endsWith(QStringLiteral("File too large")), qPrintable(message));
    QCOMPARE(spool.rowCount(), 1001);
    spool.append(sampleRow(1001));
    spool.append(longRow);
    std::vector<Row> read;
    spool.read(998, 5, read);
    QVERIFY(read[0] == sampleRow(998));
    QVERIFY(read[2] == longRow);
    QVERIFY(read[3] == sampleRow(1001));
    QVERIFY(read[4] == longRow);
}

void tst_rowspool::fileIsPrivateAndNameless()
{
    RowSpool spool;
    for (int i = 0; i < 100000; ++i)
        spool.append(sampleRow(i));
    QVERIFY(spool.bytesKept() > 2 * 1024 * 1024);
    // Nothing in the folder has a name, yet the process holds a file there.
    QVERIFY(QDir(m_folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    const QStringList open = openFilesIn(m_folder.path());
    QCOMPARE(open.size(), 1);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(open[0]).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
}

void tst_rowspool::memoryIsBounded()
{
    RowSpool spool;
    qint64 early = 0;
    for (int i = 0; i < 2000000; ++i) {
        spool.append(sampleRow(i));
        if (i == 100000)
            early = spool.bytesHeld();
    }
    std::vector<Row> read;
    spool.read(1234567, 30, read);
    QVERIFY(read[29] == sampleRow(1234567 + 29));
    qInfo("held %lld bytes after 100000 rows, %lld after 2000000 (%lld kept)", early, spool.bytesHeld(), spool.bytesKept());
    QVERIFY(spool.bytesHeld() < 3 * 1024 * 1024);
    QVERIFY(spool.bytesHeld() < early + 512 * 1024);
}

void tst_rowspool::writeFailureLosesNothing()
{
    RowSpool spool;
    QString message;
    int appended = 0;
    {
        const FileSizeLimit limit(1536 * 1024);   // the file can take one buffer and a half
        try {
            for (; appended < 200000; ++appended)
                spool.append(sampleRow(appended));
        } catch (const EDatabaseError& e) {
            message = e.Message();
            ++appended;   // the failing row was kept
        }
    }

    QCOMPARE(message, QStringLiteral("The rows read so far cannot be kept: writing the temporary file in %1 failed: "
                                     "File too large")
                          .arg(m_folder.path()));
    QCOMPARE(spool.rowCount(), qint64(appended));
    // Rows that reached the file, and those still in the buffer, read back.
    std::vector<Row> read;
    spool.read(0, appended, read);
    for (int i = 0; i < appended; ++i)
        QVERIFY2(read[size_t(i)] == sampleRow(i), qPrintable(QString::number(i)));
    // With room again the spool goes on.
    for (int i = appended; i < 200000; ++i)
        spool.append(sampleRow(i));
    read.clear();
    spool.read(199990, 10, read);
    QVERIFY(read[9] == sampleRow(199999));
}

QTEST_GUILESS_MAIN(tst_rowspool)
#include "tst_rowspool.moc"
