// A template's file is written straight, its long lists an element at a time: the text is the
// document saver's text of the same template, and a template of many distinct formats keeps
// every cell's own format through the file.
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtdesignmatrix.h"
#include "krtmetadata.h"
#include "krtparameters.h"
#include "krtreportitem.h"
#include <QDomDocument>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace krttemplatewriter_test {

QByteArray fixtureText(const char *name)
{
    QFile file(QStringLiteral(KRT_FIXTURE_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The template through the document model and Qt's saver, four blanks a level.
QByteArray documentSaverText(CKRTMetaData &t)
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("Report"));
    doc.appendChild(root);
    t.saveToXMLNode(root);
    QByteArray bytes;
    QTextStream out(&bytes);
    out.setCodec("UTF-8");
    doc.save(out, 4, QDomNode::EncodingFromDocument);
    out.flush();
    return bytes;
}

TEST(TemplateFileWriter, TheFileIsTheDocumentSaversTextOfTheTemplate)
{
    struct Case {
        const char *what;
        QByteArray text; // null: the template made below
    };
    const Case cases[] = {
        {"grid with merges", fixtureText("grid_with_merges.xml")},
        {"table template", fixtureText("new_table_template.xml")},
        {"an older version, upgraded", fixtureText("template_400.xml")},
        {"made here", QByteArray()},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(!c.text.isNull() || qstrcmp(c.what, "made here") == 0) << c.what << ": no fixture";
    for (const Case &c : cases) {
        CKRTMetaData t(c.text.isNull() ? ritTable : ritGrid);
        if (!c.text.isNull()) {
            t.loadFromBytes(c.text);
        } else {
            // Escapes, texts beyond ASCII, a parameter, a merge and formats shared and not.
            t.setName(QString::fromUtf8("报表 \"A&B\" <x>"));
            t.parametersObj()->add(QStringLiteral("Year"), rdtInteger);
            CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
            grid->setColCount(4);
            grid->setRowCount(3);
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 4; ++col) {
                    CKRTDesignCell *cell = grid->designCellObj(col, r);
                    cell->setValueExpr(QString::fromUtf8("='合计\t%1' + \"%2\"").arg(col).arg(r));
                    cell->exprFormatObj()->setExpr(ftFontColor, QString::number(col % 2 ? 255 : r));
                }
            grid->merge(1, 1, 2, 2);
        }
        EXPECT_EQ(t.fileBytes().toStdString(), documentSaverText(t).toStdString()) << c.what;
    }
}

TEST(TemplateFileWriter, EveryCellOfManyDistinctFormatsKeepsItsOwnThroughTheFile)
{
    // 3,000 cells: every third one shares the format of the cell before it (the same colour),
    // the others have one of their own; the page bands' cells share one more.
    CKRTMetaData t;
    CKRTDesignMatrix *grid = t.detailBandObj()->designMatrixObj();
    grid->setColCount(30);
    grid->setRowCount(100);
    for (int i = 0; i < 3000; ++i)
        grid->designCellObj(i % 30, i / 30)->exprFormatObj()->setExpr(ftFontColor, QString::number(i % 3 == 2 ? i - 1 : i));
    const QByteArray file = t.fileBytes();
    EXPECT_EQ(file.count("<CellFormat "), 2000 + 1);
    CKRTMetaData read;
    read.loadFromBytes(file);
    EXPECT_EQ(read.exprFormatPool()->count(), 2000 + 1);
    CKRTDesignMatrix *back = read.detailBandObj()->designMatrixObj();
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(back->designCellObj(i % 30, i / 30)->exprFormatObj()->expr(ftFontColor),
                  QString::number(i % 3 == 2 ? i - 1 : i))
            << i;
    EXPECT_EQ(read.fileBytes(), file);
}

// The format list holds the formats of the grids the file holds, no more and no fewer: a page
// band its display type leaves out lists none (a list entry no cell names is gone once the
// file is read, and the next save differs), and a second item of the detail band keeps its
// cells' formats.
TEST(TemplateFileWriter, TheFormatListIsThatOfTheGridsTheFileHolds)
{
    CKRTMetaData t;
    CKRTPageBandGroup *header = t.pageBandsObj()->headerObj();
    header->setDisplayType(pdtOddEven);
    // The same-page band is not shown, so not written.
    header->pageBandObj(pbtSamePage)->designMatrixObj()->designCellObj(0, 0)->exprFormatObj()->setExpr(
        ftFontColor, QStringLiteral("111"));
    header->pageBandObj(pbtOddPage)->designMatrixObj()->designCellObj(0, 0)->exprFormatObj()->setExpr(
        ftFontColor, QStringLiteral("222"));
    CKRTDesignMatrix *second = t.detailBandObj()->addItem(ritGrid)->designMatrixObj();
    second->setColCount(2);
    second->setRowCount(1);
    second->designCellObj(1, 0)->exprFormatObj()->setExpr(ftFontColor, QStringLiteral("333"));
    const QByteArray file = t.fileBytes();
    EXPECT_FALSE(file.contains("FontColor=\"111\""));
    EXPECT_TRUE(file.contains("FontColor=\"222\""));
    EXPECT_TRUE(file.contains("FontColor=\"333\""));
    CKRTMetaData read;
    read.loadFromBytes(file);
    ASSERT_EQ(read.detailBandObj()->count(), 2);
    EXPECT_EQ(read.detailBandObj()->itemObj(1)->designMatrixObj()->designCellObj(1, 0)->exprFormatObj()->expr(ftFontColor),
              QStringLiteral("333"));
    EXPECT_EQ(read.pageBandsObj()->headerObj()->pageBandObj(pbtOddPage)->designMatrixObj()->designCellObj(0, 0)
                  ->exprFormatObj()->expr(ftFontColor),
              QStringLiteral("222"));
    EXPECT_EQ(read.fileBytes(), file);
}

} // namespace krttemplatewriter_test
