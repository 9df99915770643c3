// A host window with the report widget and a small tool bar, driven by clicks and typing as a
// user would: open a bundle of two pages, page, zoom, two pages, the pattern view, print to PDF,
// export the data to a model file, and the failures a user meets in the message box.
#include "krterrors.h"
#include "ktestsupport.h"
#include "krtextendtableview.h"
#include "krtwidgettestkit.h"
#include "kvncommon/kvncommonfuncs.h"
#include "ktb/ktb.h"
#include <QAbstractItemView>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace krtreportwidgetui_test {

using namespace krtwidgettestkit;

// The host: every button calls the widget, every signal updates the bar. Errors of the report
// API reach the user in the message box, never past a slot.
struct HostWindow : QWidget {
    // The bar keeps no page or zoom state of its own. Clicks and the Return key go to the report
    // through guarded(), and the report's signals write the results back into the boxes and the
    // enabled state of the paging buttons.
    HostWindow()
    {
        auto *layout = new QVBoxLayout(this);
        auto *bar = new QHBoxLayout;
        layout->addLayout(bar);
        report = new KRTReportWidget(QString(), this);
        layout->addWidget(report, 1);
        // An empty path counts as a cancelled dialog and leaves the current report as it is.
        open = button(bar, "Open", [this] {
            const QString path = report->openFile();
            if (!path.isEmpty())
                report->setCurXrfFile(path);
        });
        data = button(bar, "Data", [this] {
            const QString path = kmodal::getOpenFileName(this, QStringLiteral("Data"));
            if (!path.isEmpty()) {
                // The store is created before the refresh, so a file that fails to load throws
                // here and the refresh is skipped.
                report->createJsonDataStore(path);
                report->refreshWidget();
            }
        });
        previous = button(bar, "Previous", [this] { report->prePage(); });
        next = button(bar, "Next", [this] { report->nextPage(); });
        pageBox = new QLineEdit(this);
        pageBox->setObjectName(QStringLiteral("page"));
        pageBox->setFixedWidth(40);
        bar->addWidget(pageBox);
        zoomBox = new QLineEdit(this);
        zoomBox->setObjectName(QStringLiteral("zoom"));
        zoomBox->setFixedWidth(50);
        bar->addWidget(zoomBox);
        single = button(bar, "Single", [this] { report->singlePage(); });
        twoPages = button(bar, "Double", [this] { report->doublePage(); });
        // One button toggles both ways. The report's own isFindPattern() decides the direction, so
        // the button cannot get out of step with the view.
        pattern = button(bar, "Pattern", [this] {
            if (report->isFindPattern())
                report->printPattern();
            else
                report->findPattern(QString());
        });
        print = button(bar, "Print", [this] { report->print(); });
        exportData = button(bar, "Export", [this] { report->exportToKTB(); });
        bar->addStretch();
        // returnPressed comes from the keyboard only, not from setText(). The signals connected
        // below can therefore fill the boxes without calling the report again.
        connect(pageBox, &QLineEdit::returnPressed, this, [this] { guarded([this] { report->setPageIndex(pageBox->text()); }); });
        connect(zoomBox, &QLineEdit::returnPressed, this, [this] { guarded([this] { report->setZoomScale(zoomBox->text()); }); });
        connect(report, &KRTReportWidget::canPrePage, previous, &QWidget::setEnabled);
        connect(report, &KRTReportWidget::canNextPage, next, &QWidget::setEnabled);
        connect(report, &KRTReportWidget::currentPageIndex, pageBox, &QLineEdit::setText);
        connect(report, &KRTReportWidget::zoomScale, zoomBox, &QLineEdit::setText);
        resize(1010, 760);
    }
    QPushButton *button(QHBoxLayout *bar, const char *text, std::function<void()> run)
    {
        auto *b = new QPushButton(QString::fromLatin1(text), this);
        bar->addWidget(b);
        // The lambda copies run, because the slot outlives this call and the argument would be
        // gone by the first click.
        connect(b, &QPushButton::clicked, this, [this, run] { guarded(run); });
        return b;
    }
    // Qt does not support exceptions that leave a slot, so they end here as a message box.
    // Handlers are tried in order: KVNException comes first and gives its message(), other
    // standard exceptions give what(). A throw of any other type still passes through.
    void guarded(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const KVNException &e) {
            showError(e.message(), this);
        } catch (const std::exception &e) {
            showError(QString::fromLocal8Bit(e.what()), this);
        }
    }
    // Fetched anew on each call, so no pointer is kept between steps. The cast checks nothing at
    // run time: toWidget() has to hand out the address of a QWidget.
    QWidget *pages() const { return reinterpret_cast<QWidget *>(report->preview().toWidget()); }

    KRTReportWidget *report;
    QPushButton *open, *data, *previous, *next, *single, *twoPages, *pattern, *print, *exportData;
    QLineEdit *pageBox, *zoomBox;
};

void typeInto(QLineEdit *box, const QString &text)
{
    // Typing replaces the selection. Without it, typing 150 into a box that shows 100 would give
    // 100150.
    box->selectAll();
    QTest::keyClicks(box, text);
    // The host listens for Return only, so the typed text has no effect before this key.
    QTest::keyClick(box, Qt::Key_Return);
}

// A two-page Orders/Lines bundle with a red watermark, saved by a widget of its own.
void writeBundle(const QString &path)
{
    KRTReportWidget w;
    w.loadMetaData(krtfixture::ordersLinesReportXml());
    // The 40 passed here is the record count that the export check later expects in both tables.
    w.setDataStore(krtwidgettestkit::orders(40));
    w.setTextWatermark(QStringLiteral("DRAFT"), QStringLiteral("Simsun"), 120, QColor(Qt::red), 45, 80);
    w.saveFile(path);
}

// One continuous tour: each step starts from the state the previous one left, so the steps cannot
// be reordered freely. ASSERT is used where later lines depend on the result, EXPECT where the
// tour can go on.
TEST(KrtReportWidgetUi, TourPagesZoomsPrintsExportsAndShowsFailures)
{
    // Qt needs an application object before the first widget, and writeBundle() already builds
    // one.
    app();
    QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("orders.xrf"));
    writeBundle(bundle);
    // Stands in for the user at the dialogs: paths are queued for the file dialogs, and message
    // box texts are collected in messages.
    Answers answers;
    HostWindow host;
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, ktest::kEventWaitMs));

    // The path must be queued before the click, since the dialog asks for it while the click is
    // being handled.
    answers.paths << bundle;
    QTest::mouseClick(host.open, Qt::LeftButton);
    // guarded() turns an exception into a message, so a failed open shows up here and not at the
    // click itself.
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join('\n').toStdString();
    ASSERT_EQ(host.report->pageContainer().pageCount(), 2);
    EXPECT_EQ(host.pageBox->text(), QStringLiteral("1"));
    EXPECT_EQ(host.zoomBox->text(), QStringLiteral("100"));
    EXPECT_FALSE(host.previous->isEnabled());
    EXPECT_TRUE(host.next->isEnabled());
    // No blank grid lies over the page: every grid on screen (body and page footer) has rows.
    QApplication::processEvents();
    int grids = 0;
    for (QAbstractItemView *grid : host.pages()->findChildren<QAbstractItemView *>())
        if (grid->isVisible()) {
            ++grids;
            // A grid without a model counts as zero rows and fails too. The position in the output
            // tells which grid it was.
            EXPECT_GT(grid->model() ? grid->model()->rowCount() : 0, 0) << grid->x() << "," << grid->y();
        }
    // Without this count the loop would also pass if no grid were visible at all.
    EXPECT_EQ(grids, 2);

    // Paging by button and by the page box.
    QTest::mouseClick(host.next, Qt::LeftButton);
    EXPECT_EQ(host.pageBox->text(), QStringLiteral("2"));
    // The box counts pages from 1 and the preview from 0, so page 2 is index 1.
    EXPECT_EQ(host.report->preview().pageIndex(), 1);
    EXPECT_FALSE(host.next->isEnabled());
    EXPECT_TRUE(host.previous->isEnabled());
    typeInto(host.pageBox, QStringLiteral("1"));
    EXPECT_EQ(host.report->preview().pageIndex(), 0);
    EXPECT_FALSE(host.previous->isEnabled());

    // Zoom by typing; then one page at 100 %, the cell texts dark on white, the watermark red.
    typeInto(host.zoomBox, QStringLiteral("150"));
    // The box already holds the typed 150, so it is scale() that proves the value reached the
    // preview.
    EXPECT_EQ(host.report->preview().scale(), 150);
    EXPECT_EQ(host.zoomBox->text(), QStringLiteral("150"));
    QTest::mouseClick(host.single, Qt::LeftButton);
    EXPECT_EQ(host.zoomBox->text(), QStringLiteral("100"));
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage single = host.pages()->grab().toImage();
    const Tint t = tintOf(single);
    EXPECT_GT(t.dark, 200);
    EXPECT_GT(t.red, 500);
    EXPECT_EQ(t.blue, 0);
    // More than half of the picture must be white: for 800 by 600 that is above 240000.
    EXPECT_GT(t.white, single.width() * single.height() / 2);
    saveShot(&host, "krt-report-widget-single.png");

    QTest::mouseClick(host.twoPages, Qt::LeftButton);
    EXPECT_TRUE(host.report->preview().doubleDisplay());
    // The report picks the scale for two pages itself, and the box has to follow through the
    // zoomScale signal.
    EXPECT_EQ(host.zoomBox->text(), QString::number(host.report->preview().scale()));
    EXPECT_LT(host.report->preview().scale(), 100);
    QApplication::processEvents();
    saveShot(&host, "krt-report-widget-double.png");
    QTest::mouseClick(host.single, Qt::LeftButton);

    // The pattern view and back.
    QTest::mouseClick(host.pattern, Qt::LeftButton);
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join('\n').toStdString();
    ASSERT_NE(host.report->patternView(), nullptr);
    EXPECT_TRUE(host.report->patternView()->isVisible());
    EXPECT_FALSE(host.pages()->isVisible());
    QApplication::processEvents();
    saveShot(&host, "krt-report-widget-pattern.png");
    // isFindPattern() is now true, so the same button takes the other branch and brings the pages
    // back.
    QTest::mouseClick(host.pattern, Qt::LeftButton);
    EXPECT_TRUE(host.pages()->isVisible());

    // Printing into a PDF file named in the print dialog.
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    // Runs in place of the user while the print dialog is open. It holds pdf by reference, so pdf
    // has to be alive at the click.
    answers.printAnswer = [&](QPrintDialog *dialog) {
        dialog->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    };
    QTest::mouseClick(host.print, Qt::LeftButton);
    EXPECT_EQ(pdfPages(pdf), 2);

    // The data into a model file, read back by the model wrapper.
    const QString ktb = dir.filePath(QStringLiteral("orders.ktb"));
    answers.paths << ktb;
    QTest::mouseClick(host.exportData, Qt::LeftButton);
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join('\n').toStdString();
    KTBModel model = ktbEngine().createModel(false);
    // The wrapper loads into the model it is given, which is then queried directly.
    KTBModelPersistent(model).loadFromFile(ktb);
    ASSERT_EQ(model.databaseCount(), 1);
    EXPECT_EQ(model.databases(0).name(), QStringLiteral("Test"));
    EXPECT_EQ(model.findTable(QStringLiteral("Test"), QStringLiteral("Orders")).recordCount(), 40);
    EXPECT_EQ(model.findTable(QStringLiteral("Test"), QStringLiteral("Lines")).recordCount(), 40);

    // Failures reach the message box with the error's text.
    const QString corrupt = dir.filePath(QStringLiteral("corrupt.xrf"));
    {
        // The inner block closes the file and flushes its bytes before the report tries to open
        // it.
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a report bundle");
    }
    // Only the name is made; no such file is ever written.
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    struct Failure {
        const char *name;
        QPushButton *button;
        QString path;
        QString message; // empty: any text
    };
    const Failure failures[] = {
        {"corrupt bundle", host.open, corrupt, QString()},
        {"missing JSON", host.data, missing, QStringLiteral("File %1 Not Exist").arg(missing)},
        {"export into a missing folder", host.exportData, dir.filePath(QStringLiteral("no/such/folder/x.ktb")), QString()},
    };
    for (const Failure &f : failures) {
        // Cleared for each row, so the count below covers this failure alone.
        answers.messages.clear();
        answers.paths << f.path;
        QTest::mouseClick(f.button, Qt::LeftButton);
        // Exactly one message: a swallowed error gives none, one reported twice gives two. It also
        // protects the access to the first entry.
        ASSERT_EQ(answers.messages.size(), 1) << f.name;
        EXPECT_FALSE(answers.messages[0].isEmpty()) << f.name;
        if (!f.message.isEmpty()) {
            EXPECT_EQ(answers.messages[0], f.message) << f.name;
        }
    }
    // Every queued path was taken by a dialog; a leftover would mean that some click never asked
    // for its file.
    EXPECT_TRUE(answers.paths.isEmpty());
}

} // namespace krtreportwidgetui_test
