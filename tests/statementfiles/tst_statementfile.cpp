// Saving and opening statement files through the window's buttons, with real
// files in a temporary folder. The dialogs answer through their seam.
#include "app/Unit1.h"
#include "statementfiles/fileerrors.h"
#include "statementfiles/statementfile.h"
#include "statementfiles/statementtext.h"
#include "platform/application/application.h"
#include "platform/dialogs/messagebox.h"
#include "tests/support/faults/childprocess.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The marker keeps a file that is not there apart from an empty one. Tests compare with it to show
// that a refused save created nothing.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The failure's message, or an empty string when it worked.
QString failureOf(const std::function<void()>& action)
{
    // Only Exception is turned into a message. An error of another type passes through and ends
    // the test, so it cannot be taken for success.
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

// The umask can only be read by setting it, so it is zero for a moment and put back at once. No
// file may be created between the two calls.
mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A file's inode, owner and group as one string, to see whether a save kept
// the file itself.
QString identityOf(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    // A replacement by rename changes the inode, a write in place keeps it. The link count is
    // included because a file can keep its name and still lose its second one.
    return QStringLiteral("inode %1, owner %2:%3, links %4").arg(st.st_ino).arg(st.st_uid).arg(st.st_gid).arg(st.st_nlink);
}

// The group gets the same number as the user. Giving a file away takes root, so the tests that use
// this skip themselves for other users.
void setOwner(const QString& path, uid_t uid)
{
    QVERIFY(::chown(QFile::encodeName(path).constData(), uid, gid_t(uid)) == 0);
}

void setMode(const QString& path, int mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

// The files prepared as the user's own carry this id, so it has to be the one that DropPrivileges
// switches to; otherwise mode 0644 would refuse the write.
constexpr uid_t kNobody = 65534;

// Holds each byte value from 1 to 255 except CR and LF, which appear only as pairs after 64, 128
// and 192: 253 + 6 = 259 bytes. NUL is left out because it ends a loaded text, and a lone CR or LF
// because loading turns it into a pair, so neither would come back unchanged.
QByteArray everyByteText()
{
    QByteArray bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n')
            bytes += char(b);
        if (b % 64 == 0)
            bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

// Saving and opening run through the two buttons' handlers. The interceptor from init() answers
// their dialogs with m_answer and notes in m_proposed what each dialog offered. Tests that need
// other rights, a file size limit, a mount or a sudden end run the save in a child process, since
// such changes could not be undone in the test process; the child hands its result back as a
// string and the parent then inspects the folder. After most saves the folder's entries are
// compared too, to catch temporary files left beside the target.
class TestStatementFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TForm1> m_form;
    // Empty means that the user cancels. The value lives on from one test to the next, as init()
    // does not reset it, so a test has to set it before it causes a dialog.
    std::optional<FileDialogChoice> m_answer;  // what the next dialog answers
    QStringList m_proposed;                     // FileName each dialog proposed

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Shows the window with a text that scrolls both ways, then types "x" at
    // its start: an edit the undo memory holds. Returns the text before it.
    QString showEditedText()
    {
        m_form->show();
        QString text;
        for (int i = 0; i < 100; ++i)
            text += QStringLiteral("SELECT %1 FROM a_rather_long_table_name_that_scrolls_sideways_too\r\n").arg(i);
        // SetText leaves the caret at the start, which is why the typed letter lands in front of
        // the first line.
        memo()->SetText(text);
        memo()->setFocus();
        QTest::keyClicks(memo(), "x");
        return text;
    }

    TMemo* memo() const { return m_form->Memo1; }
    // Calls the handler directly, so an exception comes back here as its message. With a click on
    // the button it would end in the application's message box instead, which
    // failureReachesExceptionBox tests.
    QString save(const QString& target)
    {
        m_answer = FileDialogChoice{target, 1};
        return failureOf([&] { m_form->Button5Click(m_form->Button5); });
    }
    QString open(const QString& source)
    {
        m_answer = FileDialogChoice{source, 1};
        return failureOf([&] { m_form->Button6Click(m_form->Button6); });
    }
    // A file of the unprivileged user, or of root for "sticky", in the test's
    // folder set up as setting says; returns its path.
    QString prepareForAnotherUser(const QString& setting, const QByteArray& content)
    {
        const QString target = path("x.sql");
        writeBytes(target, content);
        const bool sticky = setting == "sticky";
        setOwner(target, sticky ? 0 : kNobody);
        setMode(target, sticky ? 0666 : 0644);
        // QVERIFY leaves its function with a plain return, which does not compile in one that
        // returns a QString. The lambda gives it a void function to leave.
        if (setting == "hard link")
            [&] { QVERIFY(::link(QFile::encodeName(target).constData(),
                                 QFile::encodeName(path("other name.sql")).constData()) == 0); }();
        const int folderMode = setting == "read-only folder" ? 0555 : sticky ? 01777 : 0777;
        if (setting == "own")
            setOwner(m_dir->path(), kNobody);
        // The folder's mode is set last, after the file, its link and the owners are in place.
        setMode(m_dir->path(), folderMode);
        return target;
    }
    // The whole content the folder may have after a save, so any temporary file left behind makes
    // the comparison fail.
    static QStringList expectedEntries(const QString& setting)
    {
        return setting == "hard link" ? QStringList{"other name.sql", "x.sql"} : QStringList{"x.sql"};
    }
    // Hidden entries are listed as well, because the temporary files of a save have names that
    // start with a dot.
    QStringList folderEntries() const { return QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_form = std::make_unique<TForm1>();
        m_proposed.clear();
        // Records the proposed name before answering, so m_proposed holds one element for each
        // dialog, in the order they were opened.
        SetFileDialogInterceptor([this](const TFileDialog& dialog) {
            m_proposed << dialog.FileName;
            return m_answer;
        });
    }
    void cleanup()
    {
        // The interceptors refer to this object or to locals of the test that has just ended, so
        // they go before anything else is torn down.
        SetFileDialogInterceptor({});
        SetMessageBoxInterceptor({});
        m_form.reset();
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
        // The folder was made writable again just above. Without that, an ordinary user could not
        // delete the files in a folder that a test had set to 0555.
        m_dir.reset();
    }

    void saved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty editor, 0 bytes") << "" << QByteArray("");
        QTest::newRow("two lines, 16 bytes") << "SELECT *\r\nFROM T" << QByteArray("SELECT *\r\nFROM T");
        QTest::newRow("ending in a line break") << "SELECT 1\r\n" << QByteArray("SELECT 1\r\n");
        // Each Cyrillic letter is stored as a single byte: the five of the first word take five
        // bytes and the quoted one is 0xB8. In UTF-8 they would take two each.
        QTest::newRow("cyrillic") << QStringLiteral("-- Отбор\r\nSELECT 'ё'")
                                  << QByteArray("-- \xCE\xF2\xE1\xEE\xF0\r\nSELECT '\xB8'");
    }
    void saved()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        memo()->SetText(text);
        QCOMPARE(save(path("a.sql")), QString());
        QCOMPARE(bytesOf(path("a.sql")), bytes);
        // The folder has to hold the saved file alone, so a successful save must also have cleared
        // away whatever it used on the way.
        QCOMPARE(folderEntries(), QStringList{"a.sql"});
    }

    void sixteenBytes()
    {
        memo()->SetText("SELECT *\r\nFROM T");
        QCOMPARE(save(path("t.sql")), QString());
        // 8 characters, 2 for CR LF and 6 more make 16, so neither a mark at the start nor a break
        // at the end is added.
        QCOMPARE(QFileInfo(path("t.sql")).size(), 16);
    }

    void overwritesWithoutQuestion()
    {
        int boxes = 0;
        SetMessageBoxInterceptor([&](const MessageBoxRequest&) { ++boxes; });
        // The earlier content is longer than the new text, so its tail would show if the file were
        // not cut to the new length.
        writeBytes(path("a.sql"), "an earlier, longer statement");
        memo()->SetText("SELECT 2");
        m_answer = FileDialogChoice{path("a.sql"), 1};
        // A real click is used here, so a message box raised anywhere on the way, for a question
        // or for an error, would be counted.
        m_form->Button5->click();
        QCOMPARE(bytesOf(path("a.sql")), QByteArray("SELECT 2"));
        QCOMPARE(boxes, 0);
    }

    void bareNameGetsDefaultExtension()
    {
        memo()->SetText("SELECT 3");
        QCOMPARE(save(path("stmt")), QString());
        QCOMPARE(bytesOf(path("stmt.SQL")), QByteArray("SELECT 3"));
        // The dialog must hold the name with the extension added, so that it names the file really
        // written.
        QCOMPARE(m_form->SaveDialog1->FileName, path("stmt.SQL"));
    }

    void cancelTouchesNothing()
    {
        writeBytes(path("a.sql"), "kept");
        memo()->SetText("changed");
        m_answer = std::nullopt;
        // A null sender is passed, so neither handler may depend on which control called it.
        QCOMPARE(failureOf([&] { m_form->Button5Click(nullptr); }), QString());
        QCOMPARE(failureOf([&] { m_form->Button6Click(nullptr); }), QString());
        QCOMPARE(bytesOf(path("a.sql")), QByteArray("kept"));
        QCOMPARE(memo()->Text(), QStringLiteral("changed"));
    }

    void loaded_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("savedAgain");
        QTest::newRow("CR LF") << QByteArray("a\r\nb") << "a\r\nb" << QStringList{"a", "b"} << QByteArray("a\r\nb");
        QTest::newRow("LF only") << QByteArray("a\nb\nc") << "a\r\nb\r\nc" << QStringList{"a", "b", "c"}
                                 << QByteArray("a\r\nb\r\nc");
        // A break at the end closes the last line and opens no further one: the text ends in CR
        // LF, yet Lines() has two elements.
        QTest::newRow("CR only, ending in one") << QByteArray("a\rb\r") << "a\r\nb\r\n" << QStringList{"a", "b"}
                                                << QByteArray("a\r\nb\r\n");
        // The length is given because the one-argument constructor would stop at the NUL: 6 + 1 +
        // 5 = 12 bytes. Loading keeps the six before it, and saving again writes only those.
        QTest::newRow("NUL ends the text") << QByteArray("SELECT\0 junk", 12) << "SELECT" << QStringList{"SELECT"}
                                           << QByteArray("SELECT");
        // The mark's two bytes and the first character: the fourth byte is NUL.
        QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFEZ\0Z\0", 6) << QStringLiteral("яюZ")
                                             << QStringList{QStringLiteral("яюZ")} << QByteArray("\xFF\xFEZ");
        // An empty file gives an empty list of lines, not a list with one empty line.
        QTest::newRow("empty file") << QByteArray() << "" << QStringList{} << QByteArray();
    }
    void loaded()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, savedAgain);
        memo()->SetText("something else");
        writeBytes(path("in.sql"), file);
        QCOMPARE(open(path("in.sql")), QString());
        QCOMPARE(memo()->Text(), text);
        QCOMPARE(memo()->Lines(), lines);
        // Loading must leave repainting switched on, or the editor would stay frozen on its
        // earlier picture.
        QVERIFY(memo()->viewport()->updatesEnabled());
        QCOMPARE(save(path("out.sql")), QString());
        QCOMPARE(bytesOf(path("out.sql")), savedAgain);
    }

    void everyByteRoundTrips()
    {
        const QByteArray bytes = everyByteText();
        writeBytes(path("bytes.sql"), bytes);
        QCOMPARE(open(path("bytes.sql")), QString());
        QCOMPARE(save(path("again.sql")), QString());
        QCOMPARE(bytesOf(path("again.sql")), bytes);

        // Goes round the other way: the bytes become text directly, are saved and opened again.
        // Together with the first half this shows that neither direction loses a character.
        memo()->SetText(StatementText(bytes, TMemo::Capacity));
        const QString text = memo()->Text();
        QCOMPARE(save(path("third.sql")), QString());
        // Puts something else into the editor, so that the last open really has to load and cannot
        // pass by leaving equal text alone.
        memo()->SetText("other");
        QCOMPARE(open(path("third.sql")), QString());
        QCOMPARE(memo()->Text(), text);
    }

    void sameContentChangesNothing()
    {
        const QString text = showEditedText();
        memo()->Select(130, 140);
        memo()->verticalScrollBar()->setValue(40);
        memo()->horizontalScrollBar()->setValue(25);
        // Writes exactly the bytes the editor holds, so opening the file finds no difference.
        // Selection, both scroll positions and the undo memory then have to stay as they are.
        WriteStatementFile(memo()->AnsiText(), path("same.sql"));

        QCOMPARE(open(path("same.sql")), QString());
        QCOMPARE(memo()->AnchorPos(), 130);
        QCOMPARE(memo()->CaretPos(), 140);
        QCOMPARE(memo()->verticalScrollBar()->value(), 40);
        QCOMPARE(memo()->horizontalScrollBar()->value(), 25);
        QVERIFY(memo()->CanUndo());
        memo()->Undo();
        // The remaining undo step is the typed "x", so Undo gives the text from before it.
        QCOMPARE(memo()->Text(), text);
    }

    void differentContentStartsAfresh()
    {
        const QString text = showEditedText();
        // Moves the caret to the far end and the view away from the corner, so that the zeros
        // expected after opening cannot be leftovers of the start.
        memo()->Select(memo()->Content().size(), memo()->Content().size());
        memo()->horizontalScrollBar()->setValue(25);
        QVERIFY(memo()->verticalScrollBar()->value() > 0);
        // The text is plain ASCII, so toLatin1() gives the same bytes that a save would. Only the
        // added last line makes the content differ.
        writeBytes(path("other.sql"), text.toLatin1() + "SELECT 'last'");

        QCOMPARE(open(path("other.sql")), QString());
        QCOMPARE(memo()->Text(), text + "SELECT 'last'");
        QCOMPARE(memo()->CaretPos(), 0);
        QVERIFY(memo()->SelLength() == 0);
        QCOMPARE(memo()->verticalScrollBar()->value(), 0);
        QCOMPARE(memo()->horizontalScrollBar()->value(), 0);
        QVERIFY(!memo()->CanUndo());
        // Undo must not bring back the statement of the file before, so the text stays that of the
        // new file.
        memo()->Undo();
        QCOMPARE(memo()->Text(), text + "SELECT 'last'");
    }

    void refusedOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing file") << "missing.sql" << ENOENT;
        QTest::newRow("missing folder") << "nowhere/x.sql" << ENOENT;
        // Linux lets a folder be opened for reading and reports the error only on the read, so the
        // open call alone does not produce this refusal.
        QTest::newRow("a folder") << "folder.sql" << EISDIR;
    }
    void refusedOpen()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QVERIFY(QDir(m_dir->path()).mkdir("folder.sql"));
        memo()->SetText("SELECT 1");
        memo()->setFocus();
        // The typed character leaves an undo step and an altered text, which together show that a
        // refused open has not touched the editor.
        QTest::keyClicks(memo(), "0");
        memo()->Select(0, 0);
        QCOMPARE(open(path(name)),
                 QStringLiteral("Cannot open file \"%1\". %2").arg(path(name), SystemErrorText(error)));
        QCOMPARE(memo()->Text(), QStringLiteral("0SELECT 1"));
        QCOMPARE(memo()->CaretPos(), 0);
        QVERIFY(memo()->CanUndo());
        QVERIFY(memo()->viewport()->updatesEnabled());
    }

    void failureReachesExceptionBox()
    {
        QStringList shown;
        SetMessageBoxInterceptor([&](const MessageBoxRequest& box) { shown << box.text; });
        m_answer = FileDialogChoice{path("missing.sql"), 1};
        // Clicking sends the exception through the application's handler to the box. The text
        // there ends in a full stop, which the exception's own message lacks, as notWritable
        // shows.
        m_form->Button6->click();
        QCOMPARE(shown, QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.")
                                        .arg(path("missing.sql"))});
    }

    void refusedSave_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("missing folder") << "nowhere/x.sql" << ENOENT;
        QTest::newRow("a folder") << "folder.sql" << EISDIR;
    }
    void refusedSave()
    {
        QFETCH(QString, name);
        QFETCH(int, error);
        QVERIFY(QDir(m_dir->path()).mkdir("folder.sql"));
        memo()->SetText("SELECT 1");
        QCOMPARE(save(path(name)),
                 QStringLiteral("Cannot create file \"%1\". %2").arg(path(name), SystemErrorText(error)));
        // The refused save must neither create the folder "nowhere" nor leave a temporary file.
        QCOMPARE(folderEntries(), QStringList{"folder.sql"});
        QCOMPARE(memo()->Text(), QStringLiteral("SELECT 1"));
    }

    void notWritable_data()
    {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");  // 0: no file there yet
        QTest::newRow("folder that cannot be written") << 0555 << 0;
        // Where the folder is the user's own, a rename over a read-only file would succeed, so the
        // save has to go by the mode of the file itself.
        QTest::newRow("read-only file") << 0755 << 0444;
    }
    void notWritable()
    {
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        const QString target = path("x.sql");
        if (fileMode) {
            writeBytes(target, "read-only content");
            QVERIFY(::chmod(QFile::encodeName(target).constData(), mode_t(fileMode)) == 0);
        }
        // The folder is closed only after the file has been written into it.
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), mode_t(folderMode)) == 0);
        // Root passes over permission bits, so the save runs in a child that has given up its
        // rights. The parent keeps its own and can read the result and clean up.
        const QString message = RunInChild([&] {
            if (!DropPrivileges())
                return QStringLiteral("could not drop privileges");
            return failureOf([&] { WriteStatementFile("SELECT 1", target); });
        });
        QCOMPARE(message, QStringLiteral("Cannot create file \"%1\". Permission denied").arg(target));
        QCOMPARE(bytesOf(target), fileMode ? QByteArray("read-only content") : QByteArray("<missing>"));
        QCOMPARE(folderEntries(), fileMode ? QStringList{"x.sql"} : QStringList{});
    }

    // A save that stopped short used to leave the file with part of the new
    // text and none of the old.
    void shortWriteKeepsEarlierFile_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("file there") << QByteArray("SELECT 'the earlier statement'\r\nFROM T");
        QTest::newRow("no file yet") << QByteArray();
    }
    // The limit stops the write after 64 of 4096 bytes, as a full disk would. The earlier file is
    // shorter than the limit, so a partly written target would differ from it clearly.
    void shortWriteKeepsEarlierFile()
    {
        QFETCH(QByteArray, earlier);
        const QString target = path("x.sql");
        if (!earlier.isEmpty())
            writeBytes(target, earlier);
        const QString message = RunInChild([&] {
            // With the signal ignored, the write past the limit returns an error that the save can
            // report. By default the signal would end the child.
            std::signal(SIGXFSZ, SIG_IGN);  // as the program does at start
            struct rlimit limit = {64, 64};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QStringLiteral("setrlimit failed");
            return failureOf([&] { WriteStatementFile(QByteArray(4096, 'x'), target); });
        });
        QCOMPARE(message, QStringLiteral("Stream write error"));
        QCOMPARE(bytesOf(target), earlier.isEmpty() ? QByteArray("<missing>") : earlier);
        // If there was no file before, the failed save must not leave an empty or partial one.
        QCOMPARE(folderEntries(), earlier.isEmpty() ? QStringList{} : QStringList{"x.sql"});
    }

    // The safe save used to refuse these, or to change the file's owner or
    // cut it off from its other link. Where a new file would not be the same
    // file, the save writes in place.
    void savedByAnOrdinaryUser_data()
    {
        QTest::addColumn<QString>("setting");
        // Expected true only where a rename gives an equal result: the folder is writable, the
        // file is the user's own and it has no second link.
        QTest::addColumn<bool>("replaced");  // a new file took the name
        QTest::newRow("own file, writable folder") << "own" << true;
        QTest::newRow("own file, read-only folder") << "read-only folder" << false;
        QTest::newRow("another's writable file, sticky folder") << "sticky" << false;
        QTest::newRow("own file with a second link") << "hard link" << false;
    }
    void savedByAnOrdinaryUser()
    {
        QFETCH(QString, setting);
        QFETCH(bool, replaced);
        if (::geteuid() != 0)
            QSKIP("needs root to set up files of two users");
        const QString target = prepareForAnotherUser(setting, "SELECT 'the earlier, longer text'");
        // Taken before the child runs, as the comparison after the save decides between a new file
        // and a write in place.
        const QString before = identityOf(target);
        const QString message = RunInChild([&] {
            if (!DropPrivileges())
                return QStringLiteral("could not drop privileges");
            return failureOf([&] { WriteStatementFile("SELECT 'new'", target); });
        });
        QCOMPARE(message, QString());
        QCOMPARE(bytesOf(target), QByteArray("SELECT 'new'"));
        // The inode has to differ for a replaced file, while the other cases must keep inode,
        // owner, group and link count all the same.
        if (replaced)
            QVERIFY(identityOf(target) != before);
        else
            QCOMPARE(identityOf(target), before);
        QCOMPARE(folderEntries(), expectedEntries(setting));
        // Both names must show the new text, which holds only if the shared file itself was
        // written.
        if (setting == "hard link")
            QCOMPARE(bytesOf(path("other name.sql")), QByteArray("SELECT 'new'"));
    }

    // A write that stops part-way leaves the whole earlier file, either way.
    void stoppedPartWayByAnOrdinaryUser_data() { savedByAnOrdinaryUser_data(); }
    // Uses the rows of savedByAnOrdinaryUser but not their "replaced" column, because after a
    // failure the file must be the same one in all four cases. The limit of 4096 lies far above
    // the 33 bytes of the earlier text and far below the 64 KiB to be written, so a write in place
    // can fail while the old content still fits.
    void stoppedPartWayByAnOrdinaryUser()
    {
        QFETCH(QString, setting);
        if (::geteuid() != 0)
            QSKIP("needs root to set up files of two users");
        const QByteArray earlier = "SELECT 'the earlier text'\r\nFROM T";
        const QString target = prepareForAnotherUser(setting, earlier);
        const QString before = identityOf(target);
        const QString message = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);  // as the program does at start
            if (!DropPrivileges())
                return QStringLiteral("could not drop privileges");
            struct rlimit limit = {4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QStringLiteral("setrlimit failed");
            return failureOf([&] { WriteStatementFile(QByteArray(64 * 1024, 'x'), target); });
        });
        QCOMPARE(message, QStringLiteral("Stream write error"));
        QCOMPARE(bytesOf(target), earlier);
        // Holds for the replaceable file too: the new one may take over the name only after it has
        // been written completely.
        QCOMPARE(identityOf(target), before);
        QCOMPARE(folderEntries(), expectedEntries(setting));
    }

    // A save killed part-way used to leave its named temporary file behind.
    void killedSaveLeavesNothingBeside_data()
    {
        QTest::addColumn<QByteArray>("earlier");  // empty: no file yet
        QTest::newRow("over a file") << QByteArray("SELECT 'kept'");
        QTest::newRow("new file") << QByteArray();
    }
    void killedSaveLeavesNothingBeside()
    {
        QFETCH(QByteArray, earlier);
        const QString target = path("x.sql");
        if (!earlier.isEmpty())
            writeBytes(target, earlier);
        // Past the limit the write raises the signal, which ends the child.
        const QString message = RunInChild([&] {
            // The default action is set expressly, since the program ignores this signal and a
            // child inherits that. Ignored, it would turn the case into an ordinary write error.
            std::signal(SIGXFSZ, SIG_DFL);
            struct rlimit limit = {256 * 1024, 256 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return QStringLiteral("setrlimit failed");
            return failureOf([&] { WriteStatementFile(QByteArray(1024 * 1024, 'x'), target); });
        });
        // The child ends inside the write, so no clean-up code of the save gets to run. An empty
        // folder or an unchanged file therefore means that the unfinished data had no name yet.
        QCOMPARE(message, QStringLiteral("child ended by signal %1").arg(SIGXFSZ));
        QCOMPARE(bytesOf(target), earlier.isEmpty() ? QByteArray("<missing>") : earlier);
        QCOMPARE(folderEntries(), earlier.isEmpty() ? QStringList{} : QStringList{"x.sql"});
    }

    // A file bind-mounted on its own, as containers have them: renaming over
    // it was refused ("Device or resource busy"), so the save failed. It is
    // written in place instead and stays the same file.
    void savedOntoAMountPoint_data()
    {
        // Both file systems matter because a rename cannot cross from one to another, whereas a
        // write in place does not depend on where the mounted file lives.
        QTest::addColumn<QString>("sourceFolder");   // where the mounted file lives; empty: beside it
        QTest::newRow("from the same file system") << QString();
        QTest::newRow("from another file system") << QStringLiteral("/dev/shm");
    }
    void savedOntoAMountPoint()
    {
        QFETCH(QString, sourceFolder);
        if (::geteuid() != 0)
            QSKIP("mounting needs root");
        QTemporaryDir elsewhere((sourceFolder.isEmpty() ? QDir::tempPath() : sourceFolder) + "/velmora-XXXXXX");
        QVERIFY(elsewhere.isValid());
        const QString source = elsewhere.filePath("mounted.sql");
        const QString target = path("x.sql");
        writeBytes(source, "SELECT 'before'");
        // The two files start with different contents, so it can be told afterwards which of them
        // the save reached.
        writeBytes(target, "the mount point's own file");
        memo()->SetText(QStringLiteral("SELECT 'after'"));
        // Making the mounts private is needed besides unshare, as a shared mount would still pass
        // the new one on to the parent's namespace. The mount disappears with the child, so no
        // unmount is needed.
        const QString answer = RunInChild([&] {
            // A mount namespace of the child's own: nothing shows outside it.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr,
                        MS_BIND, nullptr) != 0)
                return QStringLiteral("cannot mount: %1").arg(SystemErrorText(errno));
            // Must be read after the mount, since the same path named the covered file before it.
            const QString before = identityOf(target);
            const QString message = save(target);
            // What the child sees under the mount is gone when it ends, so it is gathered here
            // into one string. The first part is the failure message, hence the expected answer
            // starts with the separator.
            return QStringList{message, QString::fromLatin1(bytesOf(target)),
                               identityOf(target) == before ? "same file" : "another file",
                               folderEntries().join(u',')}
                .join(u'|');
        });
        QCOMPARE(answer, QStringLiteral("|SELECT 'after'|same file|x.sql"));
        QCOMPARE(bytesOf(source), QByteArray("SELECT 'after'"));
        // Outside the child the path leads to the covered file again, which has to be untouched,
        // while the source holds the new text.
        QCOMPARE(bytesOf(target), QByteArray("the mount point's own file"));
    }

    // A save killed between linking its new file in and renaming it over the
    // file left .x.sql.*.tmp beside it for good; the next save of that file
    // takes away what such a save left, and nothing else.
    void leftoversOfAKilledSaveTidied()
    {
        writeBytes(path("x.sql"), "SELECT 'before'");
        // The first two names fit the pattern of a leftover and must go. The others each miss it
        // in one point: a capital letter, something after .tmp, another file's name, no dot in
        // front.
        for (const char* name : {".x.sql.1k2j3h.tmp", ".x.sql.zz.tmp", ".x.sql.Upper.tmp", ".x.sql.1k2j3h.tmp.not",
                                 ".y.sql.1k2j3h.tmp", "x.sql.1k2j3h.tmp"})
            writeBytes(path(name), "left behind");
        // The folder and the link made next have fitting names but are no regular files, so their
        // kind alone has to protect them.
        QVERIFY(QDir(m_dir->path()).mkdir(".x.sql.dir.tmp"));
        QVERIFY(QFile::link(path("x.sql"), path(".x.sql.link.tmp")));
        memo()->SetText(QStringLiteral("SELECT 'after'"));
        QCOMPARE(save(path("x.sql")), QString());
        QCOMPARE(bytesOf(path("x.sql")), QByteArray("SELECT 'after'"));
        QStringList kept = folderEntries();
        // Sorting by character code gives the fixed order of the expected list, whatever order the
        // folder listing uses.
        kept.sort();
        QCOMPARE(kept, (QStringList{".x.sql.1k2j3h.tmp.not", ".x.sql.Upper.tmp", ".x.sql.dir.tmp", ".x.sql.link.tmp",
                                    ".y.sql.1k2j3h.tmp", "x.sql", "x.sql.1k2j3h.tmp"}));
    }

    // An exclusive lock refuses both saving and opening. A shared one refuses only saving, since
    // another reader does no harm to reading.
    void lockedByAnotherProgram_data()
    {
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<bool>("refused");
        QTest::newRow("exclusive flock, save") << QByteArray("flock-exclusive") << true << true;
        QTest::newRow("exclusive flock, open") << QByteArray("flock-exclusive") << false << true;
        QTest::newRow("fcntl write lock, save") << QByteArray("fcntl-write") << true << true;
        QTest::newRow("fcntl write lock, open") << QByteArray("fcntl-write") << false << true;
        QTest::newRow("shared flock, save") << QByteArray("flock-shared") << true << true;
        QTest::newRow("shared flock, open") << QByteArray("flock-shared") << false << false;
        QTest::newRow("fcntl read lock, save") << QByteArray("fcntl-read") << true << true;
        QTest::newRow("fcntl read lock, open") << QByteArray("fcntl-read") << false << false;
    }
    void lockedByAnotherProgram()
    {
        QFETCH(QByteArray, lock);
        QFETCH(bool, saving);
        QFETCH(bool, refused);
        const QString target = path("locked.sql");
        writeBytes(target, "SELECT 'on disk'");
        memo()->SetText("SELECT 'in the editor'");
        // The lock must belong to another process, because fcntl locks never conflict within one.
        // The object stays in scope to the end of the test, so the lock covers the checks as well.
        const HoldingProcess other([&] { return LockFile(QFile::encodeName(target), lock); });
        QVERIFY(other.holding());

        const QString message = saving ? save(target) : open(target);
        // Both kinds of lock must lead to the same error text, in the message that belongs to the
        // action tried.
        const QString expected = !refused ? QString()
                                 : saving ? QStringLiteral("Cannot create file \"%1\". %2")
                                                .arg(target, SystemErrorText(EWOULDBLOCK))
                                          : QStringLiteral("Cannot open file \"%1\". %2")
                                                .arg(target, SystemErrorText(EWOULDBLOCK));
        QCOMPARE(message, expected);
        QCOMPARE(bytesOf(target), QByteArray("SELECT 'on disk'"));
        // The only rows not refused are opens, so there the editor shows the file's text; in the
        // others it keeps its own.
        QCOMPARE(memo()->Text(), refused ? QStringLiteral("SELECT 'in the editor'") : QStringLiteral("SELECT 'on disk'"));
        QCOMPARE(folderEntries(), QStringList{"locked.sql"});
    }

    void permissionsKept_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("owner only") << 0600;
        QTest::newRow("group reads") << 0640;
        QTest::newRow("executable") << 0751;
    }
    void permissionsKept()
    {
        QFETCH(int, mode);
        const QByteArray target = QFile::encodeName(path("p.sql"));
        writeBytes(path("p.sql"), "old");
        // The mode is set afterwards and not at creation, where the umask would take bits away
        // from it.
        QVERIFY(::chmod(target.constData(), mode_t(mode)) == 0);
        const bool root = ::geteuid() == 0;
        // Only root can give the file to another user. A new file written by root would belong to
        // root, so owner and group have to be carried over.
        if (root)
            QVERIFY(::chown(target.constData(), 65534, 65534) == 0);
        memo()->SetText("new");
        QCOMPARE(save(path("p.sql")), QString());
        struct stat st;
        QVERIFY(::stat(target.constData(), &st) == 0);
        // The mask drops the file type from st_mode but keeps the set-id and sticky bits in the
        // comparison.
        QCOMPARE(int(st.st_mode & 07777), mode);
        if (root) {
            QCOMPARE(st.st_uid, uid_t(65534));
            QCOMPARE(st.st_gid, gid_t(65534));
        }
        QCOMPARE(bytesOf(path("p.sql")), QByteArray("new"));
    }

    void newFileGetsUsualPermissions()
    {
        memo()->SetText("new");
        QCOMPARE(save(path("n.sql")), QString());
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path("n.sql")).constData(), &st) == 0);
        // With a umask of 022 this is 0644. A temporary file made for its owner alone, as 0600,
        // would fail here if it took the name unchanged.
        QCOMPARE(int(st.st_mode & 07777), int(0666 & ~currentUmask()));
    }

    void symbolicLinkWrittenThrough_data()
    {
        QTest::addColumn<bool>("targetExists");
        QTest::newRow("link to a file") << true;
        QTest::newRow("link to a file not there yet") << false;
    }
    void symbolicLinkWrittenThrough()
    {
        QFETCH(bool, targetExists);
        QVERIFY(QDir(m_dir->path()).mkdir("real"));
        if (targetExists)
            writeBytes(path("real/target.sql"), "old");
        // The target is relative to the link's own folder, not to the working directory, and the
        // save has to resolve it that way.
        QVERIFY(::symlink("real/target.sql", QFile::encodeName(path("link.sql")).constData()) == 0);
        // A link to a link: the save must follow link2 to link and on to the file, even if that
        // file does not exist yet.
        QVERIFY(::symlink("link.sql", QFile::encodeName(path("link2.sql")).constData()) == 0);
        memo()->SetText("through the link");
        QCOMPARE(save(path("link2.sql")), QString());
        QVERIFY(QFileInfo(path("link.sql")).isSymLink());
        QVERIFY(QFileInfo(path("link2.sql")).isSymLink());
        QCOMPARE(bytesOf(path("real/target.sql")), QByteArray("through the link"));
        // Any temporary file would belong beside the real file and not beside the link, so this is
        // the folder to inspect.
        QCOMPARE(QDir(path("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.sql"});
    }

    void dialogsKeepTheirOwnPath()
    {
        writeBytes(path("opened.sql"), "SELECT 1");
        QCOMPARE(open(path("opened.sql")), QString());
        // Saving under another name in between must not change what the open dialog offers next,
        // and opening must not fill in a name for the save dialog.
        QCOMPARE(save(path("saved.sql")), QString());
        QCOMPARE(open(path("opened.sql")), QString());
        // Open proposed nothing, then the opened file; save proposed nothing.
        QCOMPARE(m_proposed, (QStringList{"", "", path("opened.sql")}));
    }
};

// The application object comes first because the forms made in init() need it, and the exit code
// is the number of failed tests.
int main(int argc, char** argv)
{
    TApplication app(argv[0]);
    TestStatementFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statementfile.moc"
