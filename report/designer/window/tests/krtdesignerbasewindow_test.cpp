// The designer's base window under a small main window of the test's own, over templates of the
// real engine: files and the recent list, temporary names, saving, the model file, page setup,
// fixed ranks, the property dock titles and the modified flag.
#include "krtdesignerbasewindow.h"
#include "krtdesignerdocks.h"
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtfindandreplacedialog.h"
#include "krtmemorydatasource.h"
#include "krtoptionswidget.h"
#include "krtorderslinesreport.h"
#include "krtpicturedialogs.h"
#include "krtreportwidget.h"
#include "krtviewerwidget.h"
#include "krtwidgettestapp.h"
#include "kvnwidget/kvnpickers.h"
#include "modal/kmodal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoGroup>
#include <QUndoStack>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace krtdesignerbasewindow_test {

// Runs the base window's commands against real template files in a temporary directory and checks
// what reaches the template, the disk, the tool bars and the modified flag. TestDesigner supplies
// the actions and widgets those commands read and builds a surface per createView; the fixture
// answers modal windows through `messages`, `chosen` and `handler`. A typical case writes a
// template with the engine, opens it or takes it from a report widget, runs a command, then reads
// the result back through a template handle or a fresh load. SetUp has to create the application,
// settings path and answerer before the window, and TearDown destroys the window before undoing
// them.
QApplication &app() { return krtwidgettestapp::app("krtwindow_tests"); }

// The main window's part as far as the commands read it: the recent-file actions, the fixed
// ranks, the cell style pair, the line width box, the dock, and a surface per createView.
class TestDesigner : public QMainWindow, public KRTDesignerBaseWindow {
    Q_OBJECT
public:
    // A virtual call in a constructor resolves to this class's own override. The call has to sit
    // here, since while the base window's constructor runs the override below cannot be reached
    // yet.
    TestDesigner() { createDesignerPannel(); }

    void createDesignerPannel() override
    {
        // The loop variable is a reference to the array slot, so the new action lands in the base
        // window's member. With a plain pointer copy the slots would keep their old value. The
        // actions start hidden, so no empty entry shows before updateRecentFileActions has run.
        for (QAction *&action : m_recentFileActs) {
            action = new QAction(this);
            action->setVisible(false);
        }
        m_rowsItem = new FixedRanksMenuItem(QStringLiteral("Rows"), this);
        m_columnsItem = new FixedRanksMenuItem(QStringLiteral("Columns"), this);
        // The list holds addresses of the member pointers, so one loop can create an action and
        // store it in its member. They are checkable because the tests read the format of the
        // current cell from their checked state.
        for (QAction **action : {&m_boldAct, &m_italicAct, &m_underlineAct, &m_strikeOutAct, &m_alignLeftAct,
                                 &m_alignCenterAct, &m_alignRightAct, &m_alignJustifyAct, &m_alignTopAct,
                                 &m_alignVCenterAct, &m_alignBottomAct, &m_alignVJustifyAct, &m_lineWrapAct,
                                 &m_autoStretchAct}) {
            *action = new QAction(this);
            (*action)->setCheckable(true);
        }
        // Line wrap and auto stretch act as a pair, so exactly one of them starts checked.
        m_lineWrapAct->setChecked(true);
        m_fontFamilyList = new KFontList(this);
        m_fontSizeBox = new QComboBox(this);
        // The box gets just the standard point sizes. 12 is one of them and 13 is not, which
        // TheCurrentCellsFormatShowsOnTheToolBars uses to see the box cleared.
        for (int size : QFontDatabase::standardSizes())
            m_fontSizeBox->addItem(QString::number(size));
        m_lineWidthBox = new KVNLineWidthComboBox(this);
        m_propertyDock = new KRTDockWidget(QStringLiteral("Properties Panel"), this);
        m_undoGroup = new QUndoGroup(this);
    }
    void createView() override
    {
        auto *surface = new KRTDesignWidget(this);
        // The stack must join the group first: QUndoGroup::setActiveStack ignores a stack that is
        // not a member.
        m_undoGroup->addStack(surface->undoStack());
        m_undoGroup->setActiveStack(surface->undoStack());
        // QMainWindow owns its central widget and deletes the previous one. A surface, view or
        // model pointer taken before another template is opened must therefore be fetched again
        // afterwards.
        setCentralWidget(surface);
        // Template and data store are handed over before loadMetaData, and the base window learns
        // of the surface last, when it is already filled.
        surface->setMetaData(m_metaData);
        surface->setDataStore(m_dataStore);
        surface->loadMetaData();
        setDesignWidget(surface);
        // Counts the surfaces made, so a case can tell that a failed open created no new one.
        ++views;
    }
    // Overrides the virtual of the base window and at the same time hides the non-virtual
    // QObject::parent(), so a call on a TestDesigner gives the window itself and not its Qt
    // parent.
    QWidget *parent() override { return this; }
    // QObject::sender() is protected and belongs to the QMainWindow side. The base window gets at
    // it through this virtual.
    QObject *subSender() override { return sender(); }

    using KRTDesignerBaseWindow::boldFrameline;
    using KRTDesignerBaseWindow::leftDiagonalline;
    using KRTDesignerBaseWindow::leftFrameline;
    using KRTDesignerBaseWindow::noFrameline;
    using KRTDesignerBaseWindow::setReportName;
    using KRTDesignerBaseWindow::cellautostretch;
    using KRTDesignerBaseWindow::cellLinewrap;
    using KRTDesignerBaseWindow::doFileOpen;
    using KRTDesignerBaseWindow::observerData;
    using KRTDesignerBaseWindow::reportOption;
    using KRTDesignerBaseWindow::setBackGround;
    using KRTDesignerBaseWindow::setCellBackgroundImage;
    using KRTDesignerBaseWindow::exitWithoutSave;
    using KRTDesignerBaseWindow::fileSave;
    using KRTDesignerBaseWindow::fixedColumn;
    using KRTDesignerBaseWindow::fixedRow;
    using KRTDesignerBaseWindow::freeTempFile;
    using KRTDesignerBaseWindow::editParameters;
    using KRTDesignerBaseWindow::pageSetup;
    using KRTDesignerBaseWindow::readSettings;
    using KRTDesignerBaseWindow::referToKTB;
    using KRTDesignerBaseWindow::saveAndExit;
    using KRTDesignerBaseWindow::saveToFile;
    using KRTDesignerBaseWindow::setCurFile;
    using KRTDesignerBaseWindow::updateRecentFileActions;
    using KRTDesignerBaseWindow::writeSettings;

    QAction *recentAction(int i) const { return m_recentFileActs[i]; }
    // Returned by reference so that a case can plant entries that opening files would not produce,
    // such as a directory or an empty string.
    QStringList &recentList() { return m_recentFiles; }
    FixedRanksMenuItem *rowsItem() const { return m_rowsItem; }
    FixedRanksMenuItem *columnsItem() const { return m_columnsItem; }
    KRTDockWidget *dock() const { return m_propertyDock; }
    // Bold, italic, underline, strike-out, the four horizontal and four vertical alignments,
    // line wrap and auto stretch.
    QList<QAction *> styleActions() const
    {
        // The order is relied on twice: it is the digit order of checkedStyles(), and
        // LineWrapAndAutoStretchActAsAPair takes line wrap at index 12 and auto stretch at index
        // 13.
        return {m_boldAct,      m_italicAct,      m_underlineAct,   m_strikeOutAct,    m_alignLeftAct,
                m_alignCenterAct, m_alignRightAct,  m_alignJustifyAct, m_alignTopAct,    m_alignVCenterAct,
                m_alignBottomAct, m_alignVJustifyAct, m_lineWrapAct,  m_autoStretchAct};
    }
    QString checkedStyles() const
    {
        // Gives one digit per action, 14 in all, so a whole tool bar state compares as one string.
        // A bold cell with nothing else checked but line wrap reads "10000000000010".
        QString flags;
        for (QAction *action : styleActions())
            flags += action->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        return flags;
    }
    KFontList *familyList() const { return m_fontFamilyList; }
    KVNLineWidthComboBox *lineWidthBox() const { return m_lineWidthBox; }
    QComboBox *sizeBox() const { return m_fontSizeBox; }
    void setStore(const KRTDataStore &store) { m_dataStore = store; }

    int views = 0;
};

// Settings, documents and temporary files of the test's own; every modal run answered: message
// boxes recorded, file dialogs given `chosen`, any other window to `handler`.
class KrtDesignerBaseWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No widget may exist before the QApplication does, so this comes ahead of everything
        // else.
        app();
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("config"));
        QDir(root.path()).mkpath(QStringLiteral("documents"));
        // On Linux, QStandardPaths looks up the documents folder in user-dirs.dirs below
        // XDG_CONFIG_HOME. The entry sends it to the temporary directory, so fileNew names a file
        // there and not in the real home folder.
        QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + root.filePath(QStringLiteral("documents")).toUtf8() + "\"\n");
        // Closing flushes the text, so a later lookup of the documents folder reads the full
        // entry.
        dirs.close();
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toUtf8());
        // QSettings keeps its own table of paths, so the environment variable alone is not enough
        // to move the settings for each fixture. Setting the path here gives every test an empty
        // recent list of its own.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root.filePath(QStringLiteral("config")));
        // The returned number becomes the result of the modal run. The type checks go from the
        // special windows to the general one: message boxes and file dialogs are answered here, so
        // `handler` never sees them.
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            if (auto *files = qobject_cast<QFileDialog *>(window)) {
                // An empty `chosen` stands for a cancelled file dialog.
                if (chosen.isEmpty())
                    return int(QDialog::Rejected);
                // The file has to be selected before the dialog counts as accepted, as the command
                // reads the selection afterwards.
                files->selectFile(chosen);
                return int(QDialog::Accepted);
            }
            // Without a handler any other dialog is cancelled, so a command that opens one
            // unexpectedly returns instead of blocking the run.
            return handler ? handler(window) : int(QDialog::Rejected);
        });
        window.reset(new TestDesigner);
    }
    void TearDown() override
    {
        // The window goes first, while the answerer and the redirected settings are still in place
        // for whatever its destruction does.
        window.reset();
        // The answerer captures the fixture by `this`, so it must not outlive it.
        kmodal::setModalAnswerer({});
        // The hook is static and would otherwise carry one test's printer list into the next.
        KRTDesignerBaseWindow::setPrinterListHook({});
        qputenv("XDG_CONFIG_HOME", oldConfig);
    }

    QString path(const QString &name) const { return root.filePath(name); }

    // A template file of the engine's form with a name and a body of 4 by 3.
    QString templateFile(const QString &name, const QString &reportName = QStringLiteral("订单"))
    {
        KRTMetaData report = krtEngine().createMetaData(ritGrid);
        report.setName(reportName);
        // The matrix is a handle onto the report, not a separate copy, so the size set through it
        // is part of what saveToFile writes. Four rows and three columns leave room for the cells
        // (1, 1) and (2, 2) that later cases use.
        KRTDesignMatrix body = report.detailBand().designMatrix();
        body.setRowCount(4);
        body.setColCount(3);
        report.saveToFile(path(name));
        return path(name);
    }

    // Declared first and so destroyed last: the directory is removed after the window and the
    // other members are gone.
    QTemporaryDir root;
    QByteArray oldConfig;
    std::unique_ptr<TestDesigner> window;
    QStringList messages;
    QString chosen;
    std::function<int(QWidget *)> handler;
};

// The text of the report error a call raises, with its code.
QString raisedBy(const std::function<void()> &call, int *code = nullptr)
{
    // Only a KVNException is turned into text. Any other exception passes on and fails the test.
    // An empty result means that nothing was raised or that the message was empty, and `code` is
    // then written only in the second case, so callers preset it.
    try {
        call();
    } catch (const KVNException &e) {
        if (code)
            *code = e.code();
        return e.message();
    }
    return QString();
}

// QUndoStack::push calls redo() at once, which does nothing here. Pushing this record makes the
// stack unclean without touching the template, so a modified flag that follows can come from the
// stack alone.
class Edit : public QUndoCommand {
public:
    void redo() override {}
    void undo() override {}
};

// ---------------------------------------------------------------------------------------------
// The recent-file list

TEST_F(KrtDesignerBaseWindow, ReopeningAListedFileMovesItToTheFrontOnce)
{
    const QString a = templateFile(QStringLiteral("a.krt"));
    const QString b = templateFile(QStringLiteral("b.krt"));
    const QString c = templateFile(QStringLiteral("c.krt"));
    // The list grows at the front: a, then b a, then c b a. Opening a again must move the existing
    // entry, giving a c b, and not add a second one.
    for (const QString &file : {a, b, c, a})
        window->doFileOpen(file);
    EXPECT_EQ(window->recentFiles(), QStringList({a, c, b}));
    EXPECT_EQ(window->recentAction(0)->data().toString(), a);
    EXPECT_EQ(window->currentFile(), a);
}

TEST_F(KrtDesignerBaseWindow, RecentActionsNumberTheFirstNineAndHideTheRest)
{
    const struct {
        int files;
        int shown;
    } cases[] = {{12, 9}, {4, 4}, {0, 0}};
    // The same actions serve all rows, so going from twelve files to four also checks that the
    // entries five to nine shown before are hidden again, and the last row that an empty list
    // hides them all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        QStringList files;
        for (int i = 0; i < c.files; ++i) {
            files << path(QStringLiteral("r%1.krt").arg(i));
            // Opening for writing creates the file. It must exist, because updating the actions
            // drops entries that are no files, but it may be empty, as nothing loads it.
            QFile(files.last()).open(QIODevice::WriteOnly);
        }
        window->recentList() = files;
        window->updateRecentFileActions();
        for (int i = 0; i < KRTDesignerBaseWindow::MaxRecentFiles; ++i) {
            QAction *action = window->recentAction(i);
            EXPECT_EQ(action->isVisible(), i < c.shown) << i;
            if (i < c.shown) {
                // Index 0 gives "&1 " and the path of r0.krt, so the digit is the menu mnemonic.
                // The path is read here only for i below `shown`, which never exceeds the number
                // of files.
                EXPECT_EQ(action->text(), QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
                EXPECT_EQ(action->toolTip(), files[i]);
                EXPECT_EQ(action->data().toString(), files[i]);
            }
        }
    }
}

TEST_F(KrtDesignerBaseWindow, RecentEntriesThatAreNoFilesDropAndAHundredAreStored)
{
    const QString kept = templateFile(QStringLiteral("kept.krt"));
    const QString gone = templateFile(QStringLiteral("gone.krt"));
    window->recentList() = QStringList({gone, kept});
    window->updateRecentFileActions();
    // Both files still exist, so the update must keep both. This makes the later drop a result of
    // the removal and not of the update as such.
    ASSERT_EQ(window->recentFiles().size(), 2);
    QFile::remove(gone);
    // The list now holds a removed file, a kept one, a directory, a name too long for a file, an
    // empty string and a duplicate. Only one entry for the kept file may survive.
    window->recentList() << root.path() << QString(5000, QLatin1Char('x')) << QString() << kept;
    window->updateRecentFileActions();
    EXPECT_EQ(window->recentFiles(), QStringList({kept}));

    QStringList many;
    for (int i = 0; i < 150; ++i)
        many << QStringLiteral("/nowhere/%1.krt").arg(i);
    // The list goes to writeSettings without an update in between, which would drop these missing
    // files. Writing thus cuts 150 entries to the first 100 but does not look whether they exist;
    // reading does that below.
    window->recentList() = many;
    window->writeSettings();
    // QSettings objects for the same organization and application share their values within a
    // process, so this one sees what the window wrote without a sync.
    QSettings settings(KRTDesignerBaseWindow::settingsOrganizationName(),
                       KRTDesignerBaseWindow::settingsApplicationName());
    EXPECT_EQ(settings.value(QStringLiteral("recentFiles")).toStringList(), many.mid(0, 100));

    // What the settings hold comes from outside: a stored list of missing files reads empty.
    window->readSettings();
    EXPECT_TRUE(window->recentFiles().isEmpty());
}

TEST_F(KrtDesignerBaseWindow, AWindowThatNeverReadTheListAddsToTheStoredOne)
{
    const QString older = templateFile(QStringLiteral("older.krt"));
    const QString opened = templateFile(QStringLiteral("opened.krt"));
    {
        QSettings settings(KRTDesignerBaseWindow::settingsOrganizationName(),
                           KRTDesignerBaseWindow::settingsApplicationName());
        // The stored list already holds the file about to be opened, which lets the check below
        // catch both a lost older entry and a doubled new one.
        settings.setValue(QStringLiteral("recentFiles"), QStringList({opened, older}));
    }
    // The window's own list is empty here, since readSettings has not run. Storing that list as it
    // is would leave just this file and lose the older one.
    window->doFileOpen(opened);
    window.reset();
    QSettings settings(KRTDesignerBaseWindow::settingsOrganizationName(),
                       KRTDesignerBaseWindow::settingsApplicationName());
    EXPECT_EQ(settings.value(QStringLiteral("recentFiles")).toStringList(), QStringList({opened, older}));

    TestDesigner next;
    next.readSettings();
    EXPECT_EQ(next.recentFiles(), QStringList({opened, older}));
    // Reading the settings also refreshes the actions: the second entry is already labelled
    // without a call to updateRecentFileActions.
    EXPECT_EQ(next.recentAction(1)->text(), QStringLiteral("&2 ") + older);
}

// ---------------------------------------------------------------------------------------------
// Temporary files

TEST_F(KrtDesignerBaseWindow, TemporaryNamesFollowTheEndingInAFolderOfTheUsersOwn)
{
    // Taken once as the expected value for the three krt rows; its file name and folder are
    // checked separately below, so the rows do not merely compare the function with itself.
    const QString krt = KRTDesignerTempFileHelper::getTempFile(QStringLiteral("/x/a.krt"));
    const struct {
        const char *name;
        QString expected;
    } cases[] = {
        {"/x/a.krt", krt},
        {"/x/a.KRT", krt},
        {"/x/a.xrf", krt},
        {"/x/a.xml", KRTDesignerTempFileHelper::tempFolder() + QStringLiteral("KRTDesignerMainWindowTemp.xml")},
        {"/x/a.txt", QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(KRTDesignerTempFileHelper::getTempFile(QString::fromLatin1(c.name)), c.expected) << c.name;
        // getTempFile also records its result as the current temporary file. A name without a
        // temporary form, as in the last row, has to clear that record too, or the previous file's
        // would linger.
        EXPECT_EQ(KRTDesignerTempFileHelper::getCurTempFile(), c.expected) << c.name;
    }
    EXPECT_EQ(QFileInfo(krt).fileName(), QStringLiteral("KRTDesignerMainWindowTemp.krt"));
    const QFileInfo folder(KRTDesignerTempFileHelper::tempFolder());
    EXPECT_TRUE(folder.isDir());
    // The mask keeps the read and write bits of group and others. None may be set, as the
    // temporary copies hold the user's templates.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Canonical paths resolve links, so a folder that merely reaches the program's directory by
    // another route would still be noticed.
    EXPECT_NE(QDir(folder.absoluteFilePath()).canonicalPath(), QDir(QCoreApplication::applicationDirPath()).canonicalPath());

    // freeTempFile removes the temporary file and its companion model file, and nothing for a
    // name without a temporary form.
    const QString companion = KRTDesignerTempFileHelper::tempFolder() + QStringLiteral("KRTDesignerMainWindowTemp.KTB");
    // Both files are created empty, so that their absence after freeTempFile shows a removal.
    for (const QString &file : {krt, companion})
        ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    window->setCurFile(QStringLiteral("/x/a.txt"));
    window->freeTempFile();
    EXPECT_TRUE(QFile::exists(krt));
    window->setCurFile(QStringLiteral("/x/a.KRT"));
    window->freeTempFile();
    EXPECT_FALSE(QFile::exists(krt));
    EXPECT_FALSE(QFile::exists(companion));
}

// ---------------------------------------------------------------------------------------------
// New, open and save

TEST_F(KrtDesignerBaseWindow, NewTemplateGoesToTheDocumentsFolderAndNotTheRecentList)
{
    window->fileNew();
    // The folder comes from the user-dirs.dirs entry written in SetUp.
    EXPECT_EQ(window->currentFile(), path(QStringLiteral("documents/newKrtFile.krt")));
    EXPECT_TRUE(window->recentFiles().isEmpty());
    EXPECT_FALSE(window->dataStore().isNull());
    EXPECT_EQ(window->views, 1);
    ASSERT_TRUE(window->fileSave());
    EXPECT_TRUE(QFile::exists(window->currentFile()));
}

TEST_F(KrtDesignerBaseWindow, SaveKindsIgnoreLetterCaseAndFailuresSaySo)
{
    window->doFileOpen(templateFile(QStringLiteral("source.krt")));
    // "report.krt.bak" is saved although its last suffix is another, so the kind does not hang on
    // the last suffix alone. The last three rows fail for two different reasons: "report.txt" has
    // no known kind, while the others have one but a folder that does not exist.
    const struct {
        const char *name;
        bool saved;
        const char *firstBytes; // of the written file
    } cases[] = {
        {"report.KRT", true, nullptr},
        {"report.krt.bak", true, nullptr},
        {"plain.XML", true, "<?xml"},
        {"report.txt", false, nullptr},
        {"missing/folder/plain.xml", false, nullptr},
        {"missing/folder/report.krt", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // saveToFile takes a non-const reference, so it needs a named variable and might change
        // it; the checks that follow use the variable and not the name in the table.
        QString file = path(QString::fromLatin1(c.name));
        EXPECT_EQ(window->saveToFile(file), c.saved);
        EXPECT_EQ(QFile::exists(file), c.saved);
        if (c.saved) {
            EXPECT_TRUE(messages.isEmpty());
            KRTMetaData loaded = krtEngine().createMetaData(ritGrid);
            // The engine loads the binary and the plain XML form through the same call, so one
            // check covers the saved rows.
            loaded.loadFromFile(file);
            EXPECT_EQ(loaded.name(), QStringLiteral("订单"));
            if (c.firstBytes) {
                QFile written(file);
                ASSERT_TRUE(written.open(QIODevice::ReadOnly));
                EXPECT_TRUE(written.readAll().startsWith(c.firstBytes));
            }
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QDir::toNativeSeparators(file))) << messages[0].toStdString();
        }
    }

    // fileSave: a name of no kind keeps the stack dirty and the flag set.
    window->designWidget()->undoStack()->push(new Edit);
    window->setCurFile(path(QStringLiteral("report.txt")));
    messages.clear();
    EXPECT_FALSE(window->fileSave());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(window->designWidget()->undoStack()->isClean());
    EXPECT_TRUE(window->isTemplateModified());
    window->setCurFile(path(QStringLiteral("again.Krt")));
    EXPECT_TRUE(window->fileSave());
    EXPECT_TRUE(window->designWidget()->undoStack()->isClean());
    EXPECT_FALSE(window->isTemplateModified());
}

TEST_F(KrtDesignerBaseWindow, AFileThatDoesNotLoadLeavesTheOpenTemplateAndItsFile)
{
    const QString good = templateFile(QStringLiteral("good.krt"));
    window->doFileOpen(good);
    ASSERT_EQ(window->views, 1);
    KRTMetaData opened = window->metaData();
    // A text snapshot, because a handle would show later changes to the same template and could
    // not prove that it stayed as it was.
    const QString goodText = opened.xML();

    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile cut(path(QStringLiteral("cut.krt")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // Half of a real template exists and can be opened but does not load, whereas the absent file
    // below fails earlier. Both must end the same way.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();

    for (const QString &bad : {cut.fileName(), path(QStringLiteral("absent.krt"))}) {
        SCOPED_TRACE(bad.toStdString());
        messages.clear();
        // runGuarded turns the exception into a message box and returns false, so the state can be
        // checked after the failure as a user would meet it.
        EXPECT_FALSE(window->runGuarded([&] { window->doFileOpen(bad); }));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_FALSE(messages[0].isEmpty());
        EXPECT_EQ(window->currentFile(), good);
        EXPECT_EQ(window->metaData().xML(), goodText);
        EXPECT_EQ(window->views, 1);
        EXPECT_FALSE(window->recentFiles().contains(bad));
    }
    // A later save writes the template that was open to its own file.
    ASSERT_TRUE(window->fileSave());
    KRTMetaData reloaded = krtEngine().createMetaData(ritGrid);
    reloaded.loadFromFile(good);
    EXPECT_EQ(reloaded.name(), QStringLiteral("订单"));
}

// ---------------------------------------------------------------------------------------------
// The report widget's template

TEST_F(KrtDesignerBaseWindow, TheWidgetsTemplateStaysItsOwnUntilSaveAndExit)
{
    const struct {
        const char *what;
        const char *file;
        void (TestDesigner::*leave)();
        bool handedBack;
        bool exited;
    } cases[] = {
        {"save and exit", "handed.krt", &TestDesigner::saveAndExit, true, true},
        {"exit without saving", "handed.krt", &TestDesigner::exitWithoutSave, false, true},
        // A file that cannot be written keeps the designer and the widget as they were.
        {"save fails", "handed.txt", &TestDesigner::saveAndExit, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new window, as leaving marks the window as exited.
        window.reset(new TestDesigner);
        messages.clear();
        KRTReportWidget widget;
        widget.loadMetaData(krtfixture::ordersLinesReportXml(false, false));
        KRTDataStore store = krtEngine().createDataStore();
        krtfixture::fillOrdersLines(static_cast<IKRTDataStore *>(store), 3, false);
        widget.setDataStore(store);
        KRTMetaData host = widget.metaData();
        host.detailBand().designMatrix().setFixedCols(3);
        host.detailBand().designMatrix().setFixedRows(1);
        widget.previewReport();
        // The snapshot is taken after the fixed ranks are set and the preview has run, so that any
        // later difference would come from the designer.
        const QString hostText = host.xML();

        QString file = path(QString::fromLatin1(c.file));
        window->passMetaData(&widget, file);
        // The template counts one more than the box shows: 3 fixed columns appear as 2 and 1 fixed
        // row as 0.
        EXPECT_EQ(window->columnsItem()->spinBox()->value(), 2);
        EXPECT_EQ(window->rowsItem()->spinBox()->value(), 0);
        EXPECT_EQ(window->currentFile(), file);
        // These compare object identity through the interface pointers. The data store is shared
        // with the widget, while the template is a copy, which is why edits stay away from the
        // host.
        EXPECT_TRUE(window->dataStore() == static_cast<IKRTDataStore *>(store));
        EXPECT_FALSE(window->metaData() == static_cast<IKRTMetaData *>(host));
        EXPECT_FALSE(window->isTemplateModified());
        EXPECT_EQ(window->views, 1);

        // A handle onto the designer's copy: renaming through it changes the open template
        // directly, without a command or an undo record, and the flag must still notice.
        KRTMetaData edited = window->metaData();
        edited.setName(QStringLiteral("改过的报表"));
        EXPECT_TRUE(window->isTemplateModified());
        EXPECT_EQ(host.xML(), hostText);
        EXPECT_TRUE(widget.metaData() == static_cast<IKRTMetaData *>(host));

        (window.get()->*c.leave)();
        EXPECT_EQ(window->isExited(), c.exited);
        EXPECT_EQ(messages.size(), c.exited ? 0 : 1);
        if (c.handedBack) {
            // The widget receives the very object that was edited, not another copy of it, and the
            // designer lets go of its source at the same time.
            EXPECT_TRUE(widget.metaData() == static_cast<IKRTMetaData *>(edited));
            EXPECT_EQ(widget.metaData().name(), QStringLiteral("改过的报表"));
            EXPECT_TRUE(window->sourceMetaData().isNull());
            // The widget must have pages again, built from the template it was handed.
            EXPECT_GT(widget.pageContainer().pageCount(), 0);
            KRTMetaData saved = krtEngine().createMetaData(ritGrid);
            saved.loadFromFile(file);
            EXPECT_EQ(saved.name(), QStringLiteral("改过的报表"));
        } else {
            EXPECT_TRUE(widget.metaData() == static_cast<IKRTMetaData *>(host));
            EXPECT_EQ(host.xML(), hostText);
        }
        // The window goes before the report widget and the store, which are locals of this pass
        // and are destroyed right after.
        window.reset();
    }

    // A host that deletes its widget first still gets its file saved.
    window.reset(new TestDesigner);
    auto *gone = new KRTReportWidget;
    gone->loadMetaData(krtfixture::ordersLinesReportXml(false, false));
    QString file = path(QStringLiteral("orphan.krt"));
    window->passMetaData(gone, file);
    delete gone;
    // The designer notices that the widget is gone and reports null instead of a dangling pointer,
    // so saveAndExit can write the file and skip the return of the template.
    EXPECT_EQ(window->sourceWidget(), nullptr);
    window->saveAndExit();
    EXPECT_TRUE(window->isExited());
    EXPECT_TRUE(QFile::exists(file));
}

// ---------------------------------------------------------------------------------------------
// Data from a model file

TEST_F(KrtDesignerBaseWindow, AModelFileGoesIntoANewStoreAndTheHostKeepsItsOwn)
{
    window->fileNew();
    KRTDataStore host = window->dataStore();
    // One table of the host's own, so that a model file loaded into the wrong store would show in
    // the count below.
    host.add(KRTDataSource(new KRTMemoryDataSource(QStringLiteral("Host"))), QStringLiteral("Host"), QString());
    const int hostTables = host.count();

    // One that does not load: the message box, and the data stay.
    chosen = path(QStringLiteral("absent.ktb"));
    EXPECT_FALSE(window->runGuarded([&] { window->referToKTB(); }));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(window->dataStore() == static_cast<IKRTDataStore *>(host));

    chosen = QStringLiteral(KRT_MODEL_FIXTURE);
    ASSERT_TRUE(window->runGuarded([&] { window->referToKTB(); }));
    EXPECT_EQ(host.count(), hostTables);
    KRTDataStore referred = window->dataStore();
    ASSERT_TRUE(referred != static_cast<IKRTDataStore *>(host));
    // The surface has to follow the window to the new store; otherwise the two would work on
    // different data.
    EXPECT_TRUE(window->designWidget()->dataStore() == static_cast<IKRTDataStore *>(referred));
    ASSERT_GE(referred.count(), 2);
    EXPECT_EQ(referred.items(0).name(), QStringLiteral("Items"));
    EXPECT_EQ(referred.items(0).recordCount(), 3);
    // Data belong to the store and not to the template, so referring to other data asks for no
    // save.
    EXPECT_FALSE(window->isTemplateModified());
}

// ---------------------------------------------------------------------------------------------
// Page setup

TEST_F(KrtDesignerBaseWindow, PageSetupWithoutAPrinterRaisesAndChangesNothing)
{
    KRTDesignerBaseWindow::setPrinterListHook([] { return QStringList(); });
    KRTPageSetting setting = window->metaData().pageSetting();
    setting.setLeftMargin(254);
    // Setting the margin above changes the template and so sets the flag. It is cleared to show
    // that pageSetup itself leaves it alone.
    window->setTemplateModified(false);
    int code = 0;
    EXPECT_EQ(raisedBy([&] { window->pageSetup(); }, &code), QStringLiteral("本地没有安装打印机设备，请安装后重试！"));
    EXPECT_EQ(code, -1);
    EXPECT_EQ(setting.leftMargin(), 254);
    EXPECT_FALSE(window->isTemplateModified());

    // At the slot boundary the error reaches the message box.
    EXPECT_FALSE(window->runGuarded([&] { window->pageSetup(); }));
    // Exactly one message: raisedBy caught the first error before any box could open.
    EXPECT_EQ(messages, QStringList({QStringLiteral("本地没有安装打印机设备，请安装后重试！")}));
}

TEST_F(KrtDesignerBaseWindow, PageSetupShowsTenthsAsMillimetresAndStoresThemTruncated)
{
    KRTDesignerBaseWindow::setPrinterListHook([] { return QStringList({QStringLiteral("PDF")}); });
    KRTPageSetting setting = window->metaData().pageSetting();
    setting.setLeftMargin(254);
    setting.setTopMargin(100);
    setting.setRightMargin(155);
    setting.setBottomMargin(0);
    setting.setOrientation(poPortrait);
    window->setTemplateModified(false);
    QMarginsF shown;
    const struct {
        QMarginsF accepted;
        int result;
        // The template holds tenths of a millimetre: 25.47 mm is 254.7 tenths and stores 254,
        // 15.55 mm stores 155 and 0.09 mm stores 0. Rounding would give 255 and 1 for the first
        // and the last.
        int left, top, right, bottom;
    } cases[] = {
        // Cancelled: nothing changes.
        {QMarginsF(25.47, 3.0, 1.0, 2.0), QDialog::Rejected, 254, 100, 155, 0},
        {QMarginsF(25.47, 10.0, 15.55, 0.09), QDialog::Accepted, 254, 100, 155, 0},
    };
    for (const auto &c : cases) {
        handler = [&](QWidget *w) {
            auto *dialog = qobject_cast<QPageSetupDialog *>(w);
            if (!dialog)
                return int(QDialog::Rejected);
            // Read before the printer is changed, so it holds what pageSetup passed to the dialog:
            // 254 tenths appear as 25.4 mm.
            shown = dialog->printer()->pageLayout().margins(QPageLayout::Millimeter);
            dialog->printer()->setPageOrientation(QPageLayout::Landscape);
            dialog->printer()->setPageSize(QPageSize(QPageSize::A3));
            dialog->printer()->setPageMargins(c.accepted, QPageLayout::Millimeter);
            return c.result;
        };
        window->pageSetup();
        // Compared with a tolerance, since the margins pass through floating point and unit
        // conversion.
        EXPECT_NEAR(shown.left(), 25.4, 1e-9);
        EXPECT_NEAR(shown.right(), 15.5, 1e-9);
        EXPECT_EQ(setting.leftMargin(), c.left);
        EXPECT_EQ(setting.topMargin(), c.top);
        EXPECT_EQ(setting.rightMargin(), c.right);
        EXPECT_EQ(setting.bottomMargin(), c.bottom);
        // The flag is not reset between the rows, so the cancelled one has to come first.
        EXPECT_EQ(window->isTemplateModified(), c.result == QDialog::Accepted);
    }
    EXPECT_EQ(setting.orientation(), poLandscape);
    EXPECT_EQ(setting.paperNum(), int(QPageSize::A3));
}

// ---------------------------------------------------------------------------------------------
// Fixed ranks, the property dock and the modified flag

TEST_F(KrtDesignerBaseWindow, FixedRanksStoreOneMoreThanTheSpinBoxShows)
{
    window->doFileOpen(templateFile(QStringLiteral("ranks.krt")));
    KRTDesignMatrix body = window->metaData().detailBand().designMatrix();
    // The box must already differ from 0 when the slot is connected: QSpinBox emits valueChanged
    // only on a real change, so setting 0 on a box at 0 would not call fixedRow.
    window->rowsItem()->spinBox()->setValue(2);
    QObject::connect(window->rowsItem()->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged), window.get(),
                     [&](int v) { window->fixedRow(v); });
    window->rowsItem()->spinBox()->setValue(0);
    // A box value of 0 still stores 1, and the 2 passed below stores 3.
    EXPECT_EQ(body.fixedRows(), 1);
    window->fixedColumn(2);
    EXPECT_EQ(body.fixedCols(), 3);
    EXPECT_TRUE(window->isTemplateModified());
}

TEST_F(KrtDesignerBaseWindow, SelectTypesTitleTheDock)
{
    window->fileNew();
    KRTReportDesignSelectData &selection = window->designWidget()->designSelectData();
    const struct {
        KRTReportDesignSelectType type;
        KRTDesignSelectType reported;
        const char *title;
    } cases[] = {
        {rdstHeaderRow, dstRow, "Row properties"},
        {rdstDetailRow, dstRow, "Row properties"},
        {rdstFooterColumn, dstColumn, "Column Properties"},
        {rdstDetailColumn, dstColumn, "Column Properties"},
        {rdstReport, dstAll, "Report properties"},
        // Outside the kinds: the title stays.
        {rdstNone, dstAll, "Report properties"},
        {rdstDetailRow, dstCell, "Cell properties"},
    };
    // The title depends on both the reported kind and the selected part: rdstDetailRow gives the
    // row title with dstRow but the cell title with dstCell. The order matters for rdstNone, which
    // must keep the title left by the row before it.
    for (const auto &c : cases) {
        selection.setSelectType(c.type, 1, 1);
        window->updatePropertieDock(c.reported);
        EXPECT_EQ(window->dock()->windowTitle(), QString::fromLatin1(c.title)) << int(c.type);
    }
}

TEST_F(KrtDesignerBaseWindow, ClickingACellOfTheSurfaceReachesTheWindow)
{
    window->fileNew();
    // Cleared so that the title found below can only come from the selection made on the surface.
    window->dock()->setWindowTitle(QString());
    window->resize(800, 600);
    window->show();
    KRTDesignWidget *surface = window->designWidget();
    // The slot is called directly, without a mouse event. It selects the whole body, hence the
    // report title and not the one for a cell.
    surface->onSelectBodyAllClicked();
    EXPECT_EQ(window->dock()->windowTitle(), QStringLiteral("Report properties"));
}

TEST_F(KrtDesignerBaseWindow, TheCurrentCellsFormatShowsOnTheToolBars)
{
    const QString family = QFontDatabase().families().value(0);
    ASSERT_FALSE(family.isEmpty());
    window->doFileOpen(templateFile(QStringLiteral("formats.krt")));
    window->resize(900, 700);
    window->show();
    KRTDesignTableView *view = window->designWidget()->bodyView();
    auto *model = dynamic_cast<KRTDesignDataSourceModel *>(view->model());
    ASSERT_TRUE(model);
    // As the format commands write them: expression texts per item.
    const struct {
        int row, column;
        QList<QPair<KRTFormatType, QString>> items;
        // The first row's "10100010010001" reads bold, underline, right (2), vertical centre (3)
        // and auto stretch. In the second, horizontal 0 gives justify and vertical 1 gives top,
        // while cell style 0 keeps the auto stretch that the first row left checked. The rows
        // therefore have to run in this order.
        const char *styles; // see checkedStyles
        const char *size;
    } cases[] = {
        {1, 1,
         {{ftFontName, QLatin1Char('\'') + family + QLatin1Char('\'')},
          {ftFontSize, QStringLiteral("12")},
          {ftFontIsBold, QStringLiteral("True")},
          {ftFontIsUnderLine, QStringLiteral("True")},
          {ftHorzAlignment, QStringLiteral("2")},
          {ftVertAlignment, QStringLiteral("3")},
          {ftCellStyle, QStringLiteral("2")}},
         "10100010010001", "12"},
        // A size without an entry clears the box; a fixed cell style leaves the pair as it was.
        {2, 2,
         {{ftFontSize, QStringLiteral("13")},
          {ftFontIsItalic, QStringLiteral("True")},
          {ftFontIsStrikeOut, QStringLiteral("True")},
          {ftHorzAlignment, QStringLiteral("0")},
          {ftVertAlignment, QStringLiteral("1")},
          {ftCellStyle, QStringLiteral("0")}},
         "01010001100001", ""},
    };
    // All formats are written before any cell is made current, so the tool bars have to follow the
    // move of the current cell and not the writing.
    for (const auto &c : cases)
        for (const auto &item : c.items)
            model->setCellExprFormat({model->index(c.row, c.column)}, item.first, item.second, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        view->setFocus();
        view->setCurrentIndex(model->index(c.row, c.column));
        EXPECT_EQ(window->checkedStyles().toStdString(), c.styles);
        EXPECT_EQ(window->sizeBox()->currentText().toStdString(), c.size);
    }
    // Cell (2, 2) has no font name of its own, so the family is checked after going back to the
    // cell that has one.
    view->setCurrentIndex(model->index(1, 1));
    EXPECT_EQ(window->familyList()->currentFont().family().toStdString(), family.toStdString());
}

TEST_F(KrtDesignerBaseWindow, FrameLinesPassTheBoxWidthAndTheThickLineTwice)
{
    window->doFileOpen(templateFile(QStringLiteral("lines.krt")));
    window->resize(900, 700);
    window->show();
    KRTDesignTableView *view = window->designWidget()->bodyView();
    auto *model = dynamic_cast<KRTDesignDataSourceModel *>(view->model());
    ASSERT_TRUE(model);
    window->lineWidthBox()->setCurrentLineWidth(2);
    ASSERT_EQ(window->lineWidthBox()->currentLineWidth(), 2);
    QUndoStack *stack = window->designWidget()->undoStack();
    const struct {
        const char *what;
        void (TestDesigner::*command)();
        const char *undoText; // the fixed macro text; null: no macro
        KRTFormatType item;
        const char *width;
    } cases[] = {
        {"left", &TestDesigner::leftFrameline, "Left Frame line", ftLeftLineWidth, "2"},
        {"thick", &TestDesigner::boldFrameline, "Bold Frame line", ftLeftLineWidth, "4"},
        {"left diagonal", &TestDesigner::leftDiagonalline, nullptr, ftDiagonalWidth, "2"},
        {"none", &TestDesigner::noFrameline, "No Frame line", ftLeftLineWidth, "0"},
    };
    // The rows share one cell. By the time "none" runs its left line is 4 wide, so the 0 it
    // expects is a real change and not the starting state.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        view->setFocus();
        view->setCurrentIndex(model->index(1, 1));
        view->selectionModel()->select(model->index(1, 1), QItemSelectionModel::ClearAndSelect);
        const int before = stack->count();
        (window.get()->*c.command)();
        // A command adds one entry to the stack however many format items it writes, so one undo
        // step takes it back.
        ASSERT_EQ(stack->count(), before + 1);
        if (c.undoText)
            EXPECT_EQ(stack->text(before).toStdString(), c.undoText);
        else
            EXPECT_EQ(stack->command(before)->childCount(), 0);
        KRTCellExprFormat format = window->metaData().detailBand().designMatrix().cells(1, 1).exprFormat();
        EXPECT_EQ(format.expr(c.item).toStdString(), c.width);
    }
}

TEST_F(KrtDesignerBaseWindow, RenamingTakesOnlyAnAcceptedNameThatIsNotEmpty)
{
    window->doFileOpen(templateFile(QStringLiteral("named.krt")));
    QString seeded;
    const struct {
        const char *typed;
        bool accept;
        bool renamed;
        const char *name;
    } cases[] = {
        {"改名", false, false, "订单"},
        {"", true, false, "订单"},
        {"改名", true, true, "改名"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Reopening brings back the stored name and a clear flag for each row, as no rename here
        // is saved.
        window->doFileOpen(path(QStringLiteral("named.krt")));
        handler = [&](QWidget *w) {
            auto *dialog = qobject_cast<KRTSetReportNameDialog *>(w);
            if (!dialog)
                return int(QDialog::Rejected);
            // Read before the text is replaced, to show that the dialog opens with the current
            // report name.
            seeded = dialog->nameEdit()->text();
            dialog->nameEdit()->setText(QString::fromUtf8(c.typed));
            if (!c.accept)
                return int(QDialog::Rejected);
            // The dialog's own slot decides about the typed name, and the result it sets is passed
            // on. For the empty name the command has to return false whichever of the two turns it
            // down.
            dialog->yesClicked();
            return dialog->result();
        };
        EXPECT_EQ(window->setReportName(), c.renamed);
        EXPECT_EQ(seeded, QStringLiteral("订单"));
        EXPECT_EQ(window->metaData().name(), QString::fromUtf8(c.name));
        EXPECT_EQ(window->isTemplateModified(), c.renamed);
    }
}

TEST_F(KrtDesignerBaseWindow, LineWrapAndAutoStretchActAsAPair)
{
    QAction *wrap = window->styleActions()[12];
    QAction *stretch = window->styleActions()[13];
    // Without a surface auto stretch only checks line wrap.
    wrap->setChecked(false);
    stretch->setChecked(true);
    window->cellautostretch();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_TRUE(stretch->isChecked());

    window->fileNew();
    const struct {
        const char *what;
        bool stretchClickedTo; // the action toggles before its command runs
        bool wrapCommand;
        bool wrap, stretch;
    } cases[] = {
        {"stretch on", true, false, false, true},
        {"stretch off", false, false, true, false},
        {"wrap again", false, true, true, false},
        {"wrap after stretch", true, true, true, false},
    };
    // The state carries over from row to row. Switching stretch on unchecks wrap and switching it
    // off checks wrap again; the last row checks stretch by hand first, so the wrap command has
    // something to undo.
    for (const auto &c : cases) {
        // Nothing is connected to these actions here, so setting the check mark runs no command.
        // It only imitates the toggle that precedes one.
        stretch->setChecked(c.stretchClickedTo);
        if (c.wrapCommand)
            window->cellLinewrap();
        else
            window->cellautostretch();
        EXPECT_EQ(wrap->isChecked(), c.wrap) << c.what;
        EXPECT_EQ(stretch->isChecked(), c.stretch) << c.what;
    }
}

TEST_F(KrtDesignerBaseWindow, ReportWindowsAreMadeOnceAsWindowsOfTheirOwnAndTheirOkCounts)
{
    // Without a surface the cell picture waits for one.
    window->setCellBackgroundImage();
    EXPECT_TRUE(window->findChildren<KRTCellImageDialog *>().isEmpty());

    window->doFileOpen(templateFile(QStringLiteral("windows.krt")));
    const struct {
        const char *what;
        void (TestDesigner::*command)();
        std::function<QWidget *()> made;
        const char *ok; // the slot of its "ok" button
    } cases[] = {
        {"options", &TestDesigner::reportOption,
         [&]() -> QWidget * { return window->findChild<KRTOptionsWidget *>(); }, "submit"},
        {"watermark", &TestDesigner::setBackGround,
         [&]() -> QWidget * { return window->findChild<KRTBackgroundImageDialog *>(); }, "doSubmit"},
        {"cell picture", &TestDesigner::setCellBackgroundImage,
         [&]() -> QWidget * { return window->findChild<KRTCellImageDialog *>(); }, "doConfirm"},
        {"data", &TestDesigner::observerData,
         [&]() -> QWidget * { return window->findChild<KRTViewerWidget *>(); }, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        (window.get()->*c.command)();
        QWidget *made = c.made();
        ASSERT_TRUE(made);
        // The dialogs are found as children of the designer and yet are windows of their own, so
        // the designer owns them while they float freely.
        EXPECT_TRUE(made->isWindow());
        EXPECT_TRUE(made->isVisible());
        made->hide();
        (window.get()->*c.command)();
        // The second call has to bring back the same object. A new one would leave the hidden one
        // behind as another child.
        EXPECT_EQ(c.made(), made);
        EXPECT_TRUE(made->isVisible());
        EXPECT_FALSE(window->isTemplateModified());
        if (!c.ok)
            continue;
        // Called by name through the meta-object, which works whatever access the slot has.
        ASSERT_TRUE(QMetaObject::invokeMethod(made, c.ok));
        EXPECT_TRUE(window->isTemplateModified());
        // Saving clears the flag, so the next row starts clean.
        ASSERT_TRUE(window->fileSave());
        EXPECT_FALSE(window->isTemplateModified());
    }
    // The windows that hold parts of a template go with it; the data viewer stays.
    window->doFileOpen(path(QStringLiteral("windows.krt")));
    // No event loop runs between the reopening and these checks, so the dialogs have to be gone
    // when doFileOpen returns; a deletion left for later would still be found.
    EXPECT_FALSE(window->findChild<KRTOptionsWidget *>());
    EXPECT_FALSE(window->findChild<KRTBackgroundImageDialog *>());
    EXPECT_FALSE(window->findChild<KRTCellImageDialog *>());
    EXPECT_TRUE(window->findChild<KRTViewerWidget *>());
}

TEST_F(KrtDesignerBaseWindow, EveryTemplateChangeSetsTheModifiedFlag)
{
    const QString file = templateFile(QStringLiteral("flag.krt"));
    KRTDesignerBaseWindow::setPrinterListHook([] { return QStringList({QStringLiteral("PDF")}); });
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"undo record", [&] { window->designWidget()->undoStack()->push(new Edit); }},
        {"fixed rows", [&] { window->fixedRow(3); }},
        {"fixed columns", [&] { window->fixedColumn(1); }},
        {"page setup", [&] {
             // Accepts without touching the printer: an accepted page setup counts as a change
             // even if no value differs.
             handler = [](QWidget *) { return int(QDialog::Accepted); };
             window->pageSetup();
         }},
        // What the panels, dialogs and surface boxes write straight into the template.
        {"name on the template", [&] { window->metaData().setName(QStringLiteral("直接")); }},
        {"page header display", [&] { window->metaData().pageBands().pageHeader().setDisplayType(pdtFirstOthers); }},
        {"parameters", [&] {
             handler = [&](QWidget *) {
                 // The parameter is added while the dialog is being answered, as a real dialog
                 // would write it straight into the template.
                 window->metaData().metaParameters().add(QStringLiteral("Year"), rdtInteger);
                 return int(QDialog::Accepted);
             };
             window->editParameters();
         }},
    };
    for (const auto &c : cases) {
        // Clears the flag, but not the earlier changes: the rows save into the same file, so what
        // they write adds up.
        window->doFileOpen(file);
        EXPECT_FALSE(window->isTemplateModified()) << c.what;
        c.change();
        EXPECT_TRUE(window->isTemplateModified()) << c.what;
        ASSERT_TRUE(window->fileSave()) << c.what;
        EXPECT_FALSE(window->isTemplateModified()) << c.what;
    }
    // Looking at cells and dialogs that change nothing leave it clear.
    window->resize(900, 700);
    window->show();
    KRTDesignTableView *view = window->designWidget()->bodyView();
    view->setFocus();
    // Two different cells, so that the current cell really moves whatever it was before.
    view->setCurrentIndex(view->model()->index(1, 1));
    view->setCurrentIndex(view->model()->index(2, 2));
    window->designWidget()->onSelectBodyAllClicked();
    handler = [](QWidget *) { return int(QDialog::Rejected); };
    window->editParameters();
    window->pageSetup();
    // The "fixed rows" row already stored this value and saved it, so the call changes nothing and
    // must leave the flag clear. With another number, or without that row, it would be a change.
    window->fixedRow(3);
    EXPECT_FALSE(window->isTemplateModified());
}

} // namespace krtdesignerbasewindow_test

#include "krtdesignerbasewindow_test.moc"
