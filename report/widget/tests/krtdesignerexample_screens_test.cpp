// For a person: the report example program's window, walked as a user walks it, with a picture of
// the screen at every step in $KTB_SCREENS_DIR: the demo template over the demo data, the designer
// over it, a heading typed in, a serial column typed beside the table's own greyed column A, the
// designer's preview, the edited report handed back, the export to a workbook and a PDF (its page
// rendered too), a new report in the designer, then files that read but whose pages cannot be
// built: the box says why, and the window keeps the report it showed and the files it held. An
// error box where a step expects success fails the step with its text.
#include "krtdesignerexample.h"
#include "ktestsupport.h"
#include "krtdesignermainwindowex.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtwidgettestkit.h"
#include "kvnwidget/kvnbuttonedit.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

namespace krtdesignerexample_screens_test {

using namespace krtwidgettestkit;

QString g_shots;

void shot(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QApplication::processEvents();
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QString path = g_shots + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
    EXPECT_TRUE(screen->grabWindow(0).save(path)) << path.toStdString();
}

// The step expected success: any box it raised is its failure, with the box's text.
void noErrorBox(Answers &answers, const char *step)
{
    EXPECT_TRUE(answers.messages.isEmpty()) << step << ": an error box came instead: "
                                            << answers.messages.join(QStringLiteral(" | ")).toStdString();
    answers.messages.clear();
}

QAction *toolAction(QMainWindow &window, const QString &text)
{
    for (QToolBar *bar : window.findChildren<QToolBar *>())
        for (QAction *action : bar->actions())
            if (action->text() == text)
                return action;
    return nullptr;
}

// A top-level dialog of the designer (its preview), once shown.
QDialog *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// What the line under the pages names, the template and the data: its tip, which holds the
// whole paths (the line itself shortens them to its width).
QString filesLine(QMainWindow &window)
{
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("Template:")))
            return label->toolTip();
    return QString();
}

// Every cell value of a workbook as openpyxl reads it, one a line.
QString workbookCells(const QString &path)
{
    QProcess read;
    read.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import openpyxl, sys\n"
                               "for ws in openpyxl.load_workbook(sys.argv[1]):\n"
                               "    for row in ws.iter_rows():\n"
                               "        for c in row:\n"
                               "            if c.value is not None: print(c.value)\n"),
                path});
    if (!read.waitForFinished(ktest::kEventWaitMs) || read.exitCode() != 0)
        return QString();
    return QString::fromUtf8(read.readAllStandardOutput());
}

TEST(ReportDesignerScreens, DemoTemplateDesignedPreviewedAndExportedForAPerson)
{
    g_shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (g_shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(g_shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(g_shots));
    app();
    const OwnHome home;
    Answers answers;
    {
        KRTDesignerExample window;
        window.move(0, 0);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));

        // The demo template over the demo data: five materials of the data file.
        ASSERT_TRUE(window.openTemplate(QString()));
        noErrorBox(answers, "demo template");
        EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
        shot("01-demo-report");

        // The designer over it.
        QTest::mouseClick(window.findChildren<QToolBar *>().first()->widgetForAction(window.designAction()), Qt::LeftButton);
        noErrorBox(answers, "designer");
        KRTDesignerMainWindowEx *designer = window.designer();
        ASSERT_NE(designer, nullptr);
        designer->setGeometry(60, 60, 1200, 820);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer, ktest::kEventWaitMs));
        ASSERT_NE(designer->designWidget(), nullptr);
        shot("02-designer");

        // The material heading renamed, typed as a user does; plain text is kept as a text.
        KRTDesignTableView *grid = designer->designWidget()->bodyView();
        const QModelIndex cell = grid->model()->index(1, 3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        grid->setFocus();
        grid->edit(cell);
        auto *editor = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
        ASSERT_NE(editor, nullptr);
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), QStringLiteral("Material name"));
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        noErrorBox(answers, "heading typed");
        EXPECT_TRUE(designer->isTemplateModified());
        shot("03-designer-heading");

        // Column A is the table's own: it opens no editor, and its tip says why. The serial
        // column goes into a column inserted before the codes.
        const QModelIndex own = grid->model()->index(1, 1);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(own).center());
        EXPECT_EQ(grid->currentEditor(), nullptr);
        EXPECT_FALSE(own.flags() & Qt::ItemIsEditable);
        const QModelIndex codes = grid->model()->index(1, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(codes).center());
        // Without a window manager the designer is made the active window by hand, as a click
        // on it makes it; the insertion acts on the grid that has the focus.
        QApplication::setActiveWindow(designer);
        grid->setFocus();
        const int columns = grid->model()->columnCount();
        designer->beforeInsertColumn();
        ASSERT_EQ(grid->model()->columnCount(), columns + 1);
        for (const auto &typed : {std::make_pair(1, QStringLiteral("序号")), std::make_pair(2, QStringLiteral("=@列表序号"))}) {
            const QModelIndex at = grid->model()->index(typed.first, 2);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
            grid->setFocus();
            grid->edit(at);
            auto *serial = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
            ASSERT_NE(serial, nullptr);
            serial->lineEdit()->selectAll();
            serial->lineEdit()->insert(typed.second);
            QTest::keyClick(serial->lineEdit(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        noErrorBox(answers, "serial column typed");
        // The picture: the serial cell current, column A greyed, and the tip a hover over A
        // shows, put below the rows so that it covers none.
        const QModelIndex serialCell = grid->model()->index(2, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(serialCell).center());
        EXPECT_EQ(designer->designWidget()->formulaBox()->text(), QStringLiteral("=@列表序号"));
        const QRect below = grid->visualRect(grid->model()->index(2, 1));
        QToolTip::showText(grid->viewport()->mapToGlobal(QPoint(below.left(), below.bottom() + 12)),
                           own.data(Qt::ToolTipRole).toString(), grid->viewport());
        shot("03b-designer-serial-column");
        QToolTip::hideText();

        // The designer's own preview.
        designer->doPreview();
        noErrorBox(answers, "designer preview");
        QDialog *preview = shownDialog();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview, ktest::kEventWaitMs));
        // Without a window manager a maximised window keeps its size: the picture gets it large.
        preview->setGeometry(40, 40, 1200, 820);
        shot("04-designer-preview");
        preview->close();

        // Save and exit: the template file is written and the report shows the heading.
        QPointer<KRTDesignerMainWindowEx> open = designer;
        designer->saveAndExit();
        noErrorBox(answers, "save and exit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(open.isNull());
        const QString saved = window.templateFile();
        EXPECT_TRUE(saved.startsWith(home.path())) << saved.toStdString();
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.toStdString();
        EXPECT_TRUE(file.readAll().contains("Material name"));
        window.activateWindow();
        shot("05-report-with-heading");

        // Export through the tool bar: the workbook holds the new heading and the data file's rows
        // (openpyxl reads them), the PDF its one page.
        const QString book = home.file(QStringLiteral("materials.xlsx"));
        const QString pdf = home.file(QStringLiteral("materials.pdf"));
        answers.paths << book << pdf;
        window.exportAction()->trigger();
        noErrorBox(answers, "export to xlsx");
        window.exportAction()->trigger();
        noErrorBox(answers, "export to PDF");
        const QStringList cells = workbookCells(book).split(QLatin1Char('\n'));
        // Every column of the sample, its codes too, and each of its five rows.
        for (const char *expected : {"序号", "1", "5", "Code", "Material name", "Unit", "Qty", "Price", "C30", "Concrete C30",
                                     "Rebar HRB400", "Brick MU10", "Mortar M7.5", "PVC pipe 110"})
            EXPECT_TRUE(cells.contains(QString::fromUtf8(expected))) << expected << "\n" << cells.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(cells.contains(QStringLiteral("Material")));
        EXPECT_EQ(pdfPages(pdf), 1);
        shot("06-exported");
        // The PDF's page as a reader renders it.
        EXPECT_TRUE(pdfFirstPagePng(pdf, g_shots + QStringLiteral("/06b-exported-pdf-page")));

        // A new report: the designer opens on an empty template over the same data.
        toolAction(window, QStringLiteral("New report"))->trigger();
        noErrorBox(answers, "new report");
        ASSERT_NE(window.designer(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.designer(), ktest::kEventWaitMs));
        EXPECT_TRUE(window.report()->isNewReport());
        EXPECT_TRUE(window.templateFile().endsWith(QStringLiteral("/report.xml")));
        shot("07-new-report-designer");
        window.designer()->exitWithoutSave();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.designer(), nullptr);

        // A template that is not there: the program's message box says so, in Chinese.
        EXPECT_FALSE(window.openTemplate(home.file(QStringLiteral("absent.xml"))));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("absent.xml"))) << answers.messages[0].toStdString();
        EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("不存在"))) << answers.messages[0].toStdString();
        answers.messages.clear();

        // Files that read but whose pages cannot be built (the sample's template over data without
        // its Materials, then a template over a source the data lacks): the box names the missing
        // source, and the window keeps the report and the files it held.
        ASSERT_TRUE(window.openTemplate(QString()));
        noErrorBox(answers, "demo template again");
        const QString held = filesLine(window);
        QFile demoData(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.Json"));
        ASSERT_TRUE(demoData.open(QIODevice::ReadOnly));
        const QString otherData = home.file(QStringLiteral("other.json"));
        QFile data(otherData);
        ASSERT_TRUE(data.open(QIODevice::WriteOnly) && data.write(demoData.readAll().replace("Materials", "Things")) > 0);
        data.close();
        EXPECT_FALSE(window.openData(otherData));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("数据源[Materials]不存在"))) << answers.messages[0].toStdString();
        answers.messages.clear();
        EXPECT_EQ(filesLine(window), held);
        EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
        shot("08-data-without-the-source");

        QFile sample(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.xml"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        const QString otherTemplate = home.file(QStringLiteral("other.xml"));
        QFile other(otherTemplate);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly) && other.write(sample.readAll().replace("Materials", "Things")) > 0);
        other.close();
        EXPECT_FALSE(window.openTemplate(otherTemplate));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages[0].contains(QStringLiteral("数据源[Things]不存在"))) << answers.messages[0].toStdString();
        answers.messages.clear();
        EXPECT_EQ(filesLine(window), held);
        EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
        shot("09-template-over-another-source");
    }
}

} // namespace krtdesignerexample_screens_test
