#pragma once
// The report designer window a host creates: every action, the menus and tool bars, the property
// dock and the MDI area holding the design surface, bound to the commands of the base window.
#include "krtcommonexport.h"
#include "krtdesignerbasewindow.h"

#include <QMainWindow>

#include <functional>

class QMenu;
class QToolBar;
class KRTPopupColorButton;

class KRTCOMMON_EXPORT KRTDesignerMainWindowEx : public QMainWindow, public KRTDesignerBaseWindow {
    Q_OBJECT
public:
    explicit KRTDesignerMainWindowEx(QWidget *parent = nullptr);
    ~KRTDesignerMainWindowEx() override;

    // For a host that manages files itself: only save and the two ways out stay in the File menu.
    void hideUnnecessaryAction();

    void createDesignerPannel() override;
    void createView() override;
    QWidget *parent() override { return this; }
    QObject *subSender() override { return sender(); }

    // The window's parts, for hosts and tests.
    QMdiArea *mdiArea() const { return m_mdiArea; }
    KRTDockWidget *propertyDock() const { return m_propertyDock; }
    KRTPropertiePanelDock *propertyPanel() const { return m_propertiePanel; }
    KRTPopupColorButton *fontColorButton() const { return m_fontColorButton; }
    KRTPopupColorButton *backColorButton() const { return m_backColorButton; }
    QUndoGroup *undoGroup() const { return m_undoGroup; }

    // Told the file a save on the way out wrote, as the template goes back to the report widget.
    // A plain callback: the window's meta-object keeps its fixed order of signals and slots.
    void setTemplateHandedBack(std::function<void(const QString &file)> handedBack) { m_handedBack = std::move(handedBack); }

Q_SIGNALS:
    void refreshPreView();

public Q_SLOTS:
    bool saveToFile(QString &str);
    void doPreview() override;
    void referToKTB();
    void observerData();
    void fileOpen();
    void doFileOpen(QString path);
    void recentOpenTriggered();
    bool fileSave();
    bool fileSaveAs() override;
    bool setReportName();
    void editParameters();
    void fixedRow(int value = 0);
    void fixedColumn(int value = 0);
    void saveAndExit();
    void isPropertiePanelClosed();
    void moveUpRow(bool isMoveUp);
    void moveLeftColumn(bool isMoveLeft);
    void exitWithoutSave();
    void fontFamily(const QString &fFamily);
    void fontSize(const QString &fSize);
    void fontBold();
    void fontItalic();
    void fontUnderline();
    void fontStrikeOut();
    void setColorfont();
    void fontColor(const QColor &clr);
    void setBackColor();
    void backColor(const QColor &clr);
    void hAlignLeft();
    void hAlignCenter();
    void hAlignRight();
    void hAlignJustify();
    void vAlignTop();
    void vAlignCenter();
    void vAlignBottom();
    void vAlignJustify();
    void findDlg();
    void replaceDlg();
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
    void pageSetup();
    void reportOption();
    void propertiePanel();
    void pageDesign();
    void setBackGround();
    void setCellBackgroundImage();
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setSize();
    void createAction();
    void createMenuFile();
    void createClipboardToolBar();
    void createDesignViewToolBar();
    void createFontToolBar();
    void createDesignPageToolBar();
    void createParagraphToolBar();
    void createRowAndColumnToolBar();
    void createPannel();
    QToolBar *newToolBar(const QString &title);
    QAction *newAction(const QString &text, const char *icon);
    // The clipboard actions reach only the newest surface; an older one stays in its
    // sub-window but no longer follows the actions.
    void bindClipboard(KRTDesignWidget *surface);

    KRTPopupColorButton *m_fontColorButton = nullptr;
    KRTPopupColorButton *m_backColorButton = nullptr;
    QList<QMetaObject::Connection> m_surfaceLinks;
    std::function<void(const QString &file)> m_handedBack;
};
