// The designer window as a user meets it: its actions, menus and tool bars, new templates in the
// MDI area, the clipboard actions, preview, and the question when it closes over a report
// widget's template. Modal runs go to an answerer that records them.
#include "krtdesignerdocks.h"
#include "ktestsupport.h"
#include "krtdesignermainwindowex.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtfindandreplacedialog.h"
#include "krtengineloader.h"
#include "krtexprdesignwindow.h"
#include "krtjsondata.h"
#include "krtpopupcolorbutton.h"
#include "krtpropertiepanel.h"
#include "krtwidgettestapp.h"
#include "krtwrappers.h"
#include "kvntableview/korvantreemodel.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWidgetAction>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "krtdesignerdialog.h"
#include "krtreportwidget.h"

namespace krtdesignermainwindowex_test {

// Hands out the QApplication that krtwidgettestapp sets up under this name. Qt needs one before a
// widget is created, so SetUp calls this first and the tests can then build windows straight away.
QApplication &app() { return krtwidgettestapp::app("krtwindow_tests"); }

// The texts of a menu or tool bar, "|" for a separator, a tool bar's boxes and buttons by class;
// hidden entries left out.
QString entries(const QList<QAction *> &actions, QToolBar *bar = nullptr)
{
    // Separators are kept even when the actions around them are hidden, so two in a row show up as
    // ",|,|,". Callers compare the joined string as a whole, which pins the order as well as the
    // set of entries.
    QStringList texts;
    for (QAction *a : actions) {
        if (!a->isVisible())
            continue;
        // The separator check comes first, then the widget check, which needs the bar: without
        // one, a QWidgetAction falls through and is listed by its text like a plain action. With
        // the bar, the widget that stands in for the action gives its class name, such as
        // "KFontList".
        if (a->isSeparator())
            texts << QStringLiteral("|");
        else if (bar && qobject_cast<QWidgetAction *>(a))
            texts << QString::fromLatin1(bar->widgetForAction(a)->metaObject()->className());
        else
            texts << a->text();
    }
    return texts.join(QLatin1Char(','));
}

// Looks through the window's whole child tree and returns the first action whose text matches
// exactly, "&" marks included: "&Bold" finds the action, "Bold" does not. The result is null when
// no text matches, so a renamed entry has to be renamed in these tests too.
QAction *actionNamed(QWidget *window, const QString &text)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Premultiplied on both sides: a pixmap keeps its pixels so.
QImage argb(const QImage &image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

// Every page's cell texts of a report widget, in order.
QStringList pageTexts(KRTReportWidget &widget)
{
    // Walks pages, then the grids of a page, then rows, then columns, so the texts come out in
    // reading order within a grid. Blank cells are left out, and a widget that has no pages yet
    // gives an empty list instead of a failure.
    QStringList texts;
    KRTPageContainer pages = widget.pageContainer();
    if (pages.isNull())
        return texts;
    for (int p = 0; p < pages.pageCount(); ++p) {
        KRTPage page = pages.pages(p);
        for (int g = 0; g < page.gridCount(); ++g) {
            KRTPrevMatrix grid = page.grids(g);
            for (int r = 0; r < grid.rowCount(); ++r)
                for (int c = 0; c < grid.colCount(); ++c) {
                    // The cell accessor takes the column first and the row second, the reverse of
                    // a Qt model index. What is read is the evaluated value, so a cell whose
                    // expression is 'Orders' gives the text Orders without quotes.
                    const QString text = QVariant(grid.cells(c, r).value()).toString();
                    if (!text.isEmpty())
                        texts << text;
                }
        }
    }
    return texts;
}

// A template of three body rows and columns with a title cell, and the report widget that shows it.
struct HostWidget {
    // The widget member is built before this body runs, so the QApplication has to exist before a
    // HostWidget is made. The fixture's SetUp has seen to that by the time a test body starts.
    HostWidget()
    {
        app();
        KRTMetaData report = krtEngine().createMetaData(ritGrid);
        KRTDesignMatrix body = report.detailBand().designMatrix();
        // The counts include row and column 0, which lie outside the body: a count of 4 leaves the
        // indexes 1, 2 and 3 for the three body rows and columns. That is why the loop below
        // starts at 1 and why the first body cell is cells(1, 1).
        body.setRowCount(4);
        body.setColCount(4);
        for (int i = 1; i < 4; ++i) {
            body.setColWidths(i, 90);
            body.setRowHeights(i, 24);
        }
        // The inner single quotes make this a text constant for the expression engine. Without
        // them the word would be read as a name to look up.
        body.cells(1, 1).setValueExpr(QStringLiteral("'Orders'"));
        widget.setMetaData(report);
        widget.setDataStore(krtEngine().createDataStore());
        // The pages are built here, so a test can later tell by pageTexts whether the widget was
        // rendered again with an edited template.
        widget.previewReport();
        // Taken last, after the widget has received and previewed the template, so that it
        // describes the state from which the designer starts. Tests compare it with the widget's
        // template to prove that nothing was handed back.
        xml = report.xML();
    }
    KRTReportWidget widget;
    QString xml; // the template as handed to the designer
};


// Gives a test its own folder for files and settings, and a scripted user for modal windows. A
// test sets reply, chosenFile or dialogs before the step that opens a window, then reads asked to
// see which message boxes came up. The helpers build templates, open designers and drive cells by
// mouse and keyboard.
class KrtDesignerWindowUi : public ::testing::Test {
protected:
    // The order counts: the folders and user-dirs.dirs must exist before the environment points at
    // them, and all of it must be in place before a designer window is created. A fatal failure
    // here makes the test body be skipped.
    void SetUp() override
    {
        app();
        ASSERT_TRUE(folder.isValid());
        // The recent-file list and new templates go to the user's folders: the test's own here.
        QDir(folder.path()).mkpath(QStringLiteral("config"));
        QDir(folder.path()).mkpath(QStringLiteral("documents"));
        QFile dirs(folder.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        // On Linux, QStandardPaths finds the documents folder through this entry in user-dirs.dirs
        // inside the configuration folder. The quotes around the path belong to that file's
        // format.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + folder.filePath(QStringLiteral("documents")).toUtf8() + "\"\n");
        // Closing flushes the text to disk; a reader that came before this could find the file
        // empty.
        dirs.close();
        // Kept before the variable is overwritten, because TearDown puts this value back for the
        // tests that follow in the same process.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
        // QSettings works out its base paths once per process and then keeps them, so the variable
        // alone would have no effect after an earlier use. Setting the path here reaches the
        // QSettings objects created from now on.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath(QStringLiteral("config")));
        // Stands in for the user at a modal window. Message boxes are recorded and answered with
        // reply, file dialogs with chosenFile, and other windows go to dialogs or are rejected
        // when that is empty. The members are read when the window opens, so a test can change the
        // answer between two steps. The casts to int give the branches one return type, as the
        // lambda needs.
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                // Title and text are joined with a colon, for example "Confirm:Exit with saving
                // changes?". An entry that ends in a colon therefore had no text.
                asked << box->windowTitle() + QLatin1Char(':') + box->text();
                return reply;
            }
            // An empty chosenFile plays the user who cancels the dialog. Otherwise the name is
            // selected in the dialog first, because the code that opened it reads the choice from
            // there after it is accepted.
            if (auto *files = qobject_cast<QFileDialog *>(window)) {
                if (chosenFile.isEmpty())
                    return int(QDialog::Rejected);
                files->selectFile(chosenFile);
                return int(QDialog::Accepted);
            }
            return dialogs ? dialogs(window) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        // The answerer captures this fixture object, which is destroyed after the test. It has to
        // go first, or a modal window in a later test would call into a dead object.
        kmodal::setModalAnswerer({});
        // The hook is static and would outlast the test that set it, so it is cleared here for
        // tests that never touch it as well.
        KRTDesignerBaseWindow::setPrinterListHook({});
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    // Waits until the window is exposed, because the helpers click at pixel positions taken from
    // visualRect and need a window that has been laid out. The check is an EXPECT: a timeout is
    // reported, but the caller carries on.
    static void show(KRTDesignerMainWindowEx &window)
    {
        window.resize(1280, 860);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    }

    // A template file of three body rows and columns with a title cell, written by the engine.
    QString templateFile(const QString &name = QStringLiteral("orders.krt"))
    {
        // Calling this again with the same name writes the untouched template over the file. Tests
        // that loop over cases rely on it to start from a clean template after an earlier case
        // saved its edit.
        KRTMetaData report = ordersTemplate();
        const QString path = folder.filePath(name);
        report.saveToFile(path);
        return path;
    }

    // Builds the same template as HostWidget, but returns it without a widget, so that it can be
    // saved or altered first. Index 0 is skipped here too: the counts of 4 give body rows and
    // columns 1 to 3.
    static KRTMetaData ordersTemplate()
    {
        KRTMetaData report = krtEngine().createMetaData(ritGrid);
        KRTDesignMatrix body = report.detailBand().designMatrix();
        body.setRowCount(4);
        body.setColCount(4);
        for (int i = 1; i < 4; ++i) {
            body.setColWidths(i, 90);
            body.setRowHeights(i, 24);
        }
        body.cells(1, 1).setValueExpr(QStringLiteral("'Orders'"));
        return report;
    }

    // A designer that opened a template file, shown.
    std::unique_ptr<KRTDesignerMainWindowEx> openedDesigner(const QString &path)
    {
        auto window = std::make_unique<KRTDesignerMainWindowEx>();
        // Opens the file before the window is shown, so the first layout already holds the
        // template. The caller owns the window and ends it by dropping the pointer or leaving the
        // scope.
        window->doFileOpen(path);
        show(*window);
        return window;
    }

    // A designer over the host's template, shown.
    std::unique_ptr<KRTDesignerMainWindowEx> designerOver(HostWidget &host)
    {
        // The window gets a pointer to the host's widget and hands edits back through it, so the
        // host must outlive the window. Tests declare the host first, which makes it the last of
        // the two to be destroyed. The path names a file in the temporary folder that this helper
        // does not create.
        auto window = std::make_unique<KRTDesignerMainWindowEx>();
        QString file = folder.filePath(QStringLiteral("handed.krt"));
        window->passMetaData(&host.widget, file);
        show(*window);
        return window;
    }

    // Answers the report-name dialog with a new name, as typed and confirmed.
    static int renameTo(QWidget *dialog, const QString &name)
    {
        // Rejects any other kind of dialog, so an unexpected window makes the rename fail visibly
        // instead of being accepted unseen.
        auto *named = qobject_cast<KRTSetReportNameDialog *>(dialog);
        if (!named)
            return int(QDialog::Rejected);
        named->nameEdit()->setText(name);
        named->yesClicked();
        // Returns the result the dialog itself arrived at instead of a fixed Accepted, so a name
        // the dialog turns down is not reported as confirmed.
        return named->result();
    }

    // Takes the row first, as Qt models do, while the template's cells take the column first:
    // clickCell(surface, 2, 3) hits the cell that the template calls cells(3, 2). The click goes
    // to the viewport, since visualRect is in viewport coordinates and that is the widget which
    // receives the mouse events of an item view.
    static QModelIndex clickCell(KRTDesignWidget *surface, int row, int column)
    {
        KRTDesignTableView *grid = surface->bodyView();
        const QModelIndex cell = grid->model()->index(row, column);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        return cell;
    }

    // Types text into a body cell as a user does: click, edit, keys, Return. Plain text is
    // stored as a quoted text.
    static void typeInCell(KRTDesignWidget *surface, int row, int column, const QString &text)
    {
        // An ASSERT in this helper leaves the helper and not the test. If no editor opens, the
        // failure is recorded and the test goes on with the cell unchanged, so its later checks
        // may fail as a consequence.
        KRTDesignTableView *grid = surface->bodyView();
        const QModelIndex cell = clickCell(surface, row, column);
        grid->setFocus();
        grid->edit(cell);
        // The cell's editor is a button edit that wraps a line edit. The keys have to go to the
        // inner line edit.
        auto *editor = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
        ASSERT_NE(editor, nullptr);
        // Selects the old content so that the typed text replaces it. In cell (1, 1) of the orders
        // template the keys would otherwise be added to what is already there.
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), text);
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        // An item view gets rid of a closed editor with deleteLater, and processEvents does not
        // carry out such deletions when no event loop is running. Sending them here makes sure the
        // old editor is gone before another one is opened or looked up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Removed with all its contents when the fixture is destroyed, so files, settings and
    // templates do not pass from one test to the next.
    QTemporaryDir folder;
    QByteArray oldConfig;
    // One "title:text" entry for each message box, in the order they appeared. Tests that loop
    // over cases clear it at the start of a case.
    QStringList asked;
    // The answer given to every message box until it is changed, so two boxes in one step get the
    // same one. It is an int because that is what the answerer returns.
    int reply = QMessageBox::Ok;
    QString chosenFile;
    // Answers modal windows that are neither message boxes nor file dialogs, such as the
    // report-name dialog. While it is empty those windows are rejected. Tests reset it right after
    // use so that it cannot answer a later dialog.
    std::function<int(QWidget *)> dialogs;
};

TEST_F(KrtDesignerWindowUi, EveryActionCarriesItsTextIconShortcutAndState)
{
    // No template is opened, so the table describes the actions as they stand straight after
    // construction.
    KRTDesignerMainWindowEx window;
    using K = QKeySequence;
    // One row for each action. The text is the key for the lookup, K() means no shortcut, and
    // checked holds two facts: -1 for an action that cannot be checked, 0 for checkable and off, 1
    // for checkable and on.
    const struct {
        const char *text;
        const char *icon; // without the ":/resDesigner/" prefix
        QKeySequence key;
        int checked; // -1 not checkable
    } catalogue[] = {
        {"&Open...", "smallOpen.png", K(K::Open), -1},
        {"&Save", "smallSave.png", K(K::Save), -1},
        {"&Save as", "smallSaveAsFile.png", K(K::SaveAs), -1},
        {"&Report name", "smallThemes.png", K(), -1},
        {"Save and exit", "smallExit.png", K(), -1},
        {"Exit without saving", "smallExitWithoutSave.png", K(), -1},
        {"&Cut", "smallcut.png", K(K::Cut), -1},
        {"&Copy", "smallcopy.png", K(K::Copy), -1},
        {"&Paste", "smallpaste.png", K(K::Paste), -1},
        {"&Delete", "del.png", K(K::Delete), -1},
        {"&Find", "smallfind.png", K(K::Find), -1},
        {"&Replace", "smallreplace.png", K(K::Replace), -1},
        {"&Undo", "smallUndo.png", K(K::Undo), -1},
        {"&Redo", "smallRedo.png", K(K::Redo), -1},
        {"Page Set&Up", "smallpagesetup.png", K(QStringLiteral("Alt+U")), -1},
        {"Report &Option", "smallreportoption.ico", K(QStringLiteral("Alt+O")), -1},
        {"Propertie Panel", "smallpropertiepanel.ico", K(QStringLiteral("Alt+T")), 1},
        {"Edit Parameters", "edit_parameters.png", K(), -1},
        {"Page Des&Ign", "smallpagedesign.png", K(QStringLiteral("Alt+I")), 0},
        {"Sets the Cell &Background", "smallColorButton.png", K(QStringLiteral("Alt+B")), -1},
        {"Sets the &Background", "smallPageColor.png", K(), -1},
        {"&Observer DataSource", "smallObserveDataSource.png", K(), -1},
        {"&Refer To KTB", "smallReferToKTB32.png", K(), -1},
        {"&Preview", "smallPreview.png", K(), -1},
        {"&Bold", "smalltextbold.png", K(QStringLiteral("Ctrl+B")), 0},
        {"&Italic", "smalltextitalic.png", K(QStringLiteral("Ctrl+I")), 0},
        {"&Underline", "smalltextunder.png", K(QStringLiteral("Ctrl+U")), 0},
        {"&Strikethrough", "smallstrikethrough.png", K(), 0},
        {"No frame line", "border.png", K(), -1},
        {"The left frame line", "border_left.png", K(), -1},
        {"The right frame line", "border_right.png", K(), -1},
        {"The upper frame line", "border_top.png", K(), -1},
        {"The lower frame line", "border_bottom.png", K(), -1},
        {"A out frame line", "border_out.png", K(), -1},
        {"A thick line", "border_bold.png", K(), -1},
        {"Border line", "border_all.png", K(), -1},
        {"The left diagonal line", "border_diagonal1.png", K(), -1},
        {"The right diagonal line", "border_diagonal2.png", K(), -1},
        {"The cell Line wrap", "cellLinewrap.png", K(), 1},
        {"The cell auto stretch", "cellautostretch.png", K(), 0},
        {"Horizontal Align Left", "smallalignleft.png", K(QStringLiteral("Ctrl+L")), 0},
        {"Horizontal Align Center", "smallcenter.png", K(QStringLiteral("Ctrl+E")), 0},
        {"Horizontal Align Right", "smallalignright.png", K(QStringLiteral("Ctrl+R")), 0},
        {"Horizontal Align Justify", "smalljustify.png", K(QStringLiteral("Ctrl+J")), 0},
        {"Vertical Align Top", "smallaligntop.png", K(QStringLiteral("Ctrl+T")), 0},
        {"Vertical Align Center", "smallvcenter.png", K(QStringLiteral("Ctrl+N")), 0},
        // Ctrl+B belongs to bold alone.
        {"Vertical Align Bottom", "smallalignbottom.png", K(), 0},
        {"Vertical Align Justify", "smallvjustify.png", K(QStringLiteral("Ctrl+K")), 0},
        {"Before the insert row", "table_preinsert_row.png", K(), -1},
        {"After the insert row", "table_afterinsert_row.png", K(), -1},
        {"Before the insert column", "table_preinsert_column.png", K(), -1},
        {"After the insert column", "table_afterinsert_column.png", K(), -1},
        {"Delete row", "delete_row.png", K(), -1},
        {"Delete column", "delete_column.png", K(), -1},
        {"The currently selected column left", "table_column_left.png", K(), -1},
        {"The currently selected column right", "table_column_right.png", K(), -1},
        {"The currently selected column up", "table_row_up.png", K(), -1},
        {"The currently selected column down", "table_row_down.png", K(), -1},
        {"The currently selected unite", "cellunite.png", K(), -1},
        {"The currently selected ununite", "cellununite.png", K(), -1},
    };
    for (const auto &c : catalogue) {
        SCOPED_TRACE(c.text);
        QAction *action = actionNamed(&window, QString::fromUtf8(c.text));
        ASSERT_NE(action, nullptr);
        const QImage picture(QStringLiteral(":/resDesigner/") + QLatin1String(c.icon));
        // Without this a misspelt resource name could pass: a null picture has an empty size, the
        // icon's pixmap for that size is null too, and two null images compare as equal.
        ASSERT_FALSE(picture.isNull());
        // The pixmap is requested at the picture's own size, because a scaled one would differ in
        // its pixels. Both sides are brought to one format first, since QImage also compares by
        // format.
        EXPECT_EQ(argb(action->icon().pixmap(picture.size()).toImage()), argb(picture));
        EXPECT_EQ(action->shortcut(), c.key) << action->shortcut().toString().toStdString();
        // Example: "&Bold" has 0, so it must be checkable and off; "The cell Line wrap" has 1, so
        // checkable and on; "&Open..." has -1, so not checkable, and the state check is skipped.
        EXPECT_EQ(action->isCheckable(), c.checked >= 0);
        if (c.checked >= 0)
            EXPECT_EQ(action->isChecked(), c.checked == 1);
    }
    // This action stands apart from the table because it opens a menu, with one entry for rows and
    // one for columns, and has a tool tip of its own.
    QAction *fixed = actionNamed(&window, QStringLiteral("&FixedRanks"));
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(fixed->menu(), nullptr);
    EXPECT_EQ(fixed->toolTip(), QStringLiteral("fix row or column"));
    EXPECT_EQ(fixed->menu()->actions().size(), 2);

    // Hosts reach the slots by name and index: the signal first, then the slots in their order.
    const QMetaObject *meta = window.metaObject();
    // Indexes are relative to the window class itself. fixedRow takes two of them, 12 with its
    // argument and 13 without. A slot added, removed or moved in the class declaration shifts
    // those after it and breaks hosts that call by number.
    const struct {
        const char *signature;
        int index;
    } methods[] = {{"refreshPreView()", 0}, {"saveToFile(QString&)", 1}, {"fixedRow(int)", 12}, {"fixedRow()", 13},
                   {"fixedColumn()", 15}, {"findDlg()", 39}, {"cellautostretch()", 70}};
    // methodOffset is the number of inherited methods, so subtracting it leaves the position
    // within this class. An unknown signature gives -1 from indexOfMethod, which ends up below
    // zero and fails.
    for (const auto &m : methods)
        EXPECT_EQ(meta->indexOfMethod(m.signature) - meta->methodOffset(), m.index) << m.signature;
    // With 71 methods the last index is 70, that of cellautostretch in the table above. A method
    // appended behind it would leave those indexes alone and be noticed here.
    EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 71);

    // The font size box starts at the application font's size when it is a standard one.
    auto *sizes = window.findChild<QComboBox *>(QStringLiteral("m_comboSize"));
    ASSERT_NE(sizes, nullptr);
    const QString appSize = QString::number(QApplication::font().pointSize());
    // If the application font's size is not in the list, findText gives -1, and the box is then
    // expected to have no current entry either.
    EXPECT_EQ(sizes->currentIndex(), sizes->findText(appSize));
}

TEST_F(KrtDesignerWindowUi, MenusAndToolBarsListTheirEntriesInThreeRows)
{
    KRTDesignerMainWindowEx window;
    QStringList menus;
    for (QAction *m : window.menuBar()->actions())
        menus << m->text();
    EXPECT_EQ(menus.join(','), "&File,&Edit,&Seting,&view");
    const QList<QAction *> bar = window.menuBar()->actions();
    // Stops the test before the indexing below if a menu is missing.
    ASSERT_EQ(bar.size(), 4);
    EXPECT_EQ(entries(bar[1]->menu()->actions()), "&Cut,&Copy,&Paste,&Delete,|,&Find,&Replace,|,&Undo,&Redo");
    EXPECT_EQ(entries(bar[2]->menu()->actions()),
              "Page Set&Up,Report &Option,Edit Parameters,Sets the Cell &Background,Sets the &Background");
    EXPECT_EQ(entries(bar[3]->menu()->actions()),
              "Propertie Panel,Page Des&Ign,&Observer DataSource,&Refer To KTB,&Preview");

    // Two bars share the title "&DesignPage", so the bars are matched by position and not by
    // title. breakBefore marks a bar that starts a new row: it is set for "&Font" and
    // "&Paragraph", which together with the first row makes three.
    const struct {
        const char *title;
        bool breakBefore;
        const char *entries;
    } bars[] = {
        {"&Clipboard", false, "&Cut,&Copy,&Paste,&Delete,|,&Undo,&Redo"},
        {"&DesignPage", false,
         "Page Set&Up,Report &Option,Edit Parameters,Sets the Cell &Background,Sets the &Background,Propertie Panel,"
         "Page Des&Ign,&Observer DataSource,&Refer To KTB,&Preview"},
        {"&Font", true, "KFontList,QComboBox,|,&Bold,&Italic,&Strikethrough,&Underline,|,KRTPopupColorButton,"
                        "KRTPopupColorButton"},
        {"&DesignPage", false,
         "KVNLineWidthComboBox,|,No frame line,The left frame line,The right frame line,The upper frame line,"
         "The lower frame line,A out frame line,A thick line,Border line,The left diagonal line,"
         "The right diagonal line,|,The cell Line wrap,The cell auto stretch"},
        {"&Paragraph", true,
         "Horizontal Align Left,Horizontal Align Center,Horizontal Align Right,Horizontal Align Justify,|,"
         "Vertical Align Top,Vertical Align Center,Vertical Align Bottom,Vertical Align Justify"},
        {"&RowAndColumn", false,
         "Before the insert row,After the insert row,Before the insert column,After the insert column,Delete row,"
         "Delete column,|,The currently selected column left,The currently selected column right,"
         "The currently selected column up,The currently selected column down,|,The currently selected unite,"
         "The currently selected ununite,|,&FixedRanks"},
    };
    // Direct children only, so a tool bar inside some nested widget is not counted. Qt returns
    // children in the order they were added, which is the order the table relies on.
    const QList<QToolBar *> toolBars = window.findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    // Must be fatal, because the loop indexes the table by the number of bars found and would read
    // past its end if there were more.
    ASSERT_EQ(toolBars.size(), int(std::size(bars)));
    for (int i = 0; i < toolBars.size(); ++i) {
        SCOPED_TRACE(bars[i].title);
        QToolBar *toolBar = toolBars[i];
        EXPECT_EQ(toolBar->windowTitle(), QString::fromLatin1(bars[i].title));
        EXPECT_EQ(window.toolBarArea(toolBar), Qt::TopToolBarArea);
        EXPECT_EQ(window.toolBarBreak(toolBar), bars[i].breakBefore);
        // The bar is passed along so that boxes and colour buttons appear by class name. An action
        // with a menu, such as "&FixedRanks", is not a widget action and still appears by its
        // text.
        EXPECT_EQ(entries(toolBar->actions(), toolBar), QString::fromLatin1(bars[i].entries));
        EXPECT_TRUE(toolBar->styleSheet().contains(QStringLiteral("background:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #E7E7E7")));
    }
    EXPECT_EQ(toolBars[1]->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // The property dock on the right and an empty MDI area in the middle.
    ASSERT_NE(window.propertyDock(), nullptr);
    EXPECT_EQ(window.propertyDock()->windowTitle(), QStringLiteral("Properties Panel"));
    EXPECT_EQ(window.dockWidgetArea(window.propertyDock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(window.propertyDock()->widget(), window.propertyPanel());
    EXPECT_EQ(window.centralWidget(), window.mdiArea());
    // Constructing the window opens no template. The MDI area and the title stay empty until a
    // file is opened or created or a template is passed in.
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(window.windowTitle().isEmpty());
}

TEST_F(KrtDesignerWindowUi, HidingTheUnnecessaryActionsLeavesSaveAndTheWaysOut)
{
    auto window = openedDesigner(templateFile());
    window->hideUnnecessaryAction();
    const QList<QAction *> bar = window->menuBar()->actions();
    // The two separators side by side are expected: the entries between them are hidden, while the
    // separators themselves stay visible.
    EXPECT_EQ(entries(bar[0]->menu()->actions()), "&Save,|,|,Save and exit,Exit without saving");
    EXPECT_FALSE(entries(bar[3]->menu()->actions()).contains(QStringLiteral("Refer To KTB")));
    const QList<QToolBar *> toolBars = window->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    // The second tool bar is the first "&DesignPage" one, which normally lists this action. The
    // bar is not passed here, which makes no difference because the check looks for an action's
    // text.
    EXPECT_FALSE(entries(toolBars[1]->actions()).contains(QStringLiteral("Refer To KTB")));
}

TEST_F(KrtDesignerWindowUi, CtrlBReachesBoldAndNotTheBottomAlignment)
{
    KRTDesignerMainWindowEx window;
    window.resize(1000, 700);
    window.show();
    // Qt delivers shortcuts only to the active window, so being shown is not enough. The window is
    // activated and the wait below confirms it before a key is sent.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, ktest::kEventWaitMs));
    // When two enabled actions share a shortcut, Qt reports it as ambiguous and triggers neither.
    // One trigger of bold therefore shows that the key belongs to it alone, and the second spy
    // shows that the alignment stays out.
    QSignalSpy bold(actionNamed(&window, QStringLiteral("&Bold")), &QAction::triggered);
    QSignalSpy bottom(actionNamed(&window, QStringLiteral("Vertical Align Bottom")), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(bold.count(), 1);
    EXPECT_EQ(bottom.count(), 0);
}

TEST_F(KrtDesignerWindowUi, SecondNewTemplateAddsASubWindowAndOnlyItReacts)
{
    KRTDesignerMainWindowEx window;
    window.resize(1200, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    window.fileNew();
    KRTDesignWidget *older = window.designWidget();
    ASSERT_NE(older, nullptr);
    // Fetched before the second fileNew, because metaData() follows the current sub window and
    // afterwards returns the newer template.
    KRTMetaData olderTemplate = window.metaData();
    window.fileNew();
    KRTDesignWidget *newer = window.designWidget();
    ASSERT_NE(newer, older);
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 2);
    // The window's undo and redo act on the group's active stack, so it has to change to the new
    // surface. The older stack stays in the group, which is why two are counted below.
    EXPECT_EQ(window.undoGroup()->activeStack(), newer->undoStack());
    EXPECT_EQ(window.undoGroup()->stacks().size(), 2);

    // A cell typed in each; then Delete and a frame line reach only the newer surface.
    typeInCell(older, 1, 1, QStringLiteral("old"));
    // The newer surface is typed in last, so it is the current one when the actions below are
    // triggered.
    typeInCell(newer, 1, 1, QStringLiteral("new"));
    // The cell objects are handles on the live template and not copies of its content: newerCell,
    // taken here, is read again after the delete and shows the new value.
    KRTDesignCell olderCell = olderTemplate.detailBand().designMatrix().cells(1, 1);
    KRTDesignCell newerCell = window.metaData().detailBand().designMatrix().cells(1, 1);
    ASSERT_EQ(olderCell.valueExpr(), QStringLiteral("'old'"));
    ASSERT_EQ(newerCell.valueExpr(), QStringLiteral("'new'"));
    // Counted after the typing, so that the comparison at the end covers just the two actions in
    // between.
    const int olderSteps = older->undoStack()->count();
    actionNamed(&window, QStringLiteral("The left frame line"))->trigger();
    actionNamed(&window, QStringLiteral("&Delete"))->trigger();
    // A cleared cell holds a blank text.
    EXPECT_EQ(newerCell.valueExpr(), QStringLiteral("' '"));
    EXPECT_EQ(olderCell.valueExpr(), QStringLiteral("'old'"));
    EXPECT_EQ(older->undoStack()->count(), olderSteps);
    // The typing alone accounts for one step, so more than one proves that the actions were
    // recorded on the newer surface's stack.
    EXPECT_GT(newer->undoStack()->count(), 1);
}

TEST_F(KrtDesignerWindowUi, DeleteClearsTheCellsAndThePanelEditorSelection)
{
    auto window = openedDesigner(templateFile());
    KRTDesignWidget *surface = window->designWidget();
    ASSERT_NE(surface, nullptr);
    typeInCell(surface, 2, 2, QStringLiteral("gone"));
    KRTDesignCell cell = window->metaData().detailBand().designMatrix().cells(2, 2);
    ASSERT_EQ(cell.valueExpr(), QStringLiteral("'gone'"));

    // A property editor open with its text selected.
    KRTPropertieTableView *view = window->propertyPanel()->view();
    ASSERT_NE(view, nullptr);
    QLineEdit *editor = nullptr;
    // Looks for the first row whose value column can be edited and stops once an editor has
    // yielded a line edit. Rows without an editable value, such as group captions, are passed
    // over, so the test does not depend on which property comes first.
    for (int row = 0; row < view->model()->rowCount() && !editor; ++row) {
        const QModelIndex value = view->model()->index(row, 1);
        if (!(view->model()->flags(value) & Qt::ItemIsEditable))
            continue;
        view->setCurrentIndex(value);
        view->edit(value);
        // An editor the view does not report through indexWidget is looked for as the focus
        // widget, since opening an editor gives it the focus. It may be a line edit itself or
        // contain one, so both are tried.
        QWidget *open = view->indexWidget(value) ? view->indexWidget(value) : QApplication::focusWidget();
        editor = open ? (qobject_cast<QLineEdit *>(open) ? qobject_cast<QLineEdit *>(open) : open->findChild<QLineEdit *>())
                      : nullptr;
    }
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("selected"));
    editor->selectAll();

    // One trigger has to do both: clear the cell that is still selected on the surface, and remove
    // the selected text in the open panel editor.
    actionNamed(window.get(), QStringLiteral("&Delete"))->trigger();
    EXPECT_EQ(cell.valueExpr(), QStringLiteral("' '"));
    EXPECT_EQ(editor->text(), QString());
}

// Adds helpers that find and edit a row of the property panel by its caption, so a test can follow
// a click on the surface through to the panel and back into the template.
class DesignerPanelFollowsClicks : public KrtDesignerWindowUi {
protected:
    // The property panel's row of that caption, in the given column.
    static QModelIndex panelIndex(KRTPropertiePanelDock *panel, const QString &caption, int column)
    {
        // Searches the source model, which has two levels: top rows and their children. The first
        // match wins, and the wanted column is taken from the matching row. An unknown caption
        // gives an invalid index, so callers check for that or read an empty text from it.
        QAbstractItemModel *model = panel->propertyModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex top = model->index(r, 0);
            if (top.data().toString() == caption)
                return model->index(r, column);
            for (int c = 0; c < model->rowCount(top); ++c)
                if (model->index(c, 0, top).data().toString() == caption)
                    return model->index(c, column, top);
        }
        return QModelIndex();
    }
    // Types the text into the panel's editor of that row's value (or expression), as a user does.
    static void editInPanel(KRTPropertiePanelDock *panel, const QString &caption, const QString &text, int column = 1)
    {
        // Panel editors share one object name. An editor closed earlier but not yet deleted would
        // be found by the findChild below, so pending deletions are carried out first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex source = panelIndex(panel, caption, column);
        ASSERT_TRUE(source.isValid()) << caption.toStdString();
        // The view shows a tree model laid over the property model. An index from the source model
        // is of no use to the view until it is mapped.
        const QModelIndex shown = panel->treeModel()->mapFromSource(source);
        panel->view()->scrollTo(shown);
        panel->view()->setCurrentIndex(shown);
        panel->view()->edit(shown);
        QWidget *editor = panel->view()->findChild<QWidget *>(QStringLiteral("kvnCellEditor"));
        ASSERT_NE(editor, nullptr);
        auto *line = qobject_cast<QLineEdit *>(editor);
        // The line edit can be the editor itself, the inner field of a button edit, or some child
        // of another editor. The three are tried in that order, as the kind of editor depends on
        // the property.
        if (auto *button = qobject_cast<KVNAbstractButtonEdit *>(editor))
            line = button->lineEdit();
        if (!line)
            line = editor->findChild<QLineEdit *>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, text);
        // These are the signals a delegate sends when the user finishes editing. The commit has to
        // come before the close: closing alone ends the editor without writing its text to the
        // model.
        Q_EMIT panel->delegate()->commitData(editor);
        Q_EMIT panel->delegate()->closeEditor(editor);
    }
};

// Each click makes the panel show and edit the clicked cell, not the one clicked before.
TEST_F(DesignerPanelFollowsClicks, EachPanelEditLandsOnTheCellJustClickedAndIsSaved)
{
    const QString path = templateFile();
    auto window = openedDesigner(path);
    KRTDesignWidget *surface = window->designWidget();
    ASSERT_NE(surface, nullptr);
    KRTPropertiePanelDock *panel = window->propertyPanel();
    ASSERT_NE(panel, nullptr);
    const QString caption = QStringLiteral("Display format string");
    // A2 comes twice on purpose. On the second visit the panel must show the "0.00" from the first
    // one and then take "0.000", which a panel still holding C2 would get wrong.
    const struct {
        const char *name;
        int column;
        const char *format;
    } clicks[] = {{"B2", 2, "0.0"}, {"A2", 1, "0.00"}, {"C2", 3, "#,##0"}, {"A2", 1, "0.000"}};
    // The format expected for each cell so far. A cell that has not been edited is missing from
    // the map and value() gives an empty string, which is what a fresh cell should show.
    QMap<QString, QString> want;
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.name);
        clickCell(surface, 2, click.column);
        EXPECT_EQ(surface->bodyView()->currentIndex(), surface->bodyView()->model()->index(2, click.column));
        // The panel shows the clicked cell's own format before the edit.
        EXPECT_EQ(panelIndex(panel, caption, 1).data(Qt::EditRole).toString().toStdString(),
                  want.value(QLatin1String(click.name)).toStdString());
        editInPanel(panel, caption, QLatin1String(click.format));
        want[QLatin1String(click.name)] = QLatin1String(click.format);
        KRTDesignMatrix body = window->metaData().detailBand().designMatrix();
        // All three cells are checked after every edit, not just the clicked one. After the first
        // A2 edit, for example, A2 must hold "0.00", B2 still "0.0" and C2 nothing, so an edit
        // that landed on the previous cell shows up at once.
        for (const auto &cell : {std::make_pair("A2", 1), std::make_pair("B2", 2), std::make_pair("C2", 3)})
            EXPECT_EQ(body.cells(cell.second, 2).exprFormat().expr(ftFormatString).toStdString(),
                      want.value(QLatin1String(cell.first)).toStdString())
                << cell.first;
    }
    // A shift-click spans the cells from the current one: the edit reaches all of them.
    clickCell(surface, 3, 1);
    {
        // Row 3 is used because the loop above left it alone. The plain click on column 1 sets the
        // current cell, and the click with Shift on column 3 extends the selection over the three
        // cells between.
        KRTDesignTableView *grid = surface->bodyView();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, grid->visualRect(grid->model()->index(3, 3)).center());
    }
    // Column 2 of the panel holds the expression, whereas the default column 1 used above holds
    // the value. The size is therefore read back as the expression text "14".
    editInPanel(panel, QStringLiteral("Font size"), QStringLiteral("14"), 2);
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(window->metaData().detailBand().designMatrix().cells(column, 3).exprFormat().expr(ftFontSize).toStdString(), "14")
            << column;
    ASSERT_TRUE(window->fileSave());
    // Read into a fresh template, so the checks see what the file holds and not the designer's
    // memory.
    KRTMetaData reloaded = krtEngine().createMetaData(ritGrid);
    reloaded.loadFromFile(path);
    KRTDesignMatrix body = reloaded.detailBand().designMatrix();
    EXPECT_EQ(body.cells(1, 2).exprFormat().expr(ftFormatString), QStringLiteral("0.000"));
    EXPECT_EQ(body.cells(2, 2).exprFormat().expr(ftFormatString), QStringLiteral("0.0"));
    EXPECT_EQ(body.cells(3, 2).exprFormat().expr(ftFormatString), QStringLiteral("#,##0"));
    // And a designer that opens the file shows each cell's own format on a click.
    window.reset();
    // Runs after the first window is gone, so the formats can only come from the file. A2 is
    // clicked twice here as well and shows the final "0.000" both times, since want now holds the
    // last edit.
    auto again = openedDesigner(path);
    for (const auto &click : clicks) {
        clickCell(again->designWidget(), 2, click.column);
        EXPECT_EQ(panelIndex(again->propertyPanel(), caption, 1).data(Qt::EditRole).toString().toStdString(),
                  want.value(QLatin1String(click.name)).toStdString())
            << click.name;
    }
}

TEST_F(KrtDesignerWindowUi, ColourButtonClickAppliesItsCurrentColourAgain)
{
    auto window = openedDesigner(templateFile());
    KRTDesignWidget *surface = window->designWidget();
    clickCell(surface, 2, 2);
    // Pairs a button with the format getter that reads its colour back, so that both colours go
    // through the same steps.
    const struct {
        const char *name;
        KRTPopupColorButton *button;
        uint32_t (KRTCellFormat::*read)();
    } buttons[] = {{"font colour", window->fontColorButton(), &KRTCellFormat::fontColor},
                   {"background colour", window->backColorButton(), &KRTCellFormat::backColor}};
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.name);
        // Fetches the cell's format anew on every call, because the template changes between the
        // calls.
        auto colourOfCell = [&] { return (window->metaData().detailBand().designMatrix().cells(2, 2).format().*b.read)(); };
        b.button->setColor(Qt::red);
        b.button->click();
        const uint32_t red = colourOfCell();
        b.button->setColor(Qt::blue);
        b.button->click();
        const uint32_t blue = colourOfCell();
        // The two stored values are compared with each other and not with a constant, which keeps
        // the test independent of how a colour is packed into the number.
        EXPECT_NE(red, blue);
        // Back to red, then a click without choosing reapplies the button's blue.
        surface->undoStack()->undo();
        // After the undo the cell is red while the button still holds blue. The next click can
        // therefore turn the cell blue only by applying the button's own colour.
        ASSERT_EQ(colourOfCell(), red);
        b.button->click();
        EXPECT_EQ(colourOfCell(), blue);
    }
}

TEST_F(KrtDesignerWindowUi, ARecentFileThatNoLongerReadsShowsTheErrorAndTheDesignerStays)
{
    const QString path = templateFile(QStringLiteral("spoilt.krt"));
    // Opening the file also enters it in the recent list, and that entry is what the test triggers
    // later. The file has to be readable at this point.
    auto window = openedDesigner(path);
    KRTDesignWidget *surface = window->designWidget();
    const QString before = window->metaData().xML();
    QFile file(path);
    // Replaces the content with a tag that is cut off in the middle, so the file exists but cannot
    // be parsed. A missing file would be a different case.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<Report><Detail");
    file.close();
    // As the newest file it is first in the recent list, where an entry reads "&1 " followed by
    // the path.
    QAction *recent = actionNamed(window.get(), QStringLiteral("&1 ") + path);
    ASSERT_NE(recent, nullptr);
    recent->trigger();
    ASSERT_EQ(asked.size(), 1);
    // The entry is "title:text", so one that ends in a colon would be an error box without a
    // message.
    EXPECT_FALSE(asked.first().endsWith(QLatin1Char(':'))) << asked.first().toStdString();
    EXPECT_TRUE(window->isVisible());
    // The same surface object must still be there. A failed load may neither replace the open
    // template nor change it, which the next check compares by its XML.
    EXPECT_EQ(window->designWidget(), surface);
    EXPECT_EQ(window->metaData().xML(), before);
    // Still usable: a cell takes typing.
    typeInCell(window->designWidget(), 3, 3, QStringLiteral("after"));
    EXPECT_EQ(window->metaData().detailBand().designMatrix().cells(3, 3).valueExpr(), QStringLiteral("'after'"));
}

TEST_F(KrtDesignerWindowUi, FixedRanksMenuRowsStoreOneMoreFixedRowOrColumn)
{
    auto window = openedDesigner(templateFile());
    QMenu *menu = actionNamed(window.get(), QStringLiteral("&FixedRanks"))->menu();
    ASSERT_NE(menu, nullptr);
    QList<FixedRanksMenuItem *> items;
    // The menu rows are widget actions, with the label and spin box inside the default widget.
    // Other kinds of action are skipped, and the count below makes sure that two were found.
    for (QAction *row : menu->actions())
        if (auto *widget = qobject_cast<QWidgetAction *>(row))
            items << static_cast<FixedRanksMenuItem *>(widget->defaultWidget());
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->titleLabel()->text(), QStringLiteral("Rows"));
    EXPECT_EQ(items[1]->titleLabel()->text(), QStringLiteral("Columns"));
    items[0]->spinBox()->setValue(2);
    items[1]->spinBox()->setValue(1);
    KRTDesignMatrix body = window->metaData().detailBand().designMatrix();
    // The stored number is one higher than the one in the box: 2 rows are stored as 3, and 1
    // column as 2. Code that reads fixedRows or fixedCols has to allow for that.
    EXPECT_EQ(body.fixedRows(), 3);
    EXPECT_EQ(body.fixedCols(), 2);
}

TEST_F(KrtDesignerWindowUi, PropertyPanelActionAndDockFollowEachOther)
{
    auto window = openedDesigner(templateFile());
    QAction *panel = actionNamed(window.get(), QStringLiteral("Propertie Panel"));
    KRTDockWidget *dock = window->propertyDock();
    ASSERT_TRUE(dock->isVisible());
    ASSERT_TRUE(panel->isChecked());
    // Closes the dock on its own side, without the action, to see whether the action follows.
    dock->close();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(panel->isChecked());
    // A trigger flips the check state. Had the action stayed checked when the dock closed, this
    // would uncheck it and the dock would remain hidden.
    panel->trigger();
    EXPECT_TRUE(panel->isChecked());
    EXPECT_TRUE(dock->isVisible());
    panel->trigger();
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(KrtDesignerWindowUi, PageSetupWithoutAPrinterSaysSoInTheMessageBox)
{
    auto window = openedDesigner(templateFile());
    // Reports an empty printer list, so the result does not depend on the printers of the machine
    // that runs the test.
    KRTDesignerBaseWindow::setPrinterListHook([] { return QStringList(); });
    const QString before = window->metaData().xML();
    actionNamed(window.get(), QStringLiteral("Page Set&Up"))->trigger();
    KRTDesignerBaseWindow::setPrinterListHook({});
    ASSERT_EQ(asked.size(), 1);
    // Compares the whole message but not the title: the leading colon is the one the answerer puts
    // between the two.
    EXPECT_TRUE(asked.first().endsWith(QStringLiteral(":本地没有安装打印机设备，请安装后重试！"))) << asked.first().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->metaData().xML(), before);
}

TEST_F(KrtDesignerWindowUi, SaveAsTakesTheChosenNameOrChangesNothing)
{
    auto window = openedDesigner(templateFile());
    const QString before = window->currentFile();
    // An empty name makes the answerer reject the file dialog, as a user who cancels does. The
    // save must then report false and leave the current file as it was.
    chosenFile.clear();
    EXPECT_FALSE(window->fileSaveAs());
    EXPECT_EQ(window->currentFile(), before);

    chosenFile = folder.filePath(QStringLiteral("copy.krt"));
    EXPECT_TRUE(window->fileSaveAs());
    // After a successful save the designer works on the new file, so a later plain save goes there
    // and not to the first one.
    EXPECT_EQ(window->currentFile(), chosenFile);
    EXPECT_TRUE(QFileInfo(chosenFile).size() > 0);
    KRTMetaData loaded = krtEngine().createMetaData(ritGrid);
    loaded.loadFromFile(chosenFile);
    EXPECT_EQ(loaded.detailBand().designMatrix().cells(1, 1).valueExpr(), QStringLiteral("'Orders'"));
}

TEST_F(KrtDesignerWindowUi, ClosingAnOpenedTemplateAsksAfterAnyEditAndYesSavesTheFile)
{
    enum Edit { None, Cell, Rename };
    // "No edit" has Yes as its answer although no question is expected: should one appear, the
    // empty asked list gives it away. A rename is listed separately because it changes the
    // template without touching a cell.
    const struct {
        const char *name;
        Edit edit;
        int answer;
        bool asks;
        bool staysOpen;
        bool saved; // the file holds the edit afterwards
    } cases[] = {
        {"no edit", None, QMessageBox::Yes, false, false, false},
        {"rename only, No", Rename, QMessageBox::No, true, false, false},
        {"rename only, Yes", Rename, QMessageBox::Yes, true, false, true},
        {"cell, Cancel", Cell, QMessageBox::Cancel, true, true, false},
        {"cell, Yes", Cell, QMessageBox::Yes, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Writes the file afresh, because a case answered with Yes has saved its edit under this
        // same path.
        const QString path = templateFile();
        auto window = openedDesigner(path);
        if (c.edit == Cell)
            typeInCell(window->designWidget(), 2, 2, QStringLiteral("Edited"));
        if (c.edit == Rename) {
            // Set just for this one dialog and cleared after it, so that a dialog opened while
            // closing would be rejected.
            dialogs = [](QWidget *dialog) { return renameTo(dialog, QStringLiteral("Renamed")); };
            ASSERT_TRUE(window->setReportName());
            dialogs = nullptr;
        }
        // Noted just before closing. If the user cancels, the undo history must still have this
        // length, so that the edit can be undone as before.
        const int steps = window->designWidget()->undoStack()->count();
        reply = c.answer;
        window->close();
        if (c.asks)
            EXPECT_EQ(asked, QStringList{QStringLiteral("Confirm:Exit with saving changes?")});
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
        EXPECT_EQ(window->isVisible(), c.staysOpen);
        // isExited has to agree with the window's visibility: a cancelled close leaves it false, a
        // completed one sets it.
        EXPECT_EQ(window->isExited(), !c.staysOpen);
        if (c.staysOpen) {
            ASSERT_NE(window->designWidget(), nullptr);
            EXPECT_EQ(window->designWidget()->undoStack()->count(), steps);
            EXPECT_EQ(window->metaData().detailBand().designMatrix().cells(2, 2).valueExpr(), QStringLiteral("'Edited'"));
        }
        KRTMetaData reread = krtEngine().createMetaData(ritGrid);
        reread.loadFromFile(path);
        // Reads the edit back from the file. The case without an edit goes through the name branch
        // too, where the name is not "Renamed", which gives the expected false.
        const bool hasEdit = c.edit == Cell
                                 ? reread.detailBand().designMatrix().cells(2, 2).valueExpr() == QStringLiteral("'Edited'")
                                 : reread.name() == QStringLiteral("Renamed");
        EXPECT_EQ(hasEdit, c.saved);
        // From here to the end of the case a further question would be answered with No, so
        // nothing more is written while the window goes away.
        reply = QMessageBox::No;
    }
}

TEST_F(KrtDesignerWindowUi, YesWithAFileThatCannotBeWrittenKeepsTheDesignerOpen)
{
    const QString path = templateFile();
    auto window = openedDesigner(path);
    typeInCell(window->designWidget(), 2, 2, QStringLiteral("Edited"));
    // A folder where the template was: no save can write the file, not even as root.
    ASSERT_TRUE(QFile::remove(path));
    // Turns the path into a folder, so the write fails whatever rights the process has. Simply
    // taking away write permission would not stop root.
    ASSERT_TRUE(QDir().mkdir(path));
    reply = QMessageBox::Yes;
    window->close();
    // The first box asks whether to save, the second reports the failed write and names the file.
    // Both get the same Yes, since reply stays as it is.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.first(), QStringLiteral("Confirm:Exit with saving changes?"));
    EXPECT_TRUE(asked.last().contains(QStringLiteral("orders.krt"))) << asked.last().toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isExited());
    // The edit must survive in the open designer, because after the failed save it exists nowhere
    // else.
    EXPECT_EQ(window->metaData().detailBand().designMatrix().cells(2, 2).valueExpr(), QStringLiteral("'Edited'"));
    EXPECT_TRUE(QFileInfo(path).isDir());
    reply = QMessageBox::No;
}

TEST_F(KrtDesignerWindowUi, ClosingOverAReportWidgetAsksOnlyAfterAnEditAndFollowsTheAnswer)
{
    enum Edit { None, Cell, Rename };
    // A box closed without a choice arrives as NoButton and has to count as Cancel, not as No, or
    // the edit would be lost. handedBack is true for Yes alone.
    const struct {
        const char *name;
        Edit edit;
        int answer;
        bool asks;
        bool staysOpen;
        bool handedBack; // the host's widget shows the edit afterwards
    } cases[] = {
        {"no edit", None, QMessageBox::Yes, false, false, false},
        {"cell, Cancel", Cell, QMessageBox::Cancel, true, true, false},
        {"cell, box closed", Cell, QMessageBox::NoButton, true, true, false},
        {"cell, No", Cell, QMessageBox::No, true, false, false},
        {"cell, Yes", Cell, QMessageBox::Yes, true, false, true},
        {"rename only, No", Rename, QMessageBox::No, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // Made anew for each case, so that the template a Yes handed back does not reach the next
        // one. Declared before the window, it is also destroyed after it.
        HostWidget host;
        auto window = designerOver(host);
        if (c.edit == Cell)
            typeInCell(window->designWidget(), 2, 2, QStringLiteral("Edited"));
        if (c.edit == Rename) {
            dialogs = [](QWidget *dialog) { return renameTo(dialog, QStringLiteral("Renamed")); };
            ASSERT_TRUE(window->setReportName());
            dialogs = nullptr;
        }
        const int steps = window->designWidget()->undoStack()->count();
        reply = c.answer;
        window->close();
        if (c.asks)
            EXPECT_EQ(asked, QStringList{QStringLiteral("Confirm:Exit with saving changes?")});
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
        EXPECT_EQ(window->isVisible(), c.staysOpen);
        if (c.staysOpen) {
            ASSERT_NE(window->designWidget(), nullptr);
            EXPECT_EQ(window->designWidget()->undoStack()->count(), steps);
            EXPECT_FALSE(window->isExited());
        } else {
            EXPECT_TRUE(window->isExited());
        }
        if (c.handedBack) {
            // Two separate effects are checked: the host's template holds the expression with its
            // quotes, and the host's pages show the evaluated text without them. The second proves
            // that the widget was rendered again.
            EXPECT_EQ(host.widget.metaData().detailBand().designMatrix().cells(2, 2).valueExpr(),
                      QStringLiteral("'Edited'"));
            EXPECT_TRUE(pageTexts(host.widget).contains(QStringLiteral("Edited")))
                << pageTexts(host.widget).join('|').toStdString();
        } else {
            // With no edit, No, Cancel or a closed box, the host's template must match the XML
            // noted at the start, character for character.
            EXPECT_EQ(host.widget.metaData().xML(), host.xml);
        }
    }
}

TEST_F(KrtDesignerWindowUi, PreviewShowsACopyOfTheTemplateInADesignerDialog)
{
    HostWidget host;
    auto window = designerOver(host);
    typeInCell(window->designWidget(), 2, 1, QStringLiteral("Previewed"));
    actionNamed(window.get(), QStringLiteral("&Preview"))->trigger();
    // The preview dialog is a child of the designer and is still open after the trigger returns,
    // so it can be found here and examined. This local list hides the fixture member of the same
    // name.
    const QList<KRTDesignerDialog *> dialogs = window->findChildren<KRTDesignerDialog *>();
    ASSERT_EQ(dialogs.size(), 1);
    KRTDesignerDialog *dialog = dialogs.first();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("preview"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->windowState() & Qt::WindowMaximized);
    auto *shown = dialog->findChild<KRTReportWidget *>();
    ASSERT_NE(shown, nullptr);
    // Compares the interface pointers: the preview must work on a template object of its own, yet
    // with the same content. The data store is the reverse, one object shared by both, so the
    // preview reads the designer's data.
    EXPECT_NE(static_cast<IKRTMetaData *>(shown->metaData()), static_cast<IKRTMetaData *>(window->metaData()));
    EXPECT_EQ(shown->metaData().xML(), window->metaData().xML());
    EXPECT_EQ(static_cast<IKRTDataStore *>(shown->dataStore()), static_cast<IKRTDataStore *>(window->dataStore()));
    EXPECT_TRUE(pageTexts(*shown).contains(QStringLiteral("Previewed"))) << pageTexts(*shown).join('|').toStdString();
    // Pictures are written only when this variable names a folder. The checks around this block
    // run either way.
    const QString shots = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!shots.isEmpty()) {
        // The dialog opens maximised, with a size that depends on the screen. It is brought to a
        // fixed size so that the picture has the same dimensions everywhere.
        dialog->showNormal();
        dialog->resize(1000, 700);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog, ktest::kEventWaitMs));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->grab().save(QDir(shots).filePath(QStringLiteral("krt-designer-preview.png"))));
    }
    // The host's widget is not touched by a preview.
    EXPECT_EQ(host.widget.metaData().xML(), host.xml);
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
}


TEST_F(KrtDesignerWindowUi, ShotOfTheWindowWithATemplateTheDockAndTheToolBars)
{
    const QString shots = qEnvironmentVariable("KMX_SHOT_DIR");
    KRTMetaData report = ordersTemplate();
    KRTDesignMatrix body = report.detailBand().designMatrix();
    // Enlarges the orders template: counts of 8 and 6 give body rows 1 to 7 and columns 1 to 5,
    // enough for the three rows of five texts below.
    body.setRowCount(8);
    body.setColCount(6);
    // Quoted entries are constant texts, the others are field names and sums for the engine to
    // evaluate. The first entry replaces the title that the orders template put in cells(1, 1).
    const char *cells[][5] = {{"'Order'", "'City'", "'Amount'", "'Qty'", "'Note'"},
                              {"Orders.ID[]", "Orders.City", "Orders.Amount", "Lines.Qty", "''"},
                              {"'Total'", "''", "Sum(Orders.Amount)", "Sum(Lines.Qty)", "''"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            // Array indexes start at 0 and body cells at 1, and the column comes first:
            // cells[2][2], the sum of the amounts, goes to column 3, row 3. The width is set again
            // for each row, with the same value.
            body.setColWidths(c + 1, 110);
            body.cells(c + 1, r + 1).setValueExpr(QString::fromLatin1(cells[r][c]));
        }
    const QString path = folder.filePath(QStringLiteral("shot.krt"));
    report.saveToFile(path);
    auto window = openedDesigner(path);
    // As wide as a desktop, so the report tool bar shows all its buttons.
    window->resize(1800, 900);
    KRTDesignTableView *grid = window->designWidget()->bodyView();
    const QModelIndex title = grid->model()->index(1, 1);
    // Selects the title cell, so the property panel has a cell to show when the picture is taken.
    // The events are processed afterwards to let the panel and the tool bars catch up.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(title).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->propertyDock()->isVisible());
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    if (!shots.isEmpty())
        EXPECT_TRUE(window->grab().save(QDir(shots).filePath(QStringLiteral("krt-designer-window.png"))));
}

} // namespace krtdesignermainwindowex_test
