#pragma once
// The report designer's state and commands: the template being edited, the data it is designed
// against, the template file and the recent-file list, cell formatting and the hand-back to the
// report widget. Not a widget: the concrete designer window derives from a Qt main window first
// and from this class second, builds the actions and panels below and binds them to the commands.
#include "krtcommonexport.h"
#include "krtpropsources.h"
#include "krtreportdesignselectdata.h"
#include "krtwrappers.h"

#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QColor;
class QComboBox;
class QMdiArea;
class QUndoGroup;
class QUndoStack;
class QWidget;
class FixedRanksMenuItem;
class KFontList;
class KRTBackgroundImageDialog;
class KRTCellImageDialog;
class KRTDesignWidget;
class KRTDockWidget;
class KRTOptionsWidget;
class KRTPropertiePanelDock;
class KRTReportWidget;
class KRTViewerWidget;
class KTBModel;
class KVNLineWidthComboBox;

// Names of the temporary template files. They live in a folder of this process's own
// (created on first use, readable by the user only, removed at exit), so two designers never
// share or delete each other's files.
class KRTCOMMON_EXPORT KRTDesignerTempFileHelper {
public:
    // The temporary name for a template or bundle file (".krt" or ".xrf", any case), for a plain
    // XML template (".xml"), or empty for any other name.
    static QString getTempFile(const QString &fileName);
    static QString getCurTempFile() { return m_curFile; }
    static bool tempState() { return m_bState; }
    static void flushTempState(bool state) { m_bState = state; }
    // The folder the temporary names are made in.
    static QString tempFolder();

private:
    static QString m_curFile;
    static bool m_bState;
};

class KRTCOMMON_EXPORT KRTDesignerBaseWindow {
public:
    enum { MaxRecentFiles = 9 };
    // At most this many recent files are stored.
    static constexpr int MaxStoredRecentFiles = 100;
    // Entries of the stored list longer than this are not file names and are dropped.
    static constexpr int MaxRecentPathLength = 4096;

    // The printers page setup may use; tests put a fixed list here (an empty function restores
    // the system's list). The surface and the property panel reach the callbacks below by a
    // cross cast of the window (dynamic_cast to this class).
    using PrinterListHook = std::function<QStringList()>;
    static void setPrinterListHook(PrinterListHook hook);

    KRTDesignerBaseWindow();
    virtual ~KRTDesignerBaseWindow();

    KRTDesignerBaseWindow(const KRTDesignerBaseWindow &) = delete;
    KRTDesignerBaseWindow &operator=(const KRTDesignerBaseWindow &) = delete;

    // Builds the actions, menus, tool bars and panels.
    virtual void createDesignerPannel() = 0;
    // Makes a new design surface for the current template and data store and hands it to
    // setDesignWidget.
    virtual void createView() = 0;
    // The widget that parents every dialog of the commands: the concrete window.
    virtual QWidget *parent() = 0;
    // The object that sent the signal being handled.
    virtual QObject *subSender() = 0;

    void fileNew();
    // Edits a copy of the widget's template; the widget keeps its own until saveAndExit.
    void passMetaData(KRTReportWidget *widget, QString &fileName);
    KRTDesignWidget *designWidget() const { return m_designWidget; }
    void resetView();
    void updateFontPropertieBar();
    void updateCellStyleBar();
    void updatePropertieDock(KRTDesignSelectType type);

    // Whether the template changed since it was loaded or saved: through the undo stack, the
    // commands that edit it directly, or the panels, dialogs and surface boxes that write into it
    // (their changes show against the text it had then). The close question asks whenever it is
    // set; markTemplateModified is for writers that know they changed it.
    bool isTemplateModified() const;
    void markTemplateModified() { setTemplateModified(true); }
    void setTemplateModified(bool modified);

    KRTMetaData metaData() const { return m_metaData; }
    KRTMetaData sourceMetaData() const { return m_sourceMetaData; }
    KRTDataStore dataStore() const { return m_dataStore; }
    QString currentFile() const { return m_curFile; }
    QStringList recentFiles() const { return m_recentFiles; }
    bool isExited() const { return m_exited; }
    KRTReportWidget *sourceWidget() const { return m_sourceGuard ? m_sourceWidget : nullptr; }

    // The application name of the stored settings (the organisation is the maker's).
    static QString settingsApplicationName();
    static QString settingsOrganizationName();
    // Where fileNew puts its template: the user's documents folder.
    static QString newFileFolder();

    // Runs one command at a slot boundary: an error it raises is shown in the program's
    // message box over parent() instead of leaving the slot. False when it raised. The commands
    // raise the errors of the engine, the model wrapper and page setup; every slot of the
    // concrete window that calls one runs it through here.
    bool runGuarded(const std::function<void()> &command);

protected:
    // Files.
    void fileOpen();
    void doFileOpen(const QString &path);
    void recentOpenTriggered(QString path);
    bool fileSave();
    virtual bool fileSaveAs();
    bool saveToFile(QString &fileName);
    void setCurFile(QString path);
    void recordCurrentFile(QString path);
    void updateRecentFileActions();
    void readSettings();
    void writeSettings();
    void freeTempFile();
    // Saves, hands the template back to the report widget and leaves; a file that cannot be
    // written keeps the designer open (not exited), so the window must not close then.
    void saveAndExit();
    void exitWithoutSave();
    virtual void doPreview();

    // Report.
    bool setReportName();
    void editParameters();
    void reportOption();
    void setBackGround();
    void setCellBackgroundImage();
    void pageSetup();
    void observerData();
    void referToKTB();
    void fixedRow(int value);
    void fixedColumn(int value);
    void propertiePanel();
    void isPropertiePanelClosed();
    void pageDesign();

    // Cell format.
    void fontFamily(const QString &family);
    void fontSize(const QString &size);
    void fontBold();
    void fontItalic();
    void fontUnderline();
    void fontStrikeOut();
    void fontColor(const QColor &colour);
    void backColor(const QColor &colour);
    void setColorfont(const QColor &colour);
    void setBackColor(const QColor &colour);
    void hAlignLeft();
    void hAlignCenter();
    void hAlignRight();
    void hAlignJustify();
    void vAlignTop();
    void vAlignCenter();
    void vAlignBottom();
    void vAlignJustify();
    void noFrameline();
    void leftFrameline();
    void rightFrameline();
    void topFrameline();
    void bottomFrameline();
    void outFrameline();
    void boldFrameline();
    void allFrameline();
    void leftDiagonalline();
    void rightDiagonalline();
    void cellLinewrap();
    void cellautostretch();

    // Structure.
    void beforeInsertRow();
    void afterInsertRow();
    void beforeInsertColumn();
    void afterInsertColumn();
    void deleteRow();
    void deleteColumn();
    void selectedLeft();
    void selectedRight();
    void selectedUp();
    void selectedDown();
    void selectedUnite();
    void selectedUnUnite();
    void moveUpRow(bool allowed);
    void moveLeftColumn(bool allowed);
    void setBodyColunmWidth(int column, int width);
    void setHeaderColunmWidth(int column, int width);
    void setFooterColunmWidth(int column, int width);
    void setBodyRowHeight(int row, int height);
    void setHeaderRowHeight(int row, int height);
    void setFooterRowHeight(int row, int height);

    // Queries.
    KRTDesignCell currentCell() const;
    QList<KRTDesignCell> currentCellList() const;
    QList<QModelIndex> selectIndexList() const;
    // Row, column or report properties; 0 for anything else.
    EnShowPropType propertieShowType(KRTReportDesignSelectData *data) const;

    // createView hands its new surface here: it becomes the one the commands address, and its
    // undo stack feeds the modified flag.
    void setDesignWidget(KRTDesignWidget *widget);

    // File actions.
    QAction *m_openAct = nullptr;
    QAction *m_saveAct = nullptr;
    QAction *m_saveAsAct = nullptr;
    QAction *m_reportNameAct = nullptr;
    QAction *m_saveAndExitAct = nullptr;
    QAction *m_exitWithoutSaveAct = nullptr;
    QAction *m_undoAct = nullptr;
    QAction *m_redoAct = nullptr;
    // Font style (checkable; mirror the current cell).
    QAction *m_boldAct = nullptr;
    QAction *m_italicAct = nullptr;
    QAction *m_underlineAct = nullptr;
    QAction *m_strikeOutAct = nullptr;
    KFontList *m_fontFamilyList = nullptr;
    QComboBox *m_fontSizeBox = nullptr;
    // Alignment (checkable; mirror the current cell).
    QAction *m_alignLeftAct = nullptr;
    QAction *m_alignCenterAct = nullptr;
    QAction *m_alignRightAct = nullptr;
    QAction *m_alignJustifyAct = nullptr;
    QAction *m_alignTopAct = nullptr;
    QAction *m_alignVCenterAct = nullptr;
    QAction *m_alignBottomAct = nullptr;
    QAction *m_alignVJustifyAct = nullptr;
    // Clipboard and search.
    QAction *m_pasteAct = nullptr;
    QAction *m_cutAct = nullptr;
    QAction *m_copyAct = nullptr;
    QAction *m_deleteAct = nullptr;
    QAction *m_findAct = nullptr;
    QAction *m_replaceAct = nullptr;
    // Report (property panel checkable and checked, page design checkable).
    QAction *m_pageSetupAct = nullptr;
    QAction *m_reportOptionAct = nullptr;
    QAction *m_propertiePanelAct = nullptr;
    QAction *m_editParametersAct = nullptr;
    QAction *m_pageDesignAct = nullptr;
    QAction *m_cellBackgroundAct = nullptr;
    QAction *m_backgroundAct = nullptr;
    QAction *m_observeDataAct = nullptr;
    QAction *m_referToKTBAct = nullptr;
    QAction *m_previewAct = nullptr;
    // Structure.
    QAction *m_deleteRowAct = nullptr;
    QAction *m_deleteColumnAct = nullptr;
    QAction *m_insertRowBeforeAct = nullptr;
    QAction *m_insertRowAfterAct = nullptr;
    QAction *m_insertColumnBeforeAct = nullptr;
    QAction *m_insertColumnAfterAct = nullptr;
    QAction *m_moveLeftAct = nullptr;
    QAction *m_moveRightAct = nullptr;
    QAction *m_moveUpAct = nullptr;
    QAction *m_moveDownAct = nullptr;
    QAction *m_uniteAct = nullptr;
    QAction *m_unUniteAct = nullptr;
    // Frame lines.
    KVNLineWidthComboBox *m_lineWidthBox = nullptr;
    QAction *m_noFramelineAct = nullptr;
    QAction *m_leftFramelineAct = nullptr;
    QAction *m_rightFramelineAct = nullptr;
    QAction *m_topFramelineAct = nullptr;
    QAction *m_bottomFramelineAct = nullptr;
    QAction *m_outFramelineAct = nullptr;
    QAction *m_boldFramelineAct = nullptr;
    QAction *m_allFramelineAct = nullptr;
    QAction *m_leftDiagonalAct = nullptr;
    QAction *m_rightDiagonalAct = nullptr;
    // Cell style (checkable; line wrap starts checked).
    QAction *m_lineWrapAct = nullptr;
    QAction *m_autoStretchAct = nullptr;
    // Fixed rows and columns.
    QAction *m_fixedRanksAct = nullptr;
    FixedRanksMenuItem *m_rowsItem = nullptr;
    FixedRanksMenuItem *m_columnsItem = nullptr;
    // Property panel and its dock.
    KRTPropertiePanelDock *m_propertiePanel = nullptr;
    KRTDockWidget *m_propertyDock = nullptr;
    QMdiArea *m_mdiArea = nullptr;

    KRTMetaData m_metaData;
    KRTMetaData m_sourceMetaData;
    KRTDataStore m_dataStore;
    QString m_curFile;
    KRTDesignWidget *m_designWidget = nullptr;
    // Made on first use with parent() as parent, then kept for the template they show.
    KRTCellImageDialog *m_cellImageDialog = nullptr;
    KRTBackgroundImageDialog *m_backgroundDialog = nullptr;
    KRTOptionsWidget *m_optionsWidget = nullptr;
    // Most recent first.
    QStringList m_recentFiles;
    QAction *m_recentFileActs[MaxRecentFiles] = {};
    QUndoGroup *m_undoGroup = nullptr;
    KRTViewerWidget *m_dataViewer = nullptr;
    bool m_exited = false;
    KRTReportWidget *m_sourceWidget = nullptr;

private:
    // A new, empty template of the default engine.
    static KRTMetaData newMetaData();
    // Writes the template as a plain XML file; false with *error when it cannot.
    bool writeXmlFile(const QString &fileName, QString *error);
    // Saves by the name's kind; false (after the message box) when nothing could be written.
    bool saveTemplateTo(const QString &fileName);
    void setFormat(int type, const QString &value);
    void setFormat(int type, bool value);
    void frameLine(const char *macro, int lineType, const QString &width);
    QString lineWidthText(int factor = 1) const;
    QString propertyDockTitle(KRTDesignSelectType type);
    QString templateText() const;
    // The edited template to the report widget, which builds its pages again.
    void handBackToWidget(KRTReportWidget *widget);
    // The report-name dialog; false when it was not accepted.
    bool askReportName(QString &name);
    void shareDataStoreWithPanel();
    void refreshSurface();
    // The option and picture windows go with the template whose parts they hold.
    void releaseTemplateWindows();

    bool m_modified = false;
    // readSettings ran: the list holds what was stored.
    bool m_settingsRead = false;
    // The template's text when it was last loaded or saved: the panels, dialogs and surface
    // boxes that write into it directly are caught by comparing against it.
    QString m_savedText;
    // Whether the options, watermark and cell picture windows had submitted at the last save.
    bool m_submittedAtSave[3] = {};
    QMetaObject::Connection m_designWatch;
    QMetaObject::Connection m_stackWatch;
    // Follows the source widget: a host may delete it while the designer is open.
    QPointer<QObject> m_sourceGuard;
    // The model behind the data store that referToKTB made.
    std::shared_ptr<KTBModel> m_referredModel;
};
