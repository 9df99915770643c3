// The report example program over the demo template, a table: its column A is the table's own,
// which the report fills for its rows and never shows. The designer shows it greyed and takes no
// value into it from any door, nor lets a line edit make another column the table's; a serial
// column typed beside it, saved, reaches the preview, the PDF and both workbooks, read back by
// pdftotext, openpyxl and xlrd.
#include "krtdesignerexample.h"
#include "ktestsupport.h"
#include "krtdesignermainwindowex.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtexprdesignwindow.h"
#include "krtpropertiepanel.h"
#include "krtpropsources.h"
#include "krtwidgettestkit.h"
#include "kvntableview/korvantreemodel.h"
#include "kvnwidget/kvnbuttonedit.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace krtdesignercolumnedit_test {

using namespace krtwidgettestkit;

// The demo template in the example window, with the designer open over it and active.
struct Designing {
    Designing()
    {
        window.show();
        opened = window.openTemplate(QString());
        designer = opened ? window.design() : nullptr;
        if (!designer)
            return;
        designer->show();
        QApplication::setActiveWindow(designer);
        grid = designer->designWidget()->bodyView();
    }
    ~Designing()
    {
        if (designer) {
            designer->exitWithoutSave();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    Designing(const Designing &) = delete;
    Designing &operator=(const Designing &) = delete;

    KRTDesignMatrix body() const { return designer->metaData().detailBand().designMatrix(); }
    // The cell's text as the designer stores it (constants quoted).
    QString stored(int column, int row) const
    {
        KRTDesignCell cell = body().cells(column, row);
        return cell.isNull() ? QStringLiteral("<none>") : cell.valueExpr();
    }
    void click(int row, int column)
    {
        const QModelIndex at = grid->model()->index(row, column);
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        grid->setCurrentIndex(at);
    }
    // Typed as a user types; false when the cell opened no editor. Chinese text comes in as an
    // input method commits it, the rest key by key.
    bool type(int row, int column, const QString &text)
    {
        click(row, column);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        auto *editor = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
        if (!editor)
            return false;
        editor->lineEdit()->selectAll();
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
            QTest::keyClicks(editor->lineEdit(), text);
        else
            editor->lineEdit()->insert(text);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        return true;
    }

    QApplication &application = app();
    Answers answers;
    KRTDesignerExample window;
    bool opened = false;
    KRTDesignerMainWindowEx *designer = nullptr;
    KRTDesignTableView *grid = nullptr;
};

// The expression of the property panel's "Data Value" row, in the panel's own model.
QModelIndex panelValueExpr(KRTDesignerMainWindowEx *designer)
{
    QAbstractItemModel *model = designer->propertyPanel()->propertyModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex top = model->index(r, 0);
        if (top.data().toString() == QLatin1String("Data Value"))
            return model->index(r, 2);
        for (int c = 0; c < model->rowCount(top); ++c)
            if (model->index(c, 0, top).data().toString() == QLatin1String("Data Value"))
                return model->index(c, 2, top);
    }
    return QModelIndex();
}

// That expression edited as a user edits it; false when no editor opened.
bool typeInPanel(KRTDesignerMainWindowEx *designer, const QString &text)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    KRTPropertiePanelDock *panel = designer->propertyPanel();
    const QModelIndex source = panelValueExpr(designer);
    if (!source.isValid())
        return false;
    const QModelIndex shown = panel->treeModel()->mapFromSource(source);
    panel->view()->scrollTo(shown);
    panel->view()->setCurrentIndex(shown);
    panel->view()->edit(shown);
    QWidget *editor = panel->view()->findChild<QWidget *>(QStringLiteral("kvnCellEditor"));
    if (!editor)
        return false;
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (auto *button = qobject_cast<KVNAbstractButtonEdit *>(editor))
        line = button->lineEdit();
    if (!line)
        line = editor->findChild<QLineEdit *>();
    if (!line)
        return false;
    line->selectAll();
    QTest::keyClicks(line, text);
    Q_EMIT panel->delegate()->commitData(editor);
    Q_EMIT panel->delegate()->closeEditor(editor);
    return true;
}

// Every door a value comes into a cell by, tried on the table's own column A and on B beside it:
// A keeps what it held (nothing), B takes the text.
TEST(ReportDesignerColumnEdit, TheTablesOwnColumnTakesNoValueFromAnyDoor)
{
    OwnHome home;
    Designing d;
    ASSERT_TRUE(d.opened);
    ASSERT_NE(d.designer, nullptr);
    KRTDesignWidget *surface = d.designer->designWidget();
    const struct {
        const char *door;
        std::function<void(Designing &, int column, const QString &text)> enter;
    } doors[] = {
        {"typing into the cell", [](Designing &on, int column, const QString &text) { on.type(1, column, text); }},
        {"the formula box",
         [surface](Designing &on, int column, const QString &text) {
             on.click(1, column);
             QLineEdit *box = surface->formulaBox();
             box->setFocus();
             box->selectAll();
             QTest::keyClicks(box, text);
             QTest::keyClick(box, Qt::Key_Return);
         }},
        {"paste",
         [surface](Designing &on, int column, const QString &text) {
             on.click(1, column);
             QApplication::clipboard()->setText(text);
             surface->paste();
         }},
        {"the property panel",
         [](Designing &on, int column, const QString &text) {
             on.click(1, column);
             // The expression of a text constant is the text in quotes.
             typeInPanel(on.designer, QLatin1Char('\'') + text + QLatin1Char('\''));
         }},
    };
    // What B1 held at the start: the code heading, the demo's first column.
    ASSERT_EQ(d.stored(2, 1), QStringLiteral("'Code'"));
    ASSERT_EQ(d.stored(1, 1), QString());
    int n = 0;
    for (const auto &door : doors) {
        SCOPED_TRACE(door.door);
        const QString text = QStringLiteral("typed%1").arg(++n);
        door.enter(d, 1, text);
        EXPECT_EQ(d.stored(1, 1), QString());
        door.enter(d, 2, text);
        EXPECT_EQ(d.stored(2, 1), QLatin1Char('\'') + text + QLatin1Char('\''));
    }
    // The grid tells the user why, on the column's cells and its heading, and greys them.
    const QAbstractItemModel *model = d.grid->model();
    for (int row = 1; row < model->rowCount(); ++row) {
        EXPECT_FALSE(model->flags(model->index(row, 1)) & Qt::ItemIsEditable) << row;
        EXPECT_TRUE(model->flags(model->index(row, 2)) & Qt::ItemIsEditable) << row;
        EXPECT_TRUE(model->index(row, 1).data(Qt::ToolTipRole).toString().contains(QLatin1String("hides it"))) << row;
        EXPECT_TRUE(model->index(row, 2).data(Qt::ToolTipRole).toString().isEmpty()) << row;
        EXPECT_EQ(model->index(row, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xEB, 0xEB, 0xEB)) << row;
    }
    EXPECT_TRUE(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole).toString().contains(QLatin1String("hides it")));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("A"));
    // The panel's value of an A cell looks as read-only as it is, the formula box is read-only;
    // both open again on B.
    for (int column : {1, 2}) {
        d.click(2, column);
        const QModelIndex value = panelValueExpr(d.designer);
        ASSERT_TRUE(value.isValid());
        EXPECT_EQ(bool(value.flags() & Qt::ItemIsEditable), column == 2) << column;
        EXPECT_EQ(value.data(Qt::BackgroundRole).value<QBrush>().color() == QColor(200, 200, 200), column == 1) << column;
        EXPECT_EQ(surface->formulaBox()->isReadOnly(), column == 1) << column;
    }
    EXPECT_TRUE(d.answers.messages.isEmpty()) << d.answers.messages.join(QLatin1Char('|')).toStdString();
}

// Line edits that would move another column into the table's own place, or the table's column
// out of it, do nothing; the same edits elsewhere work.
TEST(ReportDesignerColumnEdit, NoLineEditMakesAnotherColumnTheTables)
{
    OwnHome home;
    const struct {
        const char *edit;
        int row, column;
        void (KRTDesignerMainWindowEx::*action)();
        int columnsAfter;     // the demo grid has 7 (column 0, the table's, five of data)
        const char *firstDataHeading; // B1 afterwards
    } cases[] = {
        {"insert before A", 1, 1, &KRTDesignerMainWindowEx::beforeInsertColumn, 7, "'Code'"},
        {"insert after A", 1, 1, &KRTDesignerMainWindowEx::afterInsertColumn, 8, ""},
        {"insert before B", 1, 2, &KRTDesignerMainWindowEx::beforeInsertColumn, 8, ""},
        {"delete A", 1, 1, &KRTDesignerMainWindowEx::deleteColumn, 7, "'Code'"},
        {"delete B", 1, 2, &KRTDesignerMainWindowEx::deleteColumn, 6, "'Material'"},
        {"move A right", 1, 1, &KRTDesignerMainWindowEx::selectedRight, 7, "'Code'"},
        {"move B left", 1, 2, &KRTDesignerMainWindowEx::selectedLeft, 7, "'Code'"},
        {"move B right", 1, 2, &KRTDesignerMainWindowEx::selectedRight, 7, "'Material'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        Designing d;
        ASSERT_NE(d.designer, nullptr);
        d.click(c.row, c.column);
        (d.designer->*c.action)();
        QCoreApplication::processEvents();
        EXPECT_EQ(d.body().colCount(), c.columnsAfter);
        EXPECT_EQ(d.stored(2, 1), QLatin1String(c.firstDataHeading));
        EXPECT_EQ(d.stored(1, 1), QString());
        EXPECT_EQ(d.stored(1, 2), QString());
    }
    // A merged area keeps its value in its first column: none starts in the table's column.
    Designing d;
    ASSERT_NE(d.designer, nullptr);
    d.click(1, 1);
    QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      d.grid->visualRect(d.grid->model()->index(1, 2)).center());
    d.designer->selectedUnite();
    EXPECT_FALSE(d.body().cells(2, 1).isMerged());
    EXPECT_EQ(d.stored(2, 1), QStringLiteral("'Code'"));
    // Beside it two headings merge as ever.
    d.click(1, 2);
    QTest::mouseClick(d.grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      d.grid->visualRect(d.grid->model()->index(1, 3)).center());
    d.designer->selectedUnite();
    EXPECT_TRUE(d.body().cells(3, 1).isMerged());
}

// The rows of the report's pages as a reader sees them: the cells of the columns shown (width
// above 0), "|"-joined, rows without any text left out.
QStringList previewRows(KRTReportWidget *report)
{
    QStringList rows;
    KRTPageContainer pages = report->pageContainer();
    for (int p = 0; p < pages.pageCount(); ++p)
        for (int g = 0; g < pages.pages(p).gridCount(); ++g) {
            KRTPrevMatrix m = pages.pages(p).grids(g);
            for (int r = 0; r < m.rowCount(); ++r) {
                QStringList cells;
                bool any = false;
                for (int c = 0; c < m.colCount(); ++c) {
                    if (m.colWidths(c) <= 0)
                        continue;
                    KRTPrevCell cell = m.cells(c, r);
                    cells << (cell.isNull() ? QString() : cell.value());
                    any = any || !cells.last().isEmpty();
                }
                if (any)
                    rows << cells.join(QLatin1Char('|'));
            }
        }
    return rows;
}

QString python(const QString &script, const QString &path)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!run.waitForFinished(ktest::kEventWaitMs) || run.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(run.readAllStandardError());
    return QString::fromUtf8(run.readAllStandardOutput());
}

// A workbook's rows that hold text, "|"-joined from the first to the last cell with a value;
// numbers written the shortest way (1, 120.5).
QStringList workbookRows(const QString &path, bool xls)
{
    const QString shown = QStringLiteral(
        "def shown(v):\n"
        "    if v is None or v == '': return ''\n"
        "    if isinstance(v, float) or isinstance(v, int): return '%g' % v\n"
        "    return str(v)\n"
        "def emit(values):\n"
        "    values = [shown(v) for v in values]\n"
        "    used = [i for i, v in enumerate(values) if v]\n"
        "    if used: print('|'.join(values[used[0]:used[-1] + 1]))\n");
    const QString script = xls ? shown + QStringLiteral("import sys, xlrd\n"
                                                        "for sheet in xlrd.open_workbook(sys.argv[1]).sheets():\n"
                                                        "    for r in range(sheet.nrows): emit(sheet.row_values(r))\n")
                               : shown + QStringLiteral("import sys, openpyxl\n"
                                                        "for ws in openpyxl.load_workbook(sys.argv[1]):\n"
                                                        "    for row in ws.iter_rows(values_only=True): emit(row)\n");
    return python(script, path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The table of a PDF page as pdftoppm renders it: the PDF holds pictures of the pages, so its
// grid is read from the ruled lines. A rule is a column (row) of pixels dark over at least 90 %
// of the darkest one's count; neighbouring ones make one rule, kept at its last pixel.
struct PdfTable {
    // The cells' spans between rules (first pixel after one rule, the next rule); the frame the
    // paper draws a few pixels outside the grid makes no cell.
    QVector<QPair<int, int>> columns, rows;
    QImage page;
    // Dark pixels inside the cell, away from its rules.
    int ink(int column, int row) const
    {
        int dark = 0;
        for (int y = rows[row].first + 2; y < rows[row].second - 2; ++y)
            for (int x = columns[column].first + 2; x < columns[column].second - 2; ++x)
                dark += qGray(page.pixel(x, y)) < 128;
        return dark;
    }
};

PdfTable pdfTable(const QString &pdf, const QString &png)
{
    PdfTable t;
    if (!pdfFirstPagePng(pdf, png.chopped(4)) || !t.page.load(png))
        return t;
    // The paper's own frame at the picture's edges is left out.
    const int edge = 6;
    const auto rules = [&](bool columns) {
        const int along = columns ? t.page.width() : t.page.height();
        const int across = columns ? t.page.height() : t.page.width();
        QVector<int> dark(along, 0);
        for (int i = edge; i < along - edge; ++i)
            for (int j = edge; j < across - edge; ++j)
                dark[i] += qGray(columns ? t.page.pixel(i, j) : t.page.pixel(j, i)) < 128;
        const int longest = *std::max_element(dark.begin(), dark.end());
        QVector<int> found;
        int last = -10;
        for (int i = 0; i < along && longest > 20; ++i) {
            if (dark[i] * 10 < longest * 9)
                continue;
            if (i - last > 1)
                found << i;
            else
                found.last() = i;
            last = i;
        }
        QVector<QPair<int, int>> cells;
        for (int k = 1; k < found.size(); ++k)
            if (found[k] - found[k - 1] > 10)
                cells << qMakePair(found[k - 1] + 1, found[k]);
        return cells;
    };
    t.columns = rules(true);
    t.rows = rules(false);
    return t;
}

// The user's serial-number column: A refuses it, so it goes into a column inserted before the
// codes; saved, reopened, previewed and exported, it reads 1 to 5 beside the five materials.
TEST(ReportDesignerColumnEdit, SerialColumnBesideTheTableIsSavedPreviewedAndExported)
{
    OwnHome home;
    // The demo data file's five materials in their order, each numbered from 1, under the
    // headings the template gives and the serial column's heading.
    const QStringList expected = {
        QStringLiteral("序号|Code|Material|Unit|Qty|Price"),       QStringLiteral("1|C30|Concrete C30|m3|120.5|410"),
        QStringLiteral("2|HRB400|Rebar HRB400|t|18.2|4150"),       QStringLiteral("3|MU10|Brick MU10|k|35|520"),
        QStringLiteral("4|M7.5|Mortar M7.5|m3|22.4|305"),          QStringLiteral("5|PVC110|PVC pipe 110|m|260|18.5"),
    };
    QString saved;
    {
        Designing d;
        ASSERT_NE(d.designer, nullptr);
        // The first try, in A, takes nothing.
        EXPECT_FALSE(d.type(1, 1, QStringLiteral("序号")));
        d.click(1, 2);
        d.designer->beforeInsertColumn();
        ASSERT_TRUE(d.type(1, 2, QStringLiteral("序号")));
        ASSERT_TRUE(d.type(2, 2, QStringLiteral("=@列表序号")));
        QPointer<KRTDesignerMainWindowEx> open = d.designer;
        d.designer->saveAndExit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
        d.designer = nullptr;
        EXPECT_TRUE(d.answers.messages.isEmpty()) << d.answers.messages.join(QLatin1Char('|')).toStdString();
        saved = d.window.templateFile();
        EXPECT_TRUE(saved.startsWith(home.file(QString()))) << saved.toStdString();
        // Handed back, the report shows the column at once.
        EXPECT_EQ(previewRows(d.window.report()), expected);
    }

    // The saved template reopened in a new window: the designer shows the heading where it was
    // typed and A still the table's, and the pages, the PDF and both workbooks agree.
    app();
    Answers answers;
    KRTDesignerExample window;
    window.show();
    ASSERT_TRUE(window.openTemplate(saved));
    KRTDesignerMainWindowEx *designer = window.design();
    ASSERT_NE(designer, nullptr);
    KRTDesignMatrix body = designer->metaData().detailBand().designMatrix();
    EXPECT_EQ(body.cells(2, 1).valueExpr(), QStringLiteral("'序号'"));
    EXPECT_EQ(body.cells(1, 1).valueExpr(), QString());
    const QAbstractItemModel *model = designer->designWidget()->bodyView()->model();
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(model->index(1, 2).data().toString(), QStringLiteral("序号"));
    designer->exitWithoutSave();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(previewRows(window.report()), expected);
    const QString pdf = home.file(QStringLiteral("serial.pdf"));
    const QString xlsx = home.file(QStringLiteral("serial.xlsx"));
    const QString xls = home.file(QStringLiteral("serial.xls"));
    for (const QString &path : {pdf, xlsx, xls})
        ASSERT_TRUE(window.exportTo(path)) << path.toStdString();
    // The PDF's one page shows a table of the six columns, A hidden, and six rows; each row
    // has its serial number in its first cell.
    EXPECT_EQ(pdfPages(pdf), 1);
    const PdfTable table = pdfTable(pdf, home.file(QStringLiteral("serial.png")));
    ASSERT_EQ(table.columns.size(), 6);
    ASSERT_EQ(table.rows.size(), 6);
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_GT(table.ink(column, row), 0) << "row " << row << " column " << column;
    EXPECT_EQ(workbookRows(xlsx, false), expected);
    EXPECT_EQ(workbookRows(xls, true), expected);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
}

} // namespace krtdesignercolumnedit_test
