// The designer's preview dialog around a report widget, and the pages rebuilt there after the
// picture dialogs wrote a cell picture and a watermark into the template.
#include "krtdesignerdialog.h"
#include "krtdialogstest.h"
#include "krtorderslinesreport.h"
#include "krtpicturedialogs.h"
#include "krtreportwidget.h"
#include "kvnwidget/kvnpickers.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace krtdesignerdialog_test {

using krtdialogstest::KrtDesignerDialogsUi;

// The rebuilt pages are checked outside the window tour, with the same application and answerer.
class KrtDesignerDialogs : public KrtDesignerDialogsUi {};

// Returns the first button at any depth whose caption is exactly the text, or null when there is
// none. The match is on the shown caption, so a changed caption breaks the tests that click it.
QPushButton *buttonOf(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Pixels clearly blue and clearly red.
QPair<int, int> blueAndRed(const QImage &picture)
{
    // One fixed format lets pixel() be read the same way whatever format the grab came in.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int blue = 0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Each comparison adds 0 or 1. Greys, black and white have equal channels and count
            // for neither colour. The red limit is lower, so paler red still counts: (255, 190,
            // 190) differs by 65 and is red, while (190, 190, 255) differs by the same 65 and is
            // not blue.
            blue += c.blue() - c.red() > 100 && c.blue() - c.green() > 100;
            red += c.red() - c.blue() > 60 && c.red() - c.green() > 60;
        }
    return {blue, red};
}

TEST_F(KrtDesignerDialogsUi, DesignerDialogFillsItselfWithTheWidgetAndPassesItOn)
{
    // Created without a parent: the dialog adopts it, as isAncestorOf checks below, and so deletes
    // it too.
    auto *widget = new KRTReportWidget;
    KRTDesignerDialog dialog(widget);
    EXPECT_EQ(dialog.reportWidget(), widget);
    EXPECT_TRUE(dialog.isAncestorOf(widget));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The window type shares its integer with the hint bits, so it is masked out before the
    // comparison.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    for (Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(hint)) << int(hint);
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    dialog.resize(700, 500);
    ASSERT_TRUE(krtdialogstest::showActive(&dialog));
    // The widget must fill the dialog exactly, with no margin on any side.
    EXPECT_EQ(QRect(widget->mapTo(&dialog, QPoint()), widget->size()), dialog.rect());

    QList<KRTReportWidget *> confirmed;
    QObject::connect(&dialog, &KRTDesignerDialog::confirm, [&](KRTReportWidget *w) { confirmed << w; });
    dialog.doCancel();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(confirmed.isEmpty());
    // The dialog is shown again after the cancel, which also proves that a cancelled dialog can be
    // reused. Only the confirm that follows may hand over the widget, and just once.
    ASSERT_TRUE(krtdialogstest::showActive(&dialog));
    dialog.doConfirm();
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_EQ(confirmed[0], widget);
    // Closing only hides: the widget lives on with the dialog.
    EXPECT_EQ(dialog.reportWidget()->parentWidget(), dialog.reportArea());
}

TEST_F(KrtDesignerDialogs, RebuiltPagesShowPictureAndWatermark)
{
    // The folder and its picture are deleted when this object goes out of scope, so it is declared
    // before everything that reads the file.
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("blue.png"));
    QImage blue(60, 16, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(png, "PNG"));

    auto *widget = new KRTReportWidget;
    KRTDesignerDialog dialog(widget);
    dialog.resize(900, 700);
    widget->loadMetaData(krtfixture::ordersLinesReportXml());
    KRTDataStore store = krtEngine().createDataStore();
    krtfixture::fillOrdersLines(static_cast<IKRTDataStore *>(store), 20);
    widget->setDataStore(store);
    widget->previewReport();
    ASSERT_TRUE(krtdialogstest::showActive(&dialog));
    auto pagePixels = [&] {
        QApplication::processEvents();
        return blueAndRed(reinterpret_cast<QWidget *>(widget->preview().toWidget())->grab().toImage());
    };
    // With no blue or red on the plain pages, whatever is counted later comes from the picture and
    // the watermark.
    const QPair<int, int> before = pagePixels();
    EXPECT_EQ(before.first, 0);
    EXPECT_EQ(before.second, 0);

    // The header cell "Amount" takes the picture.
    handler = [&png](QWidget *w) {
        // Runs in place of the modal loop. The file is selected on the live dialog and Accepted
        // returned as its result; any other window is rejected.
        auto *files = qobject_cast<QFileDialog *>(w);
        if (!files)
            return int(QDialog::Rejected);
        files->selectFile(png);
        return int(QDialog::Accepted);
    };
    KRTCellImageDialog cellDialog;
    cellDialog.show();
    cellDialog.loadCell(widget->metaData().detailBand().designMatrix().cells(4, 1));
    // The file dialog is answered inside this click, so the picture has been chosen by the time
    // "ok" is pressed.
    QTest::mouseClick(buttonOf(cellDialog, QStringLiteral("...")), Qt::LeftButton);
    QTest::mouseClick(buttonOf(cellDialog, QStringLiteral("ok")), Qt::LeftButton);

    // A red text watermark typed in its dialog.
    KRTBackgroundImageDialog markDialog;
    markDialog.show();
    markDialog.loadWaterMark(widget->metaData().waterMark());
    // The text box is the dialog's only line edit of its own (spin boxes and lists hold theirs).
    auto *text = markDialog.findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(text);
    QTest::keyClicks(text, QStringLiteral("DRAFT"));
    auto *colour = markDialog.findChild<KColorList *>();
    ASSERT_TRUE(colour);
    colour->selectColor(Qt::red);
    // Makes sure the list really took red, so a wrong font colour further down points at the
    // dialog's writing and not at the choice.
    ASSERT_EQ(colour->currentColor().rgb(), QColor(Qt::red).rgb());
    QTest::mouseClick(buttonOf(markDialog, QStringLiteral("ok")), Qt::LeftButton);
    // The answerer confirms message boxes silently, so a complaint from either dialog would only
    // be seen here.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(widget->metaData().waterMark().text(), QStringLiteral("DRAFT"));
    // Alpha comes first, then red, green and blue: FF, FF, 00, 00 is opaque red.
    EXPECT_EQ(widget->metaData().waterMark().fontColor(), 0xFFFF0000u);

    // The pages are built again from the changed template before the second count.
    widget->previewReport();
    const QPair<int, int> after = pagePixels();
    // The picture has 60 x 16 = 960 blue pixels, so the limit leaves room for scaling or clipping
    // in the cell.
    EXPECT_GT(after.first, 400);
    EXPECT_GT(after.second, 500);
    krtdialogstest::shoot(&dialog, "krt-dialog-designer.png");
}

} // namespace krtdesignerdialog_test
