// The form: outer bounds with the frame, the resize notification, automatic
// scroll bars, scaling for another text height, and the first focus.
#include "platform/application/form.h"
#include "tests/testapplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace {

// A small design: a wide control on top and a button at the bottom right,
// so the controls extend to x = 380 and y = 297.
class DesignedForm : public TForm {
public:
    // The handler and all controls are set up between beginLoading and endLoading, so the two size
    // changes below happen while the form still counts as loading. The tests expect the handler to
    // run once, on the way out of endLoading.
    explicit DesignedForm(const QFont& font = designFont())
    {
        beginLoading();
        setFont(font);
        OnResize = [this](QObject* sender) {
            ++resizeRuns;
            senders << sender;
        };
        label = new QLabel(QStringLiteral("label"), Client());
        // Right edge 8 + 372 = 380, the furthest any control reaches across. The button ends at
        // 336 + 43 = 379, but its bottom edge, 272 + 25 = 297, is the lowest. The scroll bar rows
        // are built on these two numbers.
        label->setGeometry(8, 8, 372, 161);
        button = new QPushButton(QStringLiteral("button"), Client());
        button->setGeometry(336, 272, 43, 25);
        edit = new QLineEdit(Client());
        edit->setGeometry(8, 176, 100, 21);
        resize(500, 400);  // a size change while loading runs nothing
        SetOuterBounds(QRect(192, 114, 397, 342));
        // Taken before endLoading, so a run of the handler during loading can be told from the one
        // that follows it. The initial -1 can't pass for a count.
        runsWhileLoading = resizeRuns;
        endLoading();
    }

    // Static, because it serves as the constructor's default argument, and because scaling() needs
    // the same font before it has a form.
    static QFont designFont()
    {
        QFont font = QApplication::font();
        font.setPointSize(8);
        return font;
    }

    int resizeRuns = 0;
    int runsWhileLoading = -1;
    QList<QObject*> senders;
    QLabel* label;
    QPushButton* button;
    QLineEdit* edit;
};

}  // namespace

class TestForm : public QObject {
    Q_OBJECT
private slots:
    void resizeNotification()
    {
        DesignedForm form;
        QCOMPARE(form.runsWhileLoading, 0);
        QCOMPARE(form.resizeRuns, 1);  // once when the design has loaded
        QCOMPARE(form.senders.front(), &form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Showing the window may bring resizes of its own, so the count starts afresh here and
        // only the explicit resize is measured.
        const int afterShow = form.resizeRuns;
        form.resize(form.width() + 10, form.height());
        QCOMPARE(form.resizeRuns, afterShow + 1);
    }

    // Offscreen windows have a frame two pixels wide on every side.
    void outerBoundsIncludeFrame()
    {
        DesignedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QMargins frame = form.windowHandle()->frameMargins();
        // With a null frame, outer and inner size would be equal and the checks below would prove
        // nothing.
        QVERIFY(!frame.isNull());
        QTRY_COMPARE(form.frameGeometry(), QRect(192, 114, 397, 342));
        QCOMPARE(form.size(), QSize(397, 342).shrunkBy(frame));
        QCOMPARE(form.OuterWidth(), 397);
    }

    void outerBoundsOfAShownWindow()
    {
        DesignedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.frameGeometry(), QRect(192, 114, 397, 342));
        form.SetOuterBounds(QRect(100, 50, 450, 360));
        QTRY_COMPARE(form.frameGeometry(), QRect(100, 50, 450, 360));
        QCOMPARE(form.OuterWidth(), 450);
    }

    void outerWidthWhileMinimized()
    {
        DesignedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(form.OuterWidth(), 397);
        form.showMinimized();
        QTRY_VERIFY(form.isMinimized());
        QCOMPARE(form.OuterWidth(), 397);
    }

    void scrollBars_data()
    {
        // The bar's thickness depends on the style, so the rows where one bar takes room from the
        // other are computed from it.
        const int bar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        QTest::addColumn<QSize>("client");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("roomy") << QSize(500, 400) << false << false;
        QTest::newRow("exactly the extent") << QSize(380, 297) << false << false;
        QTest::newRow("one pixel narrow") << QSize(379, 400) << true << false;
        QTest::newRow("one pixel low") << QSize(500, 296) << false << true;
        QTest::newRow("both") << QSize(300, 200) << true << true;
        // The width is one short of 380, so a horizontal bar appears and takes its thickness from
        // the height. That leaves exactly 297, enough for the controls.
        QTest::newRow("narrow, room for the bar") << QSize(379, 297 + bar) << true << false;
        // Here the horizontal bar leaves only 296 of the 297 needed, so it brings the vertical bar
        // with it.
        QTest::newRow("narrow, bar makes it low") << QSize(379, 297 + bar - 1) << true << true;
        // The same the other way round: the vertical bar leaves exactly 380 of the width.
        QTest::newRow("low, room for the bar") << QSize(380 + bar, 296) << false << true;
    }
    void scrollBars()
    {
        QFETCH(QSize, client);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        DesignedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.resize(client);
        QTRY_COMPARE(form.size(), client);
        QTRY_COMPARE(form.horizontalScrollBar()->isVisible(), horizontal);
        QTRY_COMPARE(form.verticalScrollBar()->isVisible(), vertical);
        // The controls never move within the client area.
        QCOMPARE(form.button->geometry(), QRect(336, 272, 43, 25));
    }

    void keysDoNotScroll()
    {
        DesignedForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.resize(200, 150);
        QTRY_VERIFY(form.verticalScrollBar()->isVisible());
        form.button->setFocus();
        // A push button makes no use of these keys, so they are passed on to its parents, where a
        // scrolling area would normally act on them.
        QTest::keyClick(form.button, Qt::Key_PageDown);
        QTest::keyClick(form.button, Qt::Key_End);
        QCOMPARE(form.verticalScrollBar()->value(), 0);
        QCOMPARE(form.horizontalScrollBar()->value(), 0);
    }

    // The design is for a text height of 13 pixels; the standard 8 point
    // sans-serif at 96 pixels per inch has it, a larger font scales the
    // controls' edges in proportion.
    void scaling_data()
    {
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("design height") << 0;
        QTest::newRow("larger") << 20;
        QTest::newRow("much larger") << 31;
    }
    void scaling()
    {
        QFETCH(int, pixelSize);
        QFont font = DesignedForm::designFont();
        // Zero keeps the 8 point design font. The other rows replace its size.
        if (pixelSize)
            font.setPixelSize(pixelSize);
        const int height = QFontMetrics(font).height();
        // Only the unscaled row depends on the height being 13. The others scale by whatever
        // height was measured.
        if (!pixelSize && height != 13)
            QSKIP("the standard sans-serif of this machine is not 13 pixels high at 8 points");
        DesignedForm form(font);
        // Edges are scaled and rounded, not widths. At a height of 20 the label's edges 8 and 380
        // become 12 and 585, a width of 573, whereas scaling its width of 372 directly would give
        // 572.
        const auto scaled = [height](int v) { return int(std::lround(v * double(height) / 13)); };
        // A QRect made from two points includes the second one, hence the edge less one: the
        // button's right edge is 336 + 43 = 379, and its last pixel column is one before that once
        // scaled.
        QCOMPARE(form.button->geometry(),
                 QRect(QPoint(scaled(336), scaled(272)), QPoint(scaled(379) - 1, scaled(297) - 1)));
        QCOMPARE(form.label->geometry(),
                 QRect(QPoint(scaled(8), scaled(8)), QPoint(scaled(380) - 1, scaled(169) - 1)));
        // The window's own outer size is not scaled.
        QCOMPARE(form.OuterWidth(), 397);
    }

    void firstFocusIsFirstTabStop()
    {
        // The label takes no focus by default and the disabled button can't, so the edit, created
        // third, is the first control able to hold it.
        TForm form;
        auto* label = new QLabel(QStringLiteral("no focus"), form.Client());
        auto* disabled = new QPushButton(QStringLiteral("disabled"), form.Client());
        disabled->setEnabled(false);
        auto* edit = new QLineEdit(form.Client());
        auto* later = new QPushButton(QStringLiteral("later"), form.Client());
        label->setGeometry(0, 0, 50, 20);
        disabled->setGeometry(0, 20, 50, 20);
        edit->setGeometry(0, 40, 50, 20);
        later->setGeometry(0, 60, 50, 20);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), edit);
    }
};

VELMORA_TEST_MAIN(TestForm)
#include "tst_form.moc"
