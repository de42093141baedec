// The exception box: what a failure escaping a handler shows, and what it
// leaves alone.
#include "platform/application/dispatch.h"
#include "platform/dialogs/messagebox.h"
#include "tests/support/faults/childprocess.h"
#include "tests/support/faults/memorylimit.h"
#include "tests/testapplication.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

class EProbe : public Exception {
public:
    using Exception::Exception;
};

// A receiver whose own event handling fails, outside any Dispatch.
class FailingObject : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw Exception(QStringLiteral("Raised while handling an event"));
        return QObject::event(event);
    }
};

// Takes all the memory the address space still has room for, in blocks
// never touched: held, they leave nothing for the next allocation.
std::vector<void*> takeAllMemory()
{
    std::vector<void*> blocks;
    blocks.reserve(1 << 16);
    for (std::size_t size = std::size_t(1) << 24; size >= 64; size /= 4)
        while (blocks.size() < blocks.capacity())
            if (void* block = std::malloc(size))
                blocks.push_back(block);
            else
                break;
    return blocks;
}

}  // namespace

class TestExceptionBox : public QObject {
    Q_OBJECT
private:
    QList<MessageBoxRequest> m_shown;

private slots:
    void init()
    {
        m_shown.clear();
        SetMessageBoxInterceptor([this](const MessageBoxRequest& r) { m_shown << r; });
    }
    void cleanup() { SetMessageBoxInterceptor({}); }

    void shown_data()
    {
        QTest::addColumn<std::function<void()>>("handler");
        QTest::addColumn<QString>("text");
        QTest::newRow("ours") << std::function<void()>([] { throw Exception(QStringLiteral("Table not found")); })
                              << "Table not found.";
        QTest::newRow("derived") << std::function<void()>([] { throw EProbe(QStringLiteral("Query1: closed")); })
                                 << "Query1: closed.";
        QTest::newRow("ends in full stop") << std::function<void()>([] { throw Exception(QStringLiteral("Done.")); })
                                           << "Done.";
        QTest::newRow("empty message") << std::function<void()>([] { throw Exception(QString()); }) << "";
        QTest::newRow("standard library") << std::function<void()>([] { throw std::runtime_error("disk full"); })
                                          << "disk full.";
        QTest::newRow("out of memory") << std::function<void()>([] { throw std::bad_alloc(); }) << "Out of memory.";
        QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << "Unknown failure.";
    }
    void shown()
    {
        QFETCH(std::function<void()>, handler);
        QFETCH(QString, text);
        Dispatch(handler);
        QCOMPARE(m_shown.size(), 1);
        const MessageBoxRequest& box = m_shown.front();
        QCOMPARE(box.caption, QStringLiteral("Velmora 1.0"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.owner, nullptr);  // the application's, not a window's
    }

    void captionFollowsTitle()
    {
        Application->SetTitle(QStringLiteral("Другое"));
        Dispatch([] { throw Exception(QStringLiteral("x")); });
        Application->SetTitle(QStringLiteral("Velmora 1.0"));
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.front().caption, QStringLiteral("Другое"));
    }

    void abortIsSilent()
    {
        Dispatch([] { throw EAbort(); });
        QVERIFY(m_shown.isEmpty());
    }

    void workDoneStaysDone()
    {
        int steps = 0;
        Dispatch([&] {
            ++steps;
            throw Exception(QStringLiteral("second step failed"));
        });
        QCOMPARE(steps, 1);
        QCOMPARE(m_shown.size(), 1);
    }

    void captureCancelledFirst_data()
    {
        QTest::addColumn<bool>("abort");
        QTest::newRow("failure") << false;
        QTest::newRow("abort") << true;
    }
    void captureCancelledFirst()
    {
        QFETCH(bool, abort);
        QWidget window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grabMouse();
        QCOMPARE(QWidget::mouseGrabber(), &window);
        QMenu menu;
        menu.addAction(QStringLiteral("item"));
        menu.popup(window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(QApplication::activePopupWidget());

        QWidget* grabberWhenShown = &window;
        QWidget* popupWhenShown = &menu;
        SetMessageBoxInterceptor([&](const MessageBoxRequest& r) {
            grabberWhenShown = QWidget::mouseGrabber();
            popupWhenShown = QApplication::activePopupWidget();
            m_shown << r;
        });
        Dispatch([abort] {
            if (abort)
                throw EAbort();
            throw Exception(QStringLiteral("failed"));
        });
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        if (!abort) {
            QCOMPARE(m_shown.size(), 1);
            QCOMPARE(grabberWhenShown, nullptr);
            QCOMPARE(popupWhenShown, nullptr);
        }
    }

    // Memory has run out, and the box that says so needs memory of its own
    // (its icon is looked up in the desktop's theme, its text laid out): it
    // is still shown, and the program goes on. In a child, the real box.
    void shownWhenMemoryHasRunOut()
    {
        if (!kMemoryLimitsMeaningful)
            QSKIP(kNoMemoryLimits);
        const QString shown = RunInChild([] {
            SetMessageBoxInterceptor({});
            // Made before memory runs out: the box, once up, is read into
            // room set aside and closed.
            char texts[256] = {};
            std::size_t used = 0;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    const QByteArray text = box->text().toUtf8();
                    const std::size_t size = std::min(std::size_t(text.size()), sizeof texts - 1 - used);
                    std::memcpy(texts + used, text.constData(), size);
                    used += size;
                    box->done(QMessageBox::Ok);
                }
            });
            closer.start(0);
            // As an engine raises it, made while there was memory for it.
            const Exception engineFailure(QStringLiteral("Out of memory"));
            // The fonts are read before, as the program's window has read
            // them before anything can fail: a font library that runs out of
            // memory while reading its cache may write the cache again as
            // holding no fonts, for every program on the machine.
            QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Out of memory."));
            (void)QFontDatabase::families();
            bool escaped = false;
            {
                MemoryLimit limit(64);
                std::vector<void*> taken = takeAllMemory();
                try {
                    Dispatch([] { throw std::bad_alloc(); });
                    Dispatch([&] { throw engineFailure; });
                } catch (...) {
                    escaped = true;   // the program would have ended here
                }
                for (void* block : taken)
                    std::free(block);
            }
            return escaped ? QStringLiteral("a failure escaped the dispatch") : QString::fromUtf8(texts, qsizetype(used));
        });
        QCOMPARE(shown, QStringLiteral("Out of memory.Out of memory."));
    }

    // A failure in an event handler that bypasses Dispatch still ends in the
    // box and never reaches Qt's event loop.
    void failureOutsideDispatch()
    {
        FailingObject receiver;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&receiver, &event);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.front().text, QStringLiteral("Raised while handling an event."));
    }
};

VELMORA_TEST_MAIN(TestExceptionBox)
#include "tst_exceptionbox.moc"
