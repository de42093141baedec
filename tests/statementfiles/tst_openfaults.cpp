// Opening statement files that fight back: a file that disappears between the
// dialog and the read, one the user may not read, a very large one and one of
// arbitrary binary bytes. The editor's text is kept whenever the open fails.
#include "app/Unit1.h"
#include "core/exception.h"
#include "statementfiles/fileerrors.h"
#include "statementfiles/statementtext.h"
#include "tests/processmemory.h"
#include "tests/testapplication.h"
#include "tests/support/faults/childprocess.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class tst_openfaults : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
    std::function<std::optional<FileDialogChoice>()> m_answer;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    TMemo* memo() const { return m_form->Memo1; }
    QString press(TButton* button)
    {
        try {
            if (button == m_form->Button5)
                m_form->Button5Click(button);
            else
                m_form->Button6Click(button);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    }
    QString open(const QString& source)
    {
        m_answer = [source] { return FileDialogChoice{source, 1}; };
        return press(m_form->Button6);
    }
    QString save(const QString& target)
    {
        m_answer = [target] { return FileDialogChoice{target, 1}; };
        return press(m_form->Button5);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_form = std::make_unique<TForm1>();
        SetFileDialogInterceptor([this](const TFileDialog&) { return m_answer(); });
        memo()->SetText(QStringLiteral("SELECT 'kept'"));
    }
    void cleanup()
    {
        SetFileDialogInterceptor({});
        m_form.reset();
        m_dir.reset();
    }

    void fileGoneAfterDialog()
    {
        writeBytes(path("gone.sql"), "SELECT 'from the file'");
        // The dialog saw the file; it is removed before the program reads it.
        m_answer = [this] {
            QFile::remove(path("gone.sql"));
            return std::optional<FileDialogChoice>(FileDialogChoice{path("gone.sql"), 1});
        };
        QCOMPARE(press(m_form->Button6),
                 QStringLiteral("Cannot open file \"%1\". %2").arg(path("gone.sql"), SystemErrorText(ENOENT)));
        QCOMPARE(memo()->Text(), QStringLiteral("SELECT 'kept'"));
    }

    void fileWithoutReadPermission()
    {
        writeBytes(path("secret.sql"), "SELECT 'secret'");
        QCOMPARE(::chmod(QFile::encodeName(path("secret.sql")).constData(), 0200), 0);
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
        const QString answer = RunInChild([this] {
            if (!DropPrivileges())
                return QStringLiteral("cannot drop privileges");
            return open(path("secret.sql")) + '|' + memo()->Text();
        });
        QCOMPARE(answer, QStringLiteral("Cannot open file \"%1\". %2|SELECT 'kept'")
                             .arg(path("secret.sql"), SystemErrorText(EACCES)));
        QCOMPARE(bytesOf(path("secret.sql")), QByteArray("SELECT 'secret'"));
    }

    // Large files used to freeze the window for a minute and more: 100 MB of
    // lines took 34 s, a 50 MB line 81 s and 2 GB, and was drawn as a black
    // bar; 200 MB of empty lines held 1.8 GB, a line start and a width of
    // four bytes each for every line of one. Each is loaded whole in at most
    // the given times its size, drawn as text, and saved back byte for byte
    // (bare line breaks as CR LF).
    void largeFile_data()
    {
        QTest::addColumn<QByteArray>("line");   // one line, with its break
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("timesItsSize");
        const QByteArray ordinary = QByteArray("SELECT * FROM t WHERE a = 1 -- ").append(QByteArray(67, 'x')).append("\r\n");
        QTest::newRow("100 MB of ordinary lines") << ordinary << 1000 * 1000 << 4;
        const QByteArray values = QByteArray("(1234, '\xCF\xF0\xE8\xE2\xE5\xF2', 5.5),\t");
        QTest::newRow("100 MB of 1 MB lines, as a dump has")
            << QByteArray("INSERT INTO t VALUES ").append(values.repeated((1 << 20) / values.size())).append("\r\n")
            << 100 << 4;
        QTest::newRow("50 MB in one line") << values.repeated(50 * 1000 * 1000 / values.size()) << 1 << 4;
        // 200 MB where the bound is checked; a sanitizer build only looks for
        // faults, at a tenth of the size.
        QTest::newRow("empty lines only") << QByteArray("\n") << (processmemory::kBoundsHold ? 200 : 20) * 1000 * 1000
                                          << 2;
    }
    void largeFile()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, count);
        QFETCH(int, timesItsSize);
        QByteArray bytes = line.repeated(count);
        if (line.endsWith("\r\n"))
            bytes.chop(2);   // nothing after the last line
        writeBytes(path("big.sql"), bytes);
        const QByteArray shownBytes = line == "\n" ? QByteArray("\r\n").repeated(count) : bytes;

        const qint64 base = processmemory::resetPeak();
        QCOMPARE(open(path("big.sql")), QString());
        const qint64 growth = processmemory::peakGrowth(base);
        QVERIFY2(!processmemory::kBoundsHold || growth <= timesItsSize * bytes.size(),
                 qPrintable(QString::number(growth >> 20) + " MB"));
        QCOMPARE(memo()->AnsiText().size(), shownBytes.size());
        QVERIFY(memo()->AnsiText() == shownBytes);

        // Drawn as the same text would be without what lies out of view.
        const QImage shown = memo()->viewport()->grab().toImage();
        QByteArray start;
        for (const QByteArray& each : bytes.left(60 * line.size()).split('\n').mid(0, 50))
            start += each.left(1000) + '\n';
        memo()->SetText(StatementText(start, TMemo::Capacity));
        QCOMPARE(memo()->viewport()->grab().toImage(), shown);

        QCOMPARE(open(path("big.sql")), QString());
        QCOMPARE(save(path("again.sql")), QString());
        QVERIFY(bytesOf(path("again.sql")) == shownBytes);
    }

    void binaryFile_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("size");
        QTest::newRow("small") << 1u << 64;
        QTest::newRow("a page") << 2u << 4096;
        QTest::newRow("a megabyte") << 3u << (1 << 20);
    }
    void binaryFile()
    {
        QFETCH(quint32, seed);
        QFETCH(int, size);
        QRandomGenerator random(seed);
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(random.bounded(1, 256));   // no NUL: every byte counts
        writeBytes(path("bytes.bin"), bytes);
        QCOMPARE(open(path("bytes.bin")), QString());
        const QString text = StatementText(bytes, TMemo::Capacity);
        QCOMPARE(memo()->Text(), text);
        // Saved again it gives the same bytes with its line breaks made CR LF.
        QCOMPARE(save(path("again.sql")), QString());
        QCOMPARE(bytesOf(path("again.sql")), StatementBytes(text));

        // A NUL byte part-way ends the text there.
        bytes[size / 2] = '\0';
        writeBytes(path("nul.bin"), bytes);
        QCOMPARE(open(path("nul.bin")), QString());
        QCOMPARE(memo()->Text(), StatementText(bytes.left(size / 2), TMemo::Capacity));
    }
};

VELMORA_TEST_MAIN(tst_openfaults)
#include "tst_openfaults.moc"
