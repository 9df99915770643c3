// The cell picture and watermark dialogs over a real template, with picture files chosen
// through the file dialog's seam.
#include "krtdialogstest.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtpicturedialogs.h"
#include "kvnwidget/kvnpickers.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace krtpicturedialogs_test {

using krtdialogstest::KrtDesignerDialogsUi;

// A body cell of a fresh template, and picture files in a folder of the test's own.
struct PictureTemplate {
    // The matrix is sized before the cell is taken, so index (1, 1) lies inside three rows and
    // three columns. The cell starts without a picture or a placement of the test's making.
    PictureTemplate()
    {
        report = krtEngine().createMetaData(ritGrid);
        KRTDesignMatrix matrix = report.body().designMatrix();
        matrix.setRowCount(3);
        matrix.setColCount(3);
        cell = matrix.cells(1, 1);
    }
    // The default 40 by 20 is not square, so a later size check would also notice width and height
    // being swapped. The path returned lies in the temporary folder and is gone once this object
    // is destroyed.
    QString png(const QString &name, const QColor &colour, QSize size = QSize(40, 20))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Writes the data as it is, whatever the extension says, which is how a .png without a picture
    // in it is made. WriteOnly truncates, so a name used twice holds the later data, and the file
    // is closed by its destructor before the caller gets the path.
    QString bytes(const QString &name, const QByteArray &data)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    // Read from the cell on every call, so it shows what the dialog wrote last, as the raw stored
    // text and not as the word in the combo box.
    QString placement() { return cell.exprFormat().expr(ftBackImageStyle); }

    // Declared first and therefore destroyed last: the files stay on disk as long as the template
    // and the cell exist.
    QTemporaryDir folder;
    KRTMetaData report;
    KRTDesignCell cell;
};

// Keeps the pointer and not the text, so a test can change its string between two clicks and the
// same handler answers with the new file. The string must outlive every call of the handler. An
// empty string, or a window that is no file dialog, counts as a cancelled choice.
std::function<int(QWidget *)> chooseFile(const QString *path)
{
    return [path](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog || path->isEmpty())
            return int(QDialog::Rejected);
        dialog->selectFile(*path);
        return int(QDialog::Accepted);
    };
}

// Compares the whole text exactly and returns the first match in child order, or null when no
// button carries that text.
QPushButton *pushButton(QWidget &w, const QString &text)
{
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Looks at labels at any depth, so any label with a pixmap in it counts as a filled preview, not
// just one particular label. A label without a pixmap gives a null pointer here, hence the check
// before isNull.
bool previewEmpty(QWidget &w)
{
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->pixmap() && !l->pixmap()->isNull())
            return false;
    return true;
}

TEST_F(KrtDesignerDialogsUi, CellPictureEmptyCellAndStoredPlacements)
{
    PictureTemplate t;
    KRTCellImageDialog dialog;
    auto *placement = dialog.findChild<QComboBox *>();
    auto *path = dialog.findChild<QLineEdit *>();
    // Expected reading of the stored text: 0 is center, 1 is stretch, 2 is tile. The larger 7 also
    // shows as tile, and an empty or non-numeric text falls back to center.
    const struct {
        const char *stored;
        const char *shown;
    } cases[] = {{"2", "tile"}, {"7", "tile"}, {"", "center"}, {"x", "center"}, {"1", "stretch"}, {"0", "center"}};
    // One dialog serves all cases, so each load must replace the choice left by the one before:
    // the empty text comes after a "tile" and would show it if loading skipped empty values.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        t.cell.exprFormat().setExpr(ftBackImageStyle, QString::fromLatin1(c.stored));
        // Needed in every pass, because the OK click at the end of the pass hides the dialog.
        dialog.show();
        dialog.loadCell(t.cell);
        EXPECT_EQ(placement->currentText(), c.shown);
        EXPECT_TRUE(path->text().isEmpty());
        EXPECT_TRUE(previewEmpty(dialog));
        // OK without a file stores no picture and keeps the placement.
        QTest::mouseClick(pushButton(dialog, "ok"), Qt::LeftButton);
        EXPECT_TRUE(t.cell.backImage().isEmpty());
        // The raw text has to survive: "7" is displayed as tile but must come back as "7" and not
        // as "2", and "x" must stay "x" although center was shown.
        EXPECT_EQ(t.placement(), c.stored);
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_TRUE(dialog.confirmed());
}

TEST_F(KrtDesignerDialogsUi, CellPictureChosenPngIsStoredWithItsPathAndCentred)
{
    PictureTemplate t;
    QString file = t.png("red.png", Qt::red);
    handler = chooseFile(&file);
    KRTCellImageDialog dialog;
    dialog.show();
    dialog.loadCell(t.cell);
    QTest::mouseClick(pushButton(dialog, "..."), Qt::LeftButton);
    EXPECT_EQ(dialog.findChild<QLineEdit *>()->text(), file);
    EXPECT_FALSE(previewEmpty(dialog));
    krtdialogstest::shoot(&dialog, "krt-dialog-cellpicture.png");
    QTest::mouseClick(pushButton(dialog, "ok"), Qt::LeftButton);
    const QString stored = t.cell.backImage();
    // The stored text is a class name, a semicolon, the file path, an equals sign and then the
    // encoded picture. Just the readable start is compared, and a failure prints 80 characters
    // instead of the whole encoding.
    EXPECT_TRUE(stored.startsWith("TPngImage;" + file + "=")) << stored.left(80).toStdString();
    // The cell had no placement before. With a picture, OK writes the displayed center as "0",
    // whereas without a picture it leaves an empty placement empty.
    EXPECT_EQ(t.placement(), "0");
    EXPECT_EQ(krt::storedPicture(stored).size(), QSize(40, 20));
    EXPECT_TRUE(messages.isEmpty());

    // Shown again from the cell.
    dialog.show();
    dialog.loadCell(t.cell);
    EXPECT_EQ(dialog.findChild<QLineEdit *>()->text(), file);
    EXPECT_FALSE(previewEmpty(dialog));
}

TEST_F(KrtDesignerDialogsUi, CellPictureBadFilesAndStoredTextsGoToTheMessageBox)
{
    PictureTemplate t;
    QString good = t.png("blue.png", Qt::blue);
    // The bytes of a good PNG are needed to build a file that starts correctly and then breaks
    // off. The inner block closes the reader before the dialog opens the same file.
    QByteArray pngBytes;
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pngBytes = f.readAll();
    }
    const QString wrongFormat = QString::fromUtf8("图片格式不正确");
    // An empty message means that any non-empty text will do, as for the two .png files whose
    // content fails to decode. The .gif and .txt files must give the fixed wording. The GIF data
    // needs its explicit length of 10, since it contains zero bytes at which a plain literal would
    // end.
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {t.bytes("moving.gif", QByteArray("GIF89a\x01\x00\x01\x00", 10)), wrongFormat},
        {t.bytes("notes.txt", "plain text"), wrongFormat},
        {t.bytes("cut.png", pngBytes.left(pngBytes.size() / 2)), QString()},
        {t.bytes("noise.png", QByteArray(64, 'x')), QString()},
    };
    KRTCellImageDialog dialog;
    auto *path = dialog.findChild<QLineEdit *>();
    QString chosen = good;
    handler = chooseFile(&chosen);
    dialog.show();
    dialog.loadCell(t.cell);
    // A good picture is loaded first, so that the loop can show that a refused file leaves both
    // the path and the preview in place. With an empty dialog that check would prove nothing.
    QTest::mouseClick(pushButton(dialog, "..."), Qt::LeftButton);
    ASSERT_EQ(path->text(), good);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        messages.clear();
        // The handler reads this string through its pointer, so the next click on "..." picks this
        // file without a new handler.
        chosen = c.file;
        QTest::mouseClick(pushButton(dialog, "..."), Qt::LeftButton);
        // Exactly one message per refused file. The assertion also protects the access to
        // messages[0] below.
        ASSERT_EQ(messages.size(), 1);
        if (!c.message.isEmpty())
            EXPECT_EQ(messages[0], c.message);
        else
            EXPECT_FALSE(messages[0].isEmpty());
        EXPECT_EQ(path->text(), good); // no change
        EXPECT_FALSE(previewEmpty(dialog));
    }

}

TEST_F(KrtDesignerDialogsUi, StoredPictureTextsDecodeOrReportACodingError)
{
    PictureTemplate t;
    const QString file = t.png("green.png", Qt::green, QSize(7, 5));
    QImage image(file);
    const QString stored = krt::storedPictureText(file, image);
    EXPECT_EQ(krt::storedPicture(stored).size(), QSize(7, 5));
    // An empty text means "no picture" and gives a null image without an exception, unlike the
    // damaged texts below.
    EXPECT_TRUE(krt::storedPicture(QString()).isNull());
    // Valid Base64 whose decoded bytes are no picture, so the failure has to come from the image
    // step and not from the text decoding.
    const QString garbage = QString::fromLatin1(QByteArray("not a picture").toBase64());
    // Three kinds of damage: data that is no picture, a prefix with nothing after the equals sign,
    // and a good text cut in half. The second shows that missing data after a prefix is an error,
    // while a wholly empty text is not.
    const QString broken[] = {"TPngImage;" + file + "=" + garbage, "TPngImage;" + file + "=",
                              stored.left(stored.size() / 2)};
    for (const QString &text : broken) {
        // Written out instead of using EXPECT_THROW because the message is compared too.
        // ADD_FAILURE is reached if the call returns normally.
        try {
            krt::storedPicture(text);
            ADD_FAILURE() << text.left(60).toStdString();
        } catch (const KVNException &e) {
            EXPECT_EQ(e.message(), "picture coding error");
        }
    }
    // The image passed in is the good green one, so the refusal must come from the file named by
    // the path.
    EXPECT_THROW(krt::storedPictureText(t.bytes("a.gif", "GIF89a"), image), KVNException);
}

TEST_F(KrtDesignerDialogsUi, WatermarkLoadsClearsAndStoresItsSettings)
{
    PictureTemplate t;
    KRTWaterMark mark = t.report.waterMark();
    QString file = t.png("mark.png", Qt::darkGreen, QSize(30, 30));
    handler = chooseFile(&file);
    KRTBackgroundImageDialog dialog;
    // The path edit is recognised by being disabled. If another disabled line edit joins the
    // dialog, the last one found wins and this lookup needs a sharper test.
    QLineEdit *path = nullptr;
    for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
        if (!e->isEnabled())
            path = e;
    ASSERT_TRUE(path);
    auto *clearPicture = pushButton(dialog, "clear picture");
    // The widgets come in child order, so the indexes used below depend on the order in which the
    // dialog creates its spin boxes. The count check notices an added or removed box, but not a
    // reordering.
    const auto spins = dialog.findChildren<QSpinBox *>(); // picture opacity, inclination, text opacity
    ASSERT_EQ(spins.size(), 3);
    // The font size box is told apart from the other combo boxes by its 28 entries. A change to
    // the size list makes the assertion below fail until this number follows.
    QComboBox *sizes = nullptr;
    for (QComboBox *box : dialog.findChildren<QComboBox *>())
        if (box->count() == 28)
            sizes = box;
    ASSERT_TRUE(sizes);

    mark.setText("DRAFT");
    mark.setFontSize(48);
    // Chosen above the range of the spin box: 120 is shown as 99 after loading, and OK then stores
    // 99 in the watermark.
    mark.setBackImageOpacity(120);
    // The top byte is 0x80 and the colour is red. The check after OK masks the top byte off, so
    // 0x80FF0000 and 0x00FF0000 both pass and just the three colour bytes have to survive.
    mark.setFontColor(0x80FF0000u);
    mark.setFontOrientation(30);
    dialog.show();
    dialog.loadWaterMark(mark);
    EXPECT_EQ(sizes->currentText(), "48");
    EXPECT_EQ(spins[0]->value(), 99);
    EXPECT_FALSE(clearPicture->isEnabled());
    QTest::mouseClick(pushButton(dialog, "..."), Qt::LeftButton);
    EXPECT_EQ(path->text(), file);
    EXPECT_TRUE(clearPicture->isEnabled());
    krtdialogstest::shoot(&dialog, "krt-dialog-watermark.png");
    QTest::mouseClick(pushButton(dialog, "ok"), Qt::LeftButton);
    EXPECT_TRUE(dialog.doSubmitted());
    EXPECT_TRUE(mark.backImage().startsWith("TPngImage;" + file + "="));
    EXPECT_EQ(mark.backImageOpacity(), 99);
    EXPECT_EQ(mark.fontSize(), 48);
    EXPECT_EQ(mark.fontColor() & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(mark.fontOrientation(), 30);
    EXPECT_EQ(mark.text(), "DRAFT");

    // A size that is not listed leaves the selection, and OK keeps the stored size.
    mark.setFontSize(50);
    dialog.show();
    dialog.loadWaterMark(mark);
    EXPECT_EQ(sizes->currentText(), "48");
    EXPECT_TRUE(clearPicture->isEnabled());
    // "clear picture" then OK: no picture, the text settings stay.
    QTest::mouseClick(clearPicture, Qt::LeftButton);
    EXPECT_FALSE(clearPicture->isEnabled());
    QTest::mouseClick(pushButton(dialog, "ok"), Qt::LeftButton);
    EXPECT_TRUE(mark.backImage().isEmpty());
    EXPECT_EQ(mark.fontSize(), 50);
    EXPECT_EQ(mark.text(), "DRAFT");
    EXPECT_EQ(mark.fontOrientation(), 30);

    // An empty picture after one with a picture: the picture controls of that use are gone.
    KRTWaterMark other = krtEngine().createMetaData(ritGrid).waterMark();
    dialog.show();
    // The stored picture was cleared above, so a new one is chosen and left without OK. Loading
    // another watermark must then drop a picture that exists in the dialog alone.
    dialog.loadWaterMark(mark);
    QTest::mouseClick(pushButton(dialog, "..."), Qt::LeftButton);
    ASSERT_TRUE(clearPicture->isEnabled());
    dialog.loadWaterMark(other);
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_TRUE(previewEmpty(dialog));
    EXPECT_FALSE(clearPicture->isEnabled());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(KrtDesignerDialogsUi, WatermarkWithAPictureThatDoesNotDecodeShowsItsOwnTextSettings)
{
    PictureTemplate t;
    KRTWaterMark first = t.report.waterMark();
    // Every setting differs from that of the second watermark (size 48 against 20, inclination 30
    // against 0, opacity 40 against 70), so a value carried over from the first load would be
    // visible in the second.
    first.setText("FIRST");
    first.setFontSize(48);
    first.setFontOrientation(30);
    first.setTextOpacity(40);
    KRTMetaData second = krtEngine().createMetaData(ritGrid);
    KRTWaterMark broken = second.waterMark();
    // The prefix is well formed and the Base64 is valid, but the bytes are no picture, so decoding
    // fails while the watermark is being loaded.
    broken.setBackImage("TPngImage;" + t.png("b.png", Qt::red) + "=" + QString::fromLatin1(QByteArray("no picture").toBase64()));
    broken.setText("SECOND");
    broken.setFontSize(20);
    broken.setFontOrientation(0);
    broken.setTextOpacity(70);
    KRTBackgroundImageDialog dialog;
    dialog.show();
    dialog.loadWaterMark(first);
    // The same dialog still holds the first watermark's values. The failed picture must end in the
    // message box and must not keep the second watermark's text settings from being loaded, since
    // the OK below writes the controls back.
    dialog.loadWaterMark(broken);
    EXPECT_EQ(messages, QStringList{"picture coding error"});
    QTest::mouseClick(pushButton(dialog, "ok"), Qt::LeftButton);
    // Nothing of the first watermark reaches the second template.
    EXPECT_EQ(broken.text(), "SECOND");
    EXPECT_EQ(broken.fontSize(), 20);
    EXPECT_EQ(broken.fontOrientation(), 0);
    EXPECT_EQ(broken.textOpacity(), 70);
    EXPECT_EQ(first.text(), "FIRST");
}

// The CRC-32 that PNG chunks carry, computed bit by bit: it starts with all ones, uses the
// reflected polynomial and returns the complement.
quint32 pngCrc(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // The cast matters where char is signed: byte 0x89 would otherwise widen to 0xFFFFFF89 and
        // disturb the upper bits.
        crc ^= quint8(c);
        // The expression 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise,
        // so the polynomial is applied or skipped without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A real one-pixel PNG whose header is rewritten to claim a picture far over the cap: refused
// from the header alone.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::white);
    EXPECT_TRUE(pixel.save(&buffer, "PNG"));
    // Signature, chunk length, then "IHDR", width, height, ... and the chunk's CRC at 29.
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    // Writes four bytes with the highest first, as PNG requires: 40000 is 0x9C40 and becomes 00 00
    // 9C 40.
    auto put = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    // The signature takes 8 bytes, the chunk length 4 and the type 4, so the width starts at 16
    // and the height at 20.
    put(16, width);
    put(20, height);
    // Must come after both sizes are in place, because the checksum covers them: 17 bytes from
    // offset 12, the 4 of the type and the 13 of the header data, which end just before 29.
    put(29, pngCrc(png.mid(12, 17)));
    return png;
}

TEST_F(KrtDesignerDialogsUi, PictureFilesOverTheSizeCapAreRefusedBeforeDecoding)
{
    PictureTemplate t;
    QString chosen;
    handler = chooseFile(&chosen);
    // The first size is huge in both directions. The second has 400000 pixels in all, so its
    // refusal shows that a single long side is enough and that the cap is not a matter of area
    // alone.
    for (QSize claimed : {QSize(100000, 100000), QSize(40000, 10)}) {
        SCOPED_TRACE(claimed.width());
        messages.clear();
        chosen = t.bytes("huge.png", pngClaiming(quint32(claimed.width()), quint32(claimed.height())));
        // Makes sure that Qt itself accepts the forged header and reports the claimed size.
        // Otherwise the dialogs might refuse the file merely as damaged, and the cap would go
        // untested.
        ASSERT_EQ(QImageReader(chosen).size(), claimed);
        KRTCellImageDialog cellDialog;
        cellDialog.show();
        cellDialog.loadCell(t.cell);
        QTest::mouseClick(pushButton(cellDialog, "..."), Qt::LeftButton);
        KRTBackgroundImageDialog markDialog;
        markDialog.show();
        markDialog.loadWaterMark(t.report.waterMark());
        QTest::mouseClick(pushButton(markDialog, "..."), Qt::LeftButton);
        // One message from each of the two dialogs; neither may fail silently or report twice.
        ASSERT_EQ(messages.size(), 2);
        EXPECT_FALSE(messages[0].isEmpty());
        EXPECT_TRUE(cellDialog.findChild<QLineEdit *>()->text().isEmpty());
        EXPECT_TRUE(previewEmpty(cellDialog));
        EXPECT_TRUE(previewEmpty(markDialog));
    }
}

TEST_F(KrtDesignerDialogsUi, WatermarkTextPreviewFollowsTheTextNotTheInclination)
{
    PictureTemplate t;
    KRTBackgroundImageDialog dialog;
    dialog.show();
    dialog.loadWaterMark(t.report.waterMark());
    // The edit for the watermark text is found by its maximum size of 180 by 20, and the preview
    // label below by its maximum width of 210. A layout change to either makes the matching
    // assertion fail.
    QLineEdit *text = nullptr;
    for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
        if (e->maximumSize() == QSize(180, 20))
            text = e;
    ASSERT_TRUE(text);
    QLabel *preview = nullptr;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->maximumWidth() == 210)
            preview = l;
    ASSERT_TRUE(preview);
    QTest::keyClicks(text, "Copy");
    EXPECT_EQ(preview->text(), "Copy");
    const QFont before = preview->font();
    // Index 1 is the inclination, by the same child order as in the watermark test above.
    auto *inclination = dialog.findChildren<QSpinBox *>()[1];
    inclination->setValue(80);
    EXPECT_EQ(preview->font(), before);
    EXPECT_EQ(preview->text(), "Copy");
    auto *colours = dialog.findChild<KColorList *>();
    colours->selectColor(Qt::blue);
    // The colour reaches the preview through its palette, so the font comparison above would not
    // notice it and it needs a check of its own.
    EXPECT_EQ(preview->palette().color(QPalette::WindowText), QColor(Qt::blue));
}

} // namespace krtpicturedialogs_test
