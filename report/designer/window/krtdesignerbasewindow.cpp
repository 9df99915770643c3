/*
 * Drives a report designer window: it holds one template with its data store and file name, loads
 * and saves them, and passes menu and tool bar commands on to a design widget. fileNew, doFileOpen
 * and passMetaData replace the template in a fixed order: dialogs tied to the old one go, the view
 * is rebuilt, and the clean state is recorded last. Edits are noticed through the widget's undo
 * stack, through commands that mark the template themselves, and through comparing its XML with
 * the text kept at the last clean state. saveAndExit and exitWithoutSave share one flag, so a
 * session ends once.
 */
#include "krtdesignerbasewindow.h"

#include "krtdesignerdocks.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtexprdesignwindow.h" // the panel holds a guarded pointer to it
#include "krtfindandreplacedialog.h"
#include "krtfunctions.h"
#include "krtktbdatasource.h"
#include "krtoptionswidget.h"
#include "krtpicturedialogs.h"
#include "krtpropertiepanel.h"
#include "krtreportparametersdialog.h"
#include "krtreportwidget.h"
#include "krtviewerwidget.h"
#include "ktb/ktb.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnwidget/kvnpickers.h"
#include "kvnxml/kvnxml.h"
#include "modal/kmodal.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUndoGroup>
#include <QUndoStack>

#include <cmath>
#include <memory>

namespace {

// The context is spelled out because the free helpers have no class of their own to take it from;
// they share the translations filed under the window's name.
QString designerText(const char *text)
{
    return QCoreApplication::translate("KRTDesignerBaseWindow", text);
}

// A function-local static, so there is one hook for the whole process, built on first use. While
// it is empty, pageSetup asks Qt for the printers.
KRTDesignerBaseWindow::PrinterListHook &designerPrinterHook()
{
    static KRTDesignerBaseWindow::PrinterListHook hook;
    return hook;
}

XMLPersistent designerPersistence(const KRTMetaData &metaData)
{
    void *out = nullptr;
    IKRTMetaData *object = static_cast<IKRTMetaData *>(metaData);
    // Covers a null template, a refused query and a query that reports success but leaves the
    // pointer unset, which is why out starts as null.
    if (!object || object->QueryInterface(IID_IXMLPersistent, &out) != S_OK || !out)
        krtError(designerText("The template cannot be written as XML"));
    return XMLPersistent(static_cast<IXMLPersistent *>(out), true);
}

// A document with the root element "Report" holding the template.
QDomDocument designerDocument(const KRTMetaData &metaData)
{
    QDomDocument document = createXMLDocument(true, true);
    QDomElement root = document.createElement(QStringLiteral("Report"));
    document.appendChild(root);
    designerPersistence(metaData).saveToXMLNode(root);
    return document;
}

// Ignores case, so "A.KRT" matches too. saveTemplateTo asks this before the .xml test, so a name
// holding both goes to the engine's own writer.
bool isEngineTemplateName(const QString &name)
{
    return name.contains(QLatin1String(".krt"), Qt::CaseInsensitive);
}

bool isXmlTemplateName(const QString &name)
{
    return name.contains(QLatin1String(".xml"), Qt::CaseInsensitive);
}

// Tenths of a millimetre from millimetres, truncated as the page setting stores them; the
// small allowance keeps a margin that went through the printer unchanged from losing a tenth
// to binary rounding.
int marginTenths(qreal millimetres)
{
    // For example 9.99999999 mm gives 99.9999999, and the allowance lifts it over 100, so the
    // result is 100 and not 99. A real fraction is still cut: 9.99 mm gives 99.
    return int(std::floor(millimetres * 10.0 + 1e-6));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Temporary files

QString KRTDesignerTempFileHelper::m_curFile;
bool KRTDesignerTempFileHelper::m_bState = false;

QString KRTDesignerTempFileHelper::tempFolder()
{
    // Created on first use (mode 0700) and removed with everything in it when the process ends.
    static std::unique_ptr<QTemporaryDir> folder(
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/KRTDesigner-XXXXXX")));
    // An unusable folder gives an empty string, which getTempFile passes on as "no temporary
    // file". The closing slash lets a file name be appended directly.
    return folder->isValid() ? folder->path() + QLatin1Char('/') : QString();
}

// Works out a path from the ending alone and creates no file. "/data/sales.xrf" gives
// "KRTDesignerMainWindowTemp.krt" in the temporary folder, as .xrf shares the krt ending; names
// with the same ending therefore share one path. Any other ending gives an empty string.
QString KRTDesignerTempFileHelper::getTempFile(const QString &fileName)
{
    // The member is static and outlives the call; without this an unsupported name would return
    // the path of the call before.
    m_curFile.clear();
    QString ending;
    if (fileName.endsWith(QLatin1String(".krt"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String(".xrf"), Qt::CaseInsensitive))
        ending = QStringLiteral("krt");
    else if (fileName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        ending = QStringLiteral("xml");
    // The folder is asked for only when the ending is known, so an unsupported name does not
    // create a directory.
    const QString folder = ending.isEmpty() ? QString() : tempFolder();
    if (!folder.isEmpty())
        m_curFile = folder + QStringLiteral("KRTDesignerMainWindowTemp.") + ending;
    return m_curFile;
}

// ---------------------------------------------------------------------------------------------
// Construction and state

void KRTDesignerBaseWindow::setPrinterListHook(PrinterListHook hook)
{
    // Applies to every designer window in the process; passing an empty hook brings back the
    // system's printer list.
    designerPrinterHook() = std::move(hook);
}

// Starts with an empty grid template so that commands which need one work before a file is opened.
// No view is built here and no file name is set.
KRTDesignerBaseWindow::KRTDesignerBaseWindow() : m_metaData(newMetaData()) {}

KRTDesignerBaseWindow::~KRTDesignerBaseWindow()
{
    QObject::disconnect(m_designWatch);
    QObject::disconnect(m_stackWatch);
    // The widget is not deleted here, so its stack would otherwise stay in the group after this
    // window is gone.
    if (m_designWidget && m_undoGroup)
        m_undoGroup->removeStack(m_designWidget->undoStack());
    // Both calls below still need members of this window: the recent list, and the file name from
    // which the temporary path is worked out.
    writeSettings();
    freeTempFile();
    releaseTemplateWindows();
}

// Call this before m_metaData is replaced or dropped. Clearing the pointers makes the next command
// build a new dialog for the new template, and keeps isTemplateModified from asking a dialog that
// belonged to the old one.
void KRTDesignerBaseWindow::releaseTemplateWindows()
{
    // They hold parts of the template that live only as long as it does.
    delete m_optionsWidget;
    m_optionsWidget = nullptr;
    delete m_backgroundDialog;
    m_backgroundDialog = nullptr;
    delete m_cellImageDialog;
    m_cellImageDialog = nullptr;
}

KRTMetaData KRTDesignerBaseWindow::newMetaData()
{
    return krtEngine().createMetaData(ritGrid);
}

// Reading and writing the settings use the same pair of names; changing either one leaves the
// stored recent files behind.
QString KRTDesignerBaseWindow::settingsOrganizationName()
{
    return QStringLiteral("Korvan Software Inc.");
}

QString KRTDesignerBaseWindow::settingsApplicationName()
{
    return QStringLiteral("KRTDesigner");
}

// Falls back to the home folder when the platform names no documents folder. The result ends in a
// slash, so fileNew can append a file name to it.
QString KRTDesignerBaseWindow::newFileFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Runs a command and turns whatever it throws into a message box and a false result, so no
// exception from the command travels on into the caller.
bool KRTDesignerBaseWindow::runGuarded(const std::function<void()> &command)
{
    QString message;
    try {
        command();
        return true;
    } catch (const KVNException &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = designerText("An unknown error occurred.");
    }
    // Shown after the handlers have ended, so the box does not run its event loop while an
    // exception is still being handled.
    showError(message, parent());
    return false;
}

// Asks the cheapest source first: the flag, then the dialogs, then a full XML text of the
// template. The m_submittedAtSave slots are 0 for options, 1 for background and 2 for cell image;
// a dialog already confirmed at the last clean state no longer counts by itself.
bool KRTDesignerBaseWindow::isTemplateModified() const
{
    if (m_modified)
        return true;
    // The option and picture windows write into the template on "ok" without a record.
    if ((m_optionsWidget && m_optionsWidget->doSubmitted() && !m_submittedAtSave[0])
        || (m_backgroundDialog && m_backgroundDialog->doSubmitted() && !m_submittedAtSave[1])
        || (m_cellImageDialog && m_cellImageDialog->confirmed() && !m_submittedAtSave[2]))
        return true;
    // Catches what the flag and the dialogs miss, such as a second "ok" in a window that already
    // counted as submitted at the last save.
    return templateText() != m_savedText;
}

// Gives the text used as the mark of a clean state. It builds the whole XML on each call, so it is
// not meant for frequent polling.
QString KRTDesignerBaseWindow::templateText() const
{
    if (m_metaData.isNull())
        return QString();
    try {
        return KRTMetaData(m_metaData).xML();
    } catch (const KVNException &) {
        // An empty text also stands for a template that cannot be written. If that was so at the
        // last clean state and still is, the two texts are equal and no change is reported.
        return QString();
    }
}

// Clearing does more than reset the flag: it takes a new baseline from the current template and
// dialogs. It must therefore run after m_metaData has its final value. Passing true leaves the
// baseline alone.
void KRTDesignerBaseWindow::setTemplateModified(bool modified)
{
    m_modified = modified;
    if (!modified) {
        m_savedText = templateText();
        m_submittedAtSave[0] = m_optionsWidget && m_optionsWidget->doSubmitted();
        m_submittedAtSave[1] = m_backgroundDialog && m_backgroundDialog->doSubmitted();
        m_submittedAtSave[2] = m_cellImageDialog && m_cellImageDialog->confirmed();
    }
    // Only a host that gave the window a title with the "[*]" mark wants it shown there.
    QWidget *window = parent();
    if (window && window->windowTitle().contains(QLatin1String("[*]")))
        window->setWindowModified(modified);
}

// Switches the window to another widget, or detaches it when given null. The previous widget is
// not deleted; a caller that wants it gone keeps its own pointer, as exitWithoutSave does.
void KRTDesignerBaseWindow::setDesignWidget(KRTDesignWidget *widget)
{
    // Both connections run lambdas that capture this without naming a receiver object, so Qt does
    // not end them when the window goes. The handles are kept for that purpose and are cut here
    // and in the destructor.
    QObject::disconnect(m_designWatch);
    QObject::disconnect(m_stackWatch);
    m_designWidget = widget;
    if (!widget)
        return;
    // The comparison makes sure that the end of one widget does not clear a pointer that already
    // names another.
    m_designWatch = QObject::connect(widget, &QObject::destroyed, [this, widget] {
        if (m_designWidget == widget)
            m_designWidget = nullptr;
    });
    // Every recorded edit changes the template; a stack emptied by a reload of the grids does not.
    QUndoStack *stack = widget->undoStack();
    // Suppose the stack was saved at index 4. An edit moves it to 5, which is not clean, so the
    // template is marked. Undoing back to 4 marks nothing, but the flag set at 5 stays until
    // setTemplateModified(false).
    m_stackWatch = QObject::connect(stack, &QUndoStack::indexChanged, [this, stack] {
        if (!stack->isClean())
            markTemplateModified();
    });
}

// ---------------------------------------------------------------------------------------------
// Templates in and out

void KRTDesignerBaseWindow::fileNew()
{
    // Both engine objects are made before any member changes, so an exception here leaves the
    // current template, store and dialogs in place.
    KRTMetaData fresh = newMetaData();
    KRTDataStore store = krtEngine().createDataStore();
    releaseTemplateWindows();
    m_metaData = fresh;
    m_dataStore = store;
    // The name is where fileSave will write; nothing is created now. As long as no such file
    // exists, updateRecentFileActions drops the entry from the recent list again.
    recordCurrentFile(newFileFolder() + QStringLiteral("newKrtFile.krt"));
    createView();
    // Taken again after createView, so whatever building the view does to the template counts as
    // its starting state.
    setTemplateModified(false);
}

// Takes over a report widget's template for editing. The copy is made and compiled before any
// member changes, so a failure up to that point leaves the session as it was. The data store is
// shared with the widget, not copied.
void KRTDesignerBaseWindow::passMetaData(KRTReportWidget *widget, QString &fileName)
{
    if (!widget)
        return;
    const KRTMetaData source = widget->metaData();
    // The designer edits a copy; the widget's template stays as it is until saveAndExit.
    KRTMetaData copy = newMetaData();
    // The copy goes through XML: the source is written under a root element and a fresh template
    // reads that element back, so the two share no parts.
    QDomDocument document = designerDocument(source);
    QDomElement root = document.documentElement();
    designerPersistence(copy).loadFromXMLNode(root);
    KRTPageBuilder builder = widget->pageBuilder();
    // When the widget has a page builder it works on the copy, before the view is built from it.
    if (!builder.isNull())
        builder.compile(copy);

    releaseTemplateWindows();
    // saveAndExit hands the result back only if both the pointer and the guard are set.
    m_sourceWidget = widget;
    m_sourceGuard = widget;
    m_sourceMetaData = source;
    m_metaData = copy;
    m_dataStore = widget->dataStore();
    recordCurrentFile(fileName);
    createView();

    KRTDesignMatrix matrix = m_metaData.detailBand().designMatrix();
    if (m_rowsItem) {
        // Filling the box is not a user's edit; with signals on, its change handlers would run as
        // if it were.
        const QSignalBlocker blocker(m_rowsItem->spinBox());
        // The boxes count without the first fixed row or column, so 3 fixed rows show as 2.
        // fixedRow and fixedColumn add the 1 back.
        m_rowsItem->spinBox()->setValue(matrix.fixedRows() - 1);
    }
    if (m_columnsItem) {
        const QSignalBlocker blocker(m_columnsItem->spinBox());
        m_columnsItem->spinBox()->setValue(matrix.fixedCols() - 1);
    }
    setTemplateModified(false);
}

void KRTDesignerBaseWindow::fileOpen()
{
    const QString path = kmodal::getOpenFileName(parent(), designerText("Open File..."), QString(),
                                                 designerText("Report-Files (*.krt *.xml);;All Files (*)"));
    // Cancelling the file dialog gives an empty path.
    if (path.isEmpty())
        return;
    doFileOpen(path);
}

// Replaces the template only; the data store stays, unlike in fileNew. Exceptions from loading go
// on to the caller.
void KRTDesignerBaseWindow::doFileOpen(const QString &path)
{
    if (path.isEmpty())
        return;
    // Loaded into a template of its own: a file that does not load changes nothing, and a later
    // save cannot overwrite it with a partial template.
    KRTMetaData fresh = newMetaData();
    fresh.loadFromFile(path);
    // Comes after the load, so a file that fails to load does not enter the recent list or become
    // the target of the next save.
    recordCurrentFile(path);
    releaseTemplateWindows();
    m_metaData = fresh;
    createView();
    // recordCurrentFile ran while m_metaData was still the old template, so the baseline it took
    // belongs to that one. This call takes the baseline of the loaded template.
    setTemplateModified(false);
}

void KRTDesignerBaseWindow::recentOpenTriggered(QString path)
{
    doFileOpen(path);
}

bool KRTDesignerBaseWindow::fileSaveAs()
{
    return true;
}

void KRTDesignerBaseWindow::doPreview() {}

// Returns false with the reason in error, which must not be null. The target changes only when
// commit succeeds; on the other ways out QSaveFile discards what was written.
bool KRTDesignerBaseWindow::writeXmlFile(const QString &fileName, QString *error)
{
    const QDomDocument document = designerDocument(m_metaData);
    // Through a temporary file: a failed write keeps the old file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QTextStream stream(&file);
    // The encoding follows the document's XML declaration and not the stream's own setting, so the
    // declaration matches the bytes.
    document.save(stream, 4, QDomNode::EncodingFromDocument);
    // The stream buffers its text; it has to reach the file before the status is read and commit
    // closes the file.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Picks the writer by the file name. Reasons from each branch are gathered in one string, so a
// failed save shows a single message box.
bool KRTDesignerBaseWindow::saveTemplateTo(const QString &fileName)
{
    QString reason;
    if (isEngineTemplateName(fileName)) {
        try {
            m_metaData.saveToFile(fileName);
            // Covers a save that returns without an exception although no file is there.
            if (QFileInfo(fileName).isFile())
                return true;
            reason = designerText("The file was not written.");
        } catch (const KVNException &e) {
            reason = e.message();
        }
    } else if (isXmlTemplateName(fileName)) {
        if (writeXmlFile(fileName, &reason))
            return true;
    } else {
        reason = designerText("A template file name ends in .krt or .xml.");
    }
    showError(designerText("The report cannot be saved to %1: %2").arg(QDir::toNativeSeparators(fileName), reason),
              parent());
    return false;
}

// Returns false only when writing failed. A null template counts as saved, and with no file name
// nothing is written but the current state becomes the clean one, so saveAndExit can go on in both
// cases.
bool KRTDesignerBaseWindow::fileSave()
{
    if (m_metaData.isNull())
        return true;
    if (!m_curFile.isEmpty() && !saveTemplateTo(m_curFile))
        return false;
    // Marks the current index as the saved one; the watcher in setDesignWidget asks isClean to
    // tell edits from a return to this state.
    if (m_designWidget)
        m_designWidget->undoStack()->setClean();
    setTemplateModified(false);
    return true;
}

// Writes without adopting the name: m_curFile, the recent list and the modified state stay as they
// are.
bool KRTDesignerBaseWindow::saveToFile(QString &fileName)
{
    if (fileName.isEmpty() || m_metaData.isNull())
        return false;
    return saveTemplateTo(fileName);
}

void KRTDesignerBaseWindow::setCurFile(QString path)
{
    // Must come before the assignment, because freeTempFile works out its path from the old
    // m_curFile.
    freeTempFile();
    m_curFile = path;
}

// Goes further than setCurFile: it also clears the modified state and moves the file to the front
// of the recent list. An empty path changes no recent entries.
void KRTDesignerBaseWindow::recordCurrentFile(QString path)
{
    freeTempFile();
    m_curFile = path;
    setTemplateModified(false);
    if (m_curFile.isEmpty())
        return;
    // Removing first avoids a duplicate: with a, b, c recorded, opening c gives c, a, b.
    m_recentFiles.removeAll(m_curFile);
    m_recentFiles.prepend(m_curFile);
    updateRecentFileActions();
}

// Cleans the list and then fills the menu slots from it. Entries beyond MaxRecentFiles stay in the
// list, without a slot to show them.
void KRTDesignerBaseWindow::updateRecentFileActions()
{
    // The list comes from the user's settings: anything that is not a file now goes.
    QStringList kept;
    for (const QString &entry : qAsConst(m_recentFiles))
        if (!entry.isEmpty() && entry.size() <= MaxRecentPathLength && !kept.contains(entry)
            && QFileInfo(entry).isFile())
            kept.append(entry);
    m_recentFiles = kept;
    for (int i = 0; i < MaxRecentFiles; ++i) {
        QAction *action = m_recentFileActs[i];
        // A slot may have no action, as a window need not offer all of them.
        if (!action)
            continue;
        if (i < m_recentFiles.size()) {
            const QString &entry = m_recentFiles.at(i);
            // Slot 0 shows as "&1" and the path, which makes the digit its shortcut key. The path
            // goes in last, so a "%1" inside it is not taken for a placeholder.
            action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(entry));
            action->setToolTip(entry);
            // The full path travels with the action, apart from its display text.
            action->setData(entry);
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
}

// Replaces the list in memory, so it belongs before the first file is recorded. It also tells
// writeSettings that the stored entries are already included.
void KRTDesignerBaseWindow::readSettings()
{
    QSettings settings(settingsOrganizationName(), settingsApplicationName());
    m_recentFiles = settings.value(QStringLiteral("recentFiles")).toStringList();
    m_settingsRead = true;
    updateRecentFileActions();
}

void KRTDesignerBaseWindow::writeSettings()
{
    QSettings settings(settingsOrganizationName(), settingsApplicationName());
    // A window that never read the stored list adds its files in front of it instead of
    // replacing what other sessions recorded.
    if (!m_settingsRead) {
        // With c recorded here and a, c stored, the result is c, a: the entries of this window
        // come first and none is doubled.
        const QStringList stored = settings.value(QStringLiteral("recentFiles")).toStringList();
        for (const QString &entry : stored)
            if (!m_recentFiles.contains(entry))
                m_recentFiles.append(entry);
        m_settingsRead = true;
    }
    // Trims from the end, where the entries opened longest ago are.
    while (m_recentFiles.size() > MaxStoredRecentFiles)
        m_recentFiles.removeLast();
    settings.setValue(QStringLiteral("recentFiles"), m_recentFiles);
}

// Removes the temporary file for the current name and its .KTB companion. It has to run before
// m_curFile changes: after a switch from "a.krt" to "b.xml" it would look for the xml file and
// leave the krt one.
void KRTDesignerBaseWindow::freeTempFile()
{
    const QString temp = KRTDesignerTempFileHelper::getTempFile(m_curFile);
    if (temp.isEmpty())
        return;
    const QString companion = extractFilePath(temp) + extractFileNameOnly(temp) + QStringLiteral(".KTB");
    if (QFile::exists(temp))
        QFile::remove(temp);
    if (QFile::exists(companion))
        QFile::remove(companion);
}

// Saves, hands the template back and closes the session. After a failed save m_exited is still
// false, so the user can try again.
void KRTDesignerBaseWindow::saveAndExit()
{
    if (m_exited)
        return;
    // A file that cannot be written keeps the designer open (the message box said why).
    if (!fileSave())
        return;
    // Applies only to a template that came through passMetaData. The save comes first because
    // handBackToWidget may pass on just the file name.
    if (m_sourceWidget && m_sourceGuard)
        handBackToWidget(m_sourceWidget);
    m_sourceMetaData = KRTMetaData();
    m_exited = true;
}

void KRTDesignerBaseWindow::exitWithoutSave()
{
    if (m_exited)
        return;
    // setDesignWidget(nullptr) clears the member, so the pointer is kept here for the delete.
    // Detaching first cuts the watches before the widget and its undo stack go.
    KRTDesignWidget *widget = m_designWidget;
    setDesignWidget(nullptr);
    delete widget;
    releaseTemplateWindows();
    // Released after the widget and the dialogs, which work on parts of it.
    m_metaData = KRTMetaData();
    // With no template the baseline becomes an empty text, which templateText also returns from
    // now on, so isTemplateModified answers false.
    setTemplateModified(false);
    m_exited = true;
}

// ---------------------------------------------------------------------------------------------
// Report commands

bool KRTDesignerBaseWindow::setReportName()
{
    if (m_metaData.isNull())
        return false;
    QString name = m_metaData.name();
    // Cancelling, an empty name and an unchanged name all leave the template unmarked.
    if (!askReportName(name) || name.isEmpty() || name == m_metaData.name())
        return false;
    m_metaData.setName(name);
    markTemplateModified();
    return true;
}

void KRTDesignerBaseWindow::editParameters()
{
    if (m_metaData.isNull())
        return;
    KRTParameters parameters = m_metaData.metaParameters();
    // The dialog's result code does not tell whether the list changed, so its text before and
    // after is compared.
    const QString before = parameters.xML();
    KRTSetReportParametersDialog dialog(parent());
    dialog.setDataSource(parameters);
    kmodal::runModal(&dialog);
    // The dialog edits the template's own list as the user goes.
    if (parameters.xML() != before)
        markTemplateModified();
}

// Keeps one window per template and reloads it on each call. It is not modal: the method returns
// at once, and a later "ok" is noticed by isTemplateModified.
void KRTDesignerBaseWindow::reportOption()
{
    if (m_metaData.isNull())
        return;
    if (!m_optionsWidget) {
        m_optionsWidget = new KRTOptionsWidget(parent());
        // Without this flag a widget with a parent would be drawn inside it and not as a window of
        // its own.
        m_optionsWidget->setWindowFlags(m_optionsWidget->windowFlags() | Qt::Window);
    }
    m_optionsWidget->show();
    m_optionsWidget->loadOptions(m_metaData.options());
}

void KRTDesignerBaseWindow::setBackGround()
{
    if (m_metaData.isNull())
        return;
    if (!m_backgroundDialog)
        m_backgroundDialog = new KRTBackgroundImageDialog(parent());
    m_backgroundDialog->show();
    m_backgroundDialog->loadWaterMark(m_metaData.waterMark());
}

void KRTDesignerBaseWindow::setCellBackgroundImage()
{
    if (!m_designWidget)
        return;
    if (!m_cellImageDialog)
        m_cellImageDialog = new KRTCellImageDialog(parent());
    m_cellImageDialog->show();
    // Loaded on each call, so a dialog that is already open moves on to the cell that is current
    // now.
    m_cellImageDialog->loadCell(m_designWidget->currentCell());
}

void KRTDesignerBaseWindow::observerData()
{
    if (!m_dataViewer) {
        m_dataViewer = new KRTViewerWidget(parent());
        m_dataViewer->setWindowFlags(m_dataViewer->windowFlags() | Qt::Window);
    }
    // A visible viewer is left as it is; a hidden one gets the current store before it is shown.
    if (m_dataViewer->isVisible())
        return;
    m_dataViewer->initData(m_dataStore);
    m_dataViewer->show();
}

void KRTDesignerBaseWindow::pageSetup()
{
    if (m_metaData.isNull())
        return;
    // Used only to learn whether there is a printer at all; the dialog below does not get this
    // list.
    const QStringList printers =
        designerPrinterHook() ? designerPrinterHook()() : QPrinterInfo::availablePrinterNames();
    if (printers.isEmpty())
        krtError(designerText("本地没有安装打印机设备，请安装后重试！"), -1);

    KRTPageSetting setting = m_metaData.pageSetting();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPageOrientation(setting.orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // The template keeps tenths of a millimetre: 254 becomes 25.4 mm here, and marginTenths turns
    // it back into 254.
    printer.setPageMargins(QMarginsF(setting.leftMargin() / 10.0, setting.topMargin() / 10.0,
                                     setting.rightMargin() / 10.0, setting.bottomMargin() / 10.0),
                           QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, parent());
    // Cancelling returns before any setter runs, so the template keeps its page setting.
    if (kmodal::runModal(&dialog) != QDialog::Accepted)
        return;
    // The dialog writes the user's choices into the printer, so the layout is read only after it
    // was accepted.
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    setting.setLeftMargin(marginTenths(margins.left()));
    setting.setTopMargin(marginTenths(margins.top()));
    setting.setRightMargin(marginTenths(margins.right()));
    setting.setBottomMargin(marginTenths(margins.bottom()));
    setting.setOrientation(layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait);
    // The paper is stored as the number of its QPageSize id.
    setting.setPaperNum(int(layout.pageSize().id()));
    markTemplateModified();
}

// Loads a KTB file and makes one data source for each table of each database: two databases with 3
// and 1 tables give 4 sources. The members change only after all of them are in the new store.
void KRTDesignerBaseWindow::referToKTB()
{
    const QString path = kmodal::getOpenFileName(parent(), designerText("Open File"), QString(),
                                                 designerText("KTB Files (*.ktb)"));
    if (path.isEmpty())
        return;
    // A store of its own: the designer may share the report widget's store, which stays the
    // host's; and a file that does not load leaves the current data as they are.
    KRTDataStore store = krtEngine().createDataStore();
    auto model = std::make_shared<KTBModel>(ktbEngine().createModel(false, KXPEngine()));
    KTBModelPersistent(*model).loadFromFile(path, false, false);
    for (int d = 0; d < model->databaseCount(); ++d) {
        const KTBTables tables = model->databases(d).tables();
        for (int t = 0; t < tables.count(); ++t) {
            auto *source = new CKRTKTBDataSource(tables.items(t).createView(QString()));
            store.add(KRTDataSource(static_cast<IKRTDataSource *>(source)), QString(), QString());
        }
    }
    // The window keeps the model because the sources in the store were made from its tables.
    m_referredModel = model;
    m_dataStore = store;
    // The widget, the panel and an open viewer were each given the former store, so each is handed
    // the new one.
    if (m_designWidget)
        m_designWidget->setDataStore(store);
    shareDataStoreWithPanel();
    // An open viewer is refreshed here because observerData returns early for it; a closed one is
    // filled and opened by that call.
    if (m_dataViewer && m_dataViewer->isVisible())
        m_dataViewer->initData(store);
    observerData();
}

// Takes the value of the box, which leaves out the first fixed row: 2 means 3 fixed rows. An equal
// count returns early, so setting the same value again does not mark the template.
void KRTDesignerBaseWindow::fixedRow(int value)
{
    if (m_metaData.isNull())
        return;
    KRTDesignMatrix matrix = m_metaData.detailBand().designMatrix();
    if (matrix.fixedRows() == value + 1)
        return;
    matrix.setFixedRows(value + 1);
    markTemplateModified();
}

void KRTDesignerBaseWindow::fixedColumn(int value)
{
    if (m_metaData.isNull())
        return;
    KRTDesignMatrix matrix = m_metaData.detailBand().designMatrix();
    if (matrix.fixedCols() == value + 1)
        return;
    matrix.setFixedCols(value + 1);
    markTemplateModified();
}

void KRTDesignerBaseWindow::propertiePanel()
{
    if (m_propertyDock && m_propertiePanelAct)
        m_propertyDock->setVisible(m_propertiePanelAct->isChecked());
}

// The reverse of propertiePanel: the action follows the dock, for example after the user closed
// the dock itself.
void KRTDesignerBaseWindow::isPropertiePanelClosed()
{
    if (m_propertyDock && m_propertiePanelAct)
        m_propertiePanelAct->setChecked(m_propertyDock->isVisible());
}

void KRTDesignerBaseWindow::pageDesign()
{
    if (m_designWidget && m_pageDesignAct)
        m_designWidget->setPageDesign(m_pageDesignAct->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Cell format

void KRTDesignerBaseWindow::setFormat(int type, bool value)
{
    // Formats are passed on as text, so the two states become words.
    setFormat(type, value ? QStringLiteral("True") : QStringLiteral("False"));
}

namespace {
bool designerActionChecked(const QAction *action)
{
    // A window without the action counts as unchecked, so fontBold then sets "False".
    return action && action->isChecked();
}
} // namespace

void KRTDesignerBaseWindow::fontFamily(const QString &family) { setFormat(ftFontName, family); }
void KRTDesignerBaseWindow::fontSize(const QString &size) { setFormat(ftFontSize, size); }
void KRTDesignerBaseWindow::fontBold() { setFormat(ftFontIsBold, designerActionChecked(m_boldAct)); }
void KRTDesignerBaseWindow::fontItalic() { setFormat(ftFontIsItalic, designerActionChecked(m_italicAct)); }
void KRTDesignerBaseWindow::fontUnderline() { setFormat(ftFontIsUnderLine, designerActionChecked(m_underlineAct)); }
void KRTDesignerBaseWindow::fontStrikeOut() { setFormat(ftFontIsStrikeOut, designerActionChecked(m_strikeOutAct)); }

// Stored as a decimal number in text form. rgb() drops any transparency, and an invalid colour
// would come out as black, which is why setColorfont checks first.
void KRTDesignerBaseWindow::fontColor(const QColor &colour)
{
    setFormat(ftFontColor, QString::number(turnRgb(colour.rgb())));
}

void KRTDesignerBaseWindow::backColor(const QColor &colour)
{
    setFormat(ftBackColor, QString::number(turnRgb(colour.rgb())));
}

void KRTDesignerBaseWindow::setColorfont(const QColor &colour)
{
    // A cancelled colour dialog returns an invalid colour; the cell then keeps the one it has.
    if (colour.isValid())
        fontColor(colour);
}

void KRTDesignerBaseWindow::setBackColor(const QColor &colour)
{
    if (colour.isValid())
        backColor(colour);
}

// The codes do not follow screen order: 1 is left, 2 right and 3 centre. 0 belongs to the justify
// button, which updateFontPropertieBar checks for haGeneral. The vertical codes below run the same
// way, with vaDefault for 0.
void KRTDesignerBaseWindow::hAlignLeft() { setFormat(ftHorzAlignment, QStringLiteral("1")); }
void KRTDesignerBaseWindow::hAlignCenter() { setFormat(ftHorzAlignment, QStringLiteral("3")); }
void KRTDesignerBaseWindow::hAlignRight() { setFormat(ftHorzAlignment, QStringLiteral("2")); }
void KRTDesignerBaseWindow::hAlignJustify() { setFormat(ftHorzAlignment, QStringLiteral("0")); }
void KRTDesignerBaseWindow::vAlignTop() { setFormat(ftVertAlignment, QStringLiteral("1")); }
void KRTDesignerBaseWindow::vAlignCenter() { setFormat(ftVertAlignment, QStringLiteral("3")); }
void KRTDesignerBaseWindow::vAlignBottom() { setFormat(ftVertAlignment, QStringLiteral("2")); }
void KRTDesignerBaseWindow::vAlignJustify() { setFormat(ftVertAlignment, QStringLiteral("0")); }

// Uses a width of 1 when the window has no width box. boldFrameline passes the factor 2, so a
// chosen width of 3 becomes "6".
QString KRTDesignerBaseWindow::lineWidthText(int factor) const
{
    const int width = m_lineWidthBox ? m_lineWidthBox->currentLineWidth() : 1;
    return QString::number(width * factor);
}

// frameLine casts these numbers to CKRTPrevGridLineType, so 0 to 9 must stay in step with that
// enum. This one passes width 0 and ignores the width box.
void KRTDesignerBaseWindow::noFrameline() { frameLine("No Frame line", 0, QStringLiteral("0")); }
void KRTDesignerBaseWindow::leftFrameline() { frameLine("Left Frame line", 1, lineWidthText()); }
void KRTDesignerBaseWindow::rightFrameline() { frameLine("Right Frame line", 2, lineWidthText()); }
void KRTDesignerBaseWindow::topFrameline() { frameLine("Top Frame line", 3, lineWidthText()); }
void KRTDesignerBaseWindow::bottomFrameline() { frameLine("Bottom Frame line", 4, lineWidthText()); }
void KRTDesignerBaseWindow::leftDiagonalline() { frameLine(nullptr, 5, lineWidthText()); }
void KRTDesignerBaseWindow::rightDiagonalline() { frameLine(nullptr, 6, lineWidthText()); }
void KRTDesignerBaseWindow::boldFrameline() { frameLine("Bold Frame line", 7, lineWidthText(2)); }
void KRTDesignerBaseWindow::outFrameline() { frameLine("Out Frame line", 8, lineWidthText()); }
void KRTDesignerBaseWindow::allFrameline() { frameLine("All Frameline", 9, lineWidthText()); }

// Wrapping is set on each call, even if the click has just unchecked the button; it is left by
// choosing stretch.
void KRTDesignerBaseWindow::cellLinewrap()
{
    if (m_lineWrapAct)
        m_lineWrapAct->setChecked(true);
    if (m_designWidget)
        setFormat(ftCellStyle, QStringLiteral("1"));
    if (m_autoStretchAct)
        m_autoStretchAct->setChecked(false);
}

void KRTDesignerBaseWindow::cellautostretch()
{
    if (m_lineWrapAct)
        m_lineWrapAct->setChecked(true);
    if (!m_designWidget)
        return;
    const bool stretch = designerActionChecked(m_autoStretchAct);
    setFormat(ftCellStyle, stretch ? QStringLiteral("2") : QStringLiteral("0"));
    // Keeps the two buttons opposite: wrap is checked exactly when stretch is not.
    if (m_lineWrapAct)
        m_lineWrapAct->setChecked(!stretch);
}

// ---------------------------------------------------------------------------------------------
// Tool bars and the property dock

void KRTDesignerBaseWindow::updateFontPropertieBar()
{
    KRTDesignCell cell = currentCell();
    if (cell.isNull())
        return;
    KRTCellFormat format = cell.format();
    // The cell's format expression is taken into account before the bar is filled, so the buttons
    // are not limited to the plain format.
    KRTDesignWidget::tryEvaluate(format, cell.exprFormat());
    if (m_fontFamilyList)
        m_fontFamilyList->setCurrentFont(QFont(krt::dequotedString(format.fontName(), '\'')));
    // A size that is not in the list, such as 13, gives index -1, which leaves the box without a
    // selection.
    if (m_fontSizeBox)
        m_fontSizeBox->setCurrentIndex(m_fontSizeBox->findText(QString::number(format.fontSize()), Qt::MatchExactly));
    const struct {
        QAction *action;
        bool checked;
    } states[] = {
        {m_boldAct, format.fontIsBold()},
        {m_italicAct, format.fontIsItalic()},
        {m_underlineAct, format.fontIsUnderLine()},
        {m_strikeOutAct, format.fontIsStrikeOut()},
        {m_alignLeftAct, format.horzAlignment() == haLeft},
        {m_alignCenterAct, format.horzAlignment() == haCenter},
        {m_alignRightAct, format.horzAlignment() == haRight},
        {m_alignJustifyAct, format.horzAlignment() == haGeneral},
        {m_alignTopAct, format.vertAlignment() == vaTop},
        {m_alignVCenterAct, format.vertAlignment() == vaCenter},
        {m_alignBottomAct, format.vertAlignment() == vaBottom},
        {m_alignVJustifyAct, format.vertAlignment() == vaDefault},
    };
    // setChecked does not emit triggered, so commands connected to that signal do not write the
    // format back into the cell.
    for (const auto &state : states)
        if (state.action)
            state.action->setChecked(state.checked);
}

void KRTDesignerBaseWindow::updateCellStyleBar()
{
    KRTDesignCell cell = currentCell();
    if (cell.isNull())
        return;
    KRTCellFormat format = cell.format();
    KRTDesignWidget::tryEvaluate(format, cell.exprFormat());
    const KRTCellStyle style = format.cellStyle();
    // Other styles belong to neither button, so both keep their state.
    if (style != csAutoWrap && style != csAutoStretch)
        return;
    if (m_lineWrapAct)
        m_lineWrapAct->setChecked(style == csAutoWrap);
    if (m_autoStretchAct)
        m_autoStretchAct->setChecked(style == csAutoStretch);
}

// Header, detail and footer selections fall together into one row or column type. The value 0
// means there is nothing to show; propertyDockTitle turns it into an empty title.
EnShowPropType KRTDesignerBaseWindow::propertieShowType(KRTReportDesignSelectData *data) const
{
    if (!data)
        return EnShowPropType(0);
    switch (data->selectType()) {
    case rdstDetailRow:
    case rdstHeaderRow:
    case rdstFooterRow:
        return esptRow;
    case rdstHeaderColumn:
    case rdstFooterColumn:
    case rdstDetailColumn:
        return esptColumn;
    case rdstReport:
        return esptReport;
    default:
        return EnShowPropType(0);
    }
}

QString KRTDesignerBaseWindow::propertyDockTitle(KRTDesignSelectType type)
{
    // Decided by the argument alone, so it works without a widget; the other titles depend on what
    // the widget has selected.
    if (type == dstCell)
        return designerText("Cell properties");
    if (!m_designWidget)
        return QString();
    switch (propertieShowType(&m_designWidget->designSelectData())) {
    case esptRow:
        return designerText("Row properties");
    case esptColumn:
        return designerText("Column Properties");
    case esptReport:
        return designerText("Report properties");
    default:
        return QString();
    }
}

void KRTDesignerBaseWindow::resetView()
{
    if (m_designWidget)
        refreshSurface();
}

// ---------------------------------------------------------------------------------------------
// Structure and queries

KRTDesignCell KRTDesignerBaseWindow::currentCell() const
{
    // Without a widget this is a null cell, which callers test with isNull.
    return m_designWidget ? m_designWidget->currentCell() : KRTDesignCell();
}

// Moves no row; it only enables or disables the action that does.
void KRTDesignerBaseWindow::moveUpRow(bool allowed)
{
    if (m_moveUpAct)
        m_moveUpAct->setEnabled(allowed);
}

void KRTDesignerBaseWindow::moveLeftColumn(bool allowed)
{
    if (m_moveLeftAct)
        m_moveLeftAct->setEnabled(allowed);
}

void KRTDesignerBaseWindow::setBodyColunmWidth(int column, int width)
{
    if (m_designWidget)
        m_designWidget->setBodyColunmWidth(column, width);
}

void KRTDesignerBaseWindow::setHeaderColunmWidth(int column, int width)
{
    if (m_designWidget)
        m_designWidget->setHeaderColunmWidth(column, width);
}

void KRTDesignerBaseWindow::setFooterColunmWidth(int column, int width)
{
    if (m_designWidget)
        m_designWidget->setFooterColunmWidth(column, width);
}

void KRTDesignerBaseWindow::setBodyRowHeight(int row, int height)
{
    if (m_designWidget)
        m_designWidget->setBodyRowHeight(row, height);
}

void KRTDesignerBaseWindow::setHeaderRowHeight(int row, int height)
{
    if (m_designWidget)
        m_designWidget->setHeaderRowHeight(row, height);
}

void KRTDesignerBaseWindow::setFooterRowHeight(int row, int height)
{
    if (m_designWidget)
        m_designWidget->setFooterRowHeight(row, height);
}

// ---------------------------------------------------------------------------------------------
// The report widget's side of the hand-over

void KRTDesignerBaseWindow::handBackToWidget(KRTReportWidget *widget)
{
    // A widget in this mode is given the file name, so it relies on the save done just before in
    // saveAndExit. Otherwise it receives the template object itself and shows it at once.
    if (widget->isFindPattern()) {
        widget->findPattern(m_curFile);
        return;
    }
    widget->setMetaData(m_metaData);
    widget->previewReport();
}

// ---------------------------------------------------------------------------------------------
// The property panel and the surface's editing half

void KRTDesignerBaseWindow::updatePropertieDock(KRTDesignSelectType type)
{
    if (!m_designWidget)
        return;
    const QString title = propertyDockTitle(type);
    // An empty title means that the selection has no properties to show; the dock then keeps its
    // title and contents.
    if (title.isEmpty())
        return;
    if (m_propertyDock)
        m_propertyDock->setWindowTitle(title);
    if (!m_propertiePanel)
        return;
    // For cells the panel gets the undo stack along with the model, so its edits can be recorded
    // with those of the grid.
    if (type == dstCell) {
        m_propertiePanel->setDataSource(currentCellList(), selectIndexList(), m_designWidget->currentModel(),
                                        m_designWidget->undoStack());
        return;
    }
    // The panel receives the address of data that belongs to the design widget, so it must not be
    // used after the widget is gone.
    KRTReportDesignSelectData *selection = &m_designWidget->designSelectData();
    m_propertiePanel->setDataSource(selection, propertieShowType(selection));
}

void KRTDesignerBaseWindow::shareDataStoreWithPanel()
{
    if (m_propertiePanel)
        m_propertiePanel->setDataStore(m_dataStore);
}

// The name is written back only when the dialog is accepted; on cancel it keeps the value passed
// in.
bool KRTDesignerBaseWindow::askReportName(QString &name)
{
    KRTSetReportNameDialog dialog(parent(), Qt::WindowFlags());
    dialog.nameEdit()->setText(name);
    if (kmodal::runModal(&dialog) != QDialog::Accepted)
        return false;
    name = dialog.reportName;
    return true;
}

// The font, colour, alignment and cell style commands all end here, so this one check covers a
// window without a widget.
void KRTDesignerBaseWindow::setFormat(int type, const QString &value)
{
    if (m_designWidget)
        m_designWidget->setCurrentCellFormat(KRTFormatType(type), value);
}

// A macro name groups all changes to the selected cells into one undo step under that name. The
// diagonal lines pass null and open no group, so the begin and end calls test the same pointer to
// stay paired.
void KRTDesignerBaseWindow::frameLine(const char *macro, int lineType, const QString &width)
{
    if (!m_designWidget)
        return;
    if (macro)
        m_designWidget->beginUndoMacro(QString::fromLatin1(macro));
    m_designWidget->setSelectedBoldLine(CKRTPrevGridLineType(lineType), width);
    if (macro)
        m_designWidget->endUndoMacro();
}

// Does not test the widget; resetView does that before calling.
void KRTDesignerBaseWindow::refreshSurface()
{
    m_designWidget->resetView();
}

QList<KRTDesignCell> KRTDesignerBaseWindow::currentCellList() const
{
    return m_designWidget ? m_designWidget->currentCellList() : QList<KRTDesignCell>();
}

QList<QModelIndex> KRTDesignerBaseWindow::selectIndexList() const
{
    return m_designWidget ? m_designWidget->selectedIndexList() : QList<QModelIndex>();
}

// Writes a method that calls the widget's method of the same name and does nothing without a
// widget. A new command needs that name in both classes.
#define KRT_WINDOW_FORWARD(name)                                                                             \
    void KRTDesignerBaseWindow::name()                                                                       \
    {                                                                                                        \
        if (m_designWidget)                                                                                  \
            m_designWidget->name();                                                                          \
    }
KRT_WINDOW_FORWARD(beforeInsertRow)
KRT_WINDOW_FORWARD(afterInsertRow)
KRT_WINDOW_FORWARD(beforeInsertColumn)
KRT_WINDOW_FORWARD(afterInsertColumn)
KRT_WINDOW_FORWARD(deleteRow)
KRT_WINDOW_FORWARD(deleteColumn)
KRT_WINDOW_FORWARD(selectedLeft)
KRT_WINDOW_FORWARD(selectedRight)
KRT_WINDOW_FORWARD(selectedUp)
KRT_WINDOW_FORWARD(selectedDown)
KRT_WINDOW_FORWARD(selectedUnite)
KRT_WINDOW_FORWARD(selectedUnUnite)
#undef KRT_WINDOW_FORWARD
