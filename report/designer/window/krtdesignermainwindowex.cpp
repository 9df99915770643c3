/*
 * Builds the designer's main window on top of the command class and turns user actions into its
 * commands. The constructor creates the actions, menus, tool bars and property dock, then the
 * central area; createView can run only after that, since it puts the surface into that area and
 * feeds the panel. A triggered action reaches a slot here, and nearly all of these slots run the
 * base command of the same name inside runGuarded. Leaving goes through closeEvent, where
 * m_exited, set by the base class, tells whether the question about changes is already settled.
 */
#include "krtdesignermainwindowex.h"

#include "krtdesignerdialog.h"
#include "krtdesignerdocks.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtexprdesignwindow.h"
#include "krtpopupcolorbutton.h"
#include "krtpropertiepanel.h"
#include "krtreportwidget.h"
#include "kvnwidget/kvnpickers.h"
#include "kvnxml/kvnxml.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDomDocument>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>
#include <QWidgetAction>


namespace {

// The border rule makes the style sheet paint the gradient itself: left to the platform style, a
// tool bar takes only the brush's colour, and a gradient brush's colour is black.
const char *const kToolBarStyle =
    "QToolBar{border:0px;background:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #E7E7E7, stop: 0.4 #D5D5D5, "
    "stop: 0.5 #D1D1D1, stop: 1.0 #C7C7C7);}";

// Gets the XML interface that both halves of designerCopyThroughXml work with. A null object, a
// refused interface and a null result all end in the same error, so callers need no check of their
// own. In doPreview that error is raised inside runGuarded and shown there.
XMLPersistent designerXmlPersistentOf(IKRTMetaData *object)
{
    // Starts as null so that a QueryInterface that reports S_OK without filling it in is still
    // caught by the test below.
    void *out = nullptr;
    if (!object || object->QueryInterface(IID_IXMLPersistent, &out) != S_OK || !out)
        krtError(QCoreApplication::translate("KRT", "对象不能保存为 XML"));
    return XMLPersistent(static_cast<IXMLPersistent *>(out), true);
}

// A new template of the default engine holding a copy of source, made through its XML form.
KRTMetaData designerCopyThroughXml(KRTMetaData source)
{
    // The copy is a separate object from the start; the two templates share only the XML text
    // between them. What the XML form does not carry is therefore not in the copy.
    KRTMetaData copy = krtEngine(QString()).createMetaData(ritGrid);
    QDomDocument document = createXMLDocument(true, true);
    // The document needs one root element before documentElement can return a node to write into.
    // Saving and loading use this same node, so its name only has to be a legal tag here.
    document.appendChild(document.createElement(QStringLiteral("Report")));
    QDomElement root = document.documentElement();
    // Saving must come before loading: root is empty until the source has written into it. Each
    // call makes its own interface wrapper, which is gone at the end of the statement.
    designerXmlPersistentOf(static_cast<IKRTMetaData *>(source)).saveToXMLNode(root);
    designerXmlPersistentOf(static_cast<IKRTMetaData *>(copy)).loadFromXMLNode(root);
    return copy;
}

} // namespace

// The Qt base is built first, so the command class and the members below can already rely on a
// working main window. The call to createDesignerPannel is virtual, but during construction it
// reaches this class's version even if a further class overrides it. QMainWindow adds the window
// flag itself, so the designer is a window of its own also when it has a parent.
KRTDesignerMainWindowEx::KRTDesignerMainWindowEx(QWidget *parent) : QMainWindow(parent, Qt::WindowFlags())
{
    setSize();
    createDesignerPannel();
    // Made last and empty: no surface exists yet, and createView adds one later. setCentralWidget
    // makes the main window its owner, which is why it is created without a parent.
    m_mdiArea = new QMdiArea;
    m_mdiArea->setViewMode(QMdiArea::SubWindowView);
    m_mdiArea->setLineWidth(3);
    m_mdiArea->setFrameShape(QFrame::Panel);
    m_mdiArea->setFrameShadow(QFrame::Sunken);
    setCentralWidget(m_mdiArea);
}

// Nothing to release by hand: the actions, bars, menus and docks are children of the window and go
// with it.
KRTDesignerMainWindowEx::~KRTDesignerMainWindowEx() = default;

// Fills the part of the primary screen that task bars and docks leave free, without entering the
// maximized state. With no screen at all the window falls back to 1024 by 768 at the origin.
void KRTDesignerMainWindowEx::setSize()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    move(area.topLeft());
    resize(area.width(), area.height());
}

// The order matters. createAction comes first because the menus and the clipboard bar take its
// actions as they are; the later steps create their own. createPannel comes last and links the
// clipboard actions to the panel. The two breaks give three rows of bars: clipboard and design
// commands, font and frame lines, paragraph and rows with columns. The menu bar fills in call
// order too: File and Edit, then the two menus of createDesignViewToolBar.
void KRTDesignerMainWindowEx::createDesignerPannel()
{
    createAction();
    createMenuFile();
    createClipboardToolBar();
    createDesignViewToolBar();
    addToolBarBreak(Qt::TopToolBarArea);
    createFontToolBar();
    createDesignPageToolBar();
    addToolBarBreak(Qt::TopToolBarArea);
    createParagraphToolBar();
    createRowAndColumnToolBar();
    createPannel();
}

// The window owns the action. A null icon path leaves the action with text only, as for the fixed
// rows and columns entry. The action is not added to any widget here, and Qt delivers its shortcut
// only once a menu, bar or other widget holds it.
QAction *KRTDesignerMainWindowEx::newAction(const QString &text, const char *icon)
{
    auto *action = new QAction(text, this);
    if (icon)
        action->setIcon(QIcon(QString::fromLatin1(icon)));
    return action;
}

// The bar lands in the top area, after the bars already in the current row. The title doubles as
// the object name, ampersand included, so a lookup by name has to use the same text. The style is
// set on each bar and not on the window, so other widgets keep their look.
QToolBar *KRTDesignerMainWindowEx::newToolBar(const QString &title)
{
    QToolBar *bar = addToolBar(title);
    bar->setObjectName(title);
    bar->setStyleSheet(QString::fromLatin1(kToolBarStyle));
    return bar;
}

// Creates the actions that several menus and bars share. They are linked to triggered, which Qt
// emits for a click or shortcut but not when code calls setChecked, so updating a check mark never
// runs a command.
void KRTDesignerMainWindowEx::createAction()
{
    auto tips = [](QAction *action, const QString &toolTip, const QString &statusTip) {
        action->setToolTip(toolTip);
        action->setStatusTip(statusTip);
    };
    m_openAct = newAction(tr("&Open..."), ":/resDesigner/smallOpen.png");
    m_openAct->setShortcut(QKeySequence::Open);
    tips(m_openAct, tr("Open"), tr("Open an existing document"));
    connect(m_openAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fileOpen);

    m_saveAct = newAction(tr("&Save"), ":/resDesigner/smallSave.png");
    m_saveAct->setShortcut(QKeySequence::Save);
    tips(m_saveAct, tr("Save"), tr("Save the active document"));
    connect(m_saveAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fileSave);

    m_saveAsAct = newAction(tr("&Save as"), ":/resDesigner/smallSaveAsFile.png");
    m_saveAsAct->setShortcut(QKeySequence::SaveAs);
    tips(m_saveAsAct, tr("Save as"), tr("Save the active document as ..."));
    connect(m_saveAsAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fileSaveAs);

    m_reportNameAct = newAction(tr("&Report name"), ":/resDesigner/smallThemes.png");
    m_reportNameAct->setShortcut(QKeySequence());
    tips(m_reportNameAct, tr("set report name"), tr("set report name ..."));
    connect(m_reportNameAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::setReportName);

    m_saveAndExitAct = newAction(tr("Save and exit"), ":/resDesigner/smallExit.png");
    connect(m_saveAndExitAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::saveAndExit);
    m_exitWithoutSaveAct = newAction(tr("Exit without saving"), ":/resDesigner/smallExitWithoutSave.png");
    connect(m_exitWithoutSaveAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::exitWithoutSave);

    // The clipboard actions reach the property panel (createPannel) and each new surface
    // (createView).
    m_cutAct = newAction(tr("&Cut"), ":/resDesigner/smallcut.png");
    m_cutAct->setShortcut(QKeySequence::Cut);
    m_cutAct->setToolTip(tr("Cut the selection and put it on the Clipboard"));
    m_copyAct = newAction(tr("&Copy"), ":/resDesigner/smallcopy.png");
    m_copyAct->setShortcut(QKeySequence::Copy);
    m_copyAct->setToolTip(tr("Copy"));
    m_pasteAct = newAction(tr("&Paste"), ":/resDesigner/smallpaste.png");
    m_pasteAct->setShortcut(QKeySequence::Paste);
    m_pasteAct->setToolTip(tr("Paste"));
    m_deleteAct = newAction(tr("&Delete"), ":/resDesigner/del.png");
    m_deleteAct->setShortcut(QKeySequence::Delete);
    m_deleteAct->setToolTip(tr("Delete"));

    m_findAct = newAction(tr("&Find"), ":/resDesigner/smallfind.png");
    m_findAct->setShortcut(QKeySequence::Find);
    m_findAct->setToolTip(tr("Find"));
    connect(m_findAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::findDlg);
    m_replaceAct = newAction(tr("&Replace"), ":/resDesigner/smallreplace.png");
    m_replaceAct->setShortcut(QKeySequence::Replace);
    m_replaceAct->setToolTip(tr("Replace"));
    connect(m_replaceAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::replaceDlg);

    // Both actions follow whichever stack is active in the group, so they need no new links when
    // the surface changes. Until createView adds a stack they stay disabled. setShortcuts takes
    // every key the platform has for the command; on Windows that is Alt+Backspace besides Ctrl+Z
    // for undo.
    m_undoGroup = new QUndoGroup(this);
    m_undoAct = m_undoGroup->createUndoAction(this, tr("&Undo"));
    m_undoAct->setIcon(QIcon(QStringLiteral(":/resDesigner/smallUndo.png")));
    m_undoAct->setShortcuts(QKeySequence::Undo);
    m_redoAct = m_undoGroup->createRedoAction(this, tr("&Redo"));
    m_redoAct->setIcon(QIcon(QStringLiteral(":/resDesigner/smallRedo.png")));
    m_redoAct->setShortcuts(QKeySequence::Redo);

    // The loop variable is a reference to the array slot, since the loop fills the array. The nine
    // actions (MaxRecentFiles) exist for the life of the window and start hidden;
    // recentOpenTriggered later reads the path from the data of the action that was clicked. One
    // slot serves all of them.
    for (QAction *&recent : m_recentFileActs) {
        recent = new QAction(this);
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, &KRTDesignerMainWindowEx::recentOpenTriggered);
    }
}

// Needs the actions of createAction, the recent-file ones included. These are placed once, hidden
// or not, so the list can change later without touching the menu. While none is visible, the
// separators before and after them meet, and QMenu draws the pair as one.
void KRTDesignerMainWindowEx::createMenuFile()
{
    QMenu *file = menuBar()->addMenu(tr("&File"));
    file->addAction(m_openAct);
    file->addAction(m_saveAct);
    file->addAction(m_saveAsAct);
    file->addAction(m_reportNameAct);
    file->addSeparator();
    for (QAction *recent : m_recentFileActs)
        file->addAction(recent);
    file->addSeparator();
    file->addAction(m_saveAndExitAct);
    file->addAction(m_exitWithoutSaveAct);

    QMenu *edit = menuBar()->addMenu(tr("&Edit"));
    edit->addAction(m_cutAct);
    edit->addAction(m_copyAct);
    edit->addAction(m_pasteAct);
    edit->addAction(m_deleteAct);
    edit->addSeparator();
    edit->addAction(m_findAct);
    edit->addAction(m_replaceAct);
    edit->addSeparator();
    edit->addAction(m_undoAct);
    edit->addAction(m_redoAct);
}

// Holds the same action objects as the Edit menu, so enabling, hiding or renaming one shows in
// both places at once.
void KRTDesignerMainWindowEx::createClipboardToolBar()
{
    // This title is fixed, not translated.
    QToolBar *bar = newToolBar(QStringLiteral("&Clipboard"));
    bar->addAction(m_cutAct);
    bar->addAction(m_copyAct);
    bar->addAction(m_pasteAct);
    bar->addAction(m_deleteAct);
    bar->addSeparator();
    bar->addAction(m_undoAct);
    bar->addAction(m_redoAct);
}

// Creates the report and view commands together with the two menus and the bar that show them. The
// first five actions go to one menu and the other five to the next; the bar carries all ten in the
// same order, with text beside the icons.
void KRTDesignerMainWindowEx::createDesignViewToolBar()
{
    m_pageSetupAct = newAction(tr("Page Set&Up"), ":/resDesigner/smallpagesetup.png");
    m_pageSetupAct->setShortcut(QKeySequence(Qt::ALT + Qt::Key_U));
    connect(m_pageSetupAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::pageSetup);
    m_reportOptionAct = newAction(tr("Report &Option"), ":/resDesigner/smallreportoption.ico");
    m_reportOptionAct->setShortcut(QKeySequence(Qt::ALT + Qt::Key_O));
    connect(m_reportOptionAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::reportOption);
    m_propertiePanelAct = newAction(tr("Propertie Panel"), ":/resDesigner/smallpropertiepanel.ico");
    m_propertiePanelAct->setShortcut(QKeySequence(Qt::ALT + Qt::Key_T));
    m_propertiePanelAct->setCheckable(true);
    // Starts checked because createPannel adds the dock without hiding it. From then on the check
    // mark and the dock are kept in step from two sides: propertiePanel answers this action, and
    // isPropertiePanelClosed answers the dock's own changes of visibility.
    m_propertiePanelAct->setChecked(true);
    connect(m_propertiePanelAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::propertiePanel);
    m_editParametersAct = newAction(tr("Edit Parameters"), ":/resDesigner/edit_parameters.png");
    connect(m_editParametersAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::editParameters);
    m_pageDesignAct = newAction(tr("Page Des&Ign"), ":/resDesigner/smallpagedesign.png");
    m_pageDesignAct->setShortcut(QKeySequence(Qt::ALT + Qt::Key_I));
    m_pageDesignAct->setCheckable(true);
    m_pageDesignAct->setChecked(false);
    connect(m_pageDesignAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::pageDesign);
    m_cellBackgroundAct = newAction(tr("Sets the Cell &Background"), ":/resDesigner/smallColorButton.png");
    m_cellBackgroundAct->setShortcut(QKeySequence(Qt::ALT + Qt::Key_B));
    connect(m_cellBackgroundAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::setCellBackgroundImage);
    m_backgroundAct = newAction(tr("Sets the &Background"), ":/resDesigner/smallPageColor.png");
    connect(m_backgroundAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::setBackGround);
    m_observeDataAct = newAction(tr("&Observer DataSource"), ":/resDesigner/smallObserveDataSource.png");
    connect(m_observeDataAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::observerData);
    m_referToKTBAct = newAction(tr("&Refer To KTB"), ":/resDesigner/smallReferToKTB32.png");
    connect(m_referToKTBAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::referToKTB);
    m_previewAct = newAction(tr("&Preview"), ":/resDesigner/smallPreview.png");
    connect(m_previewAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::doPreview);

    QMenu *setting = menuBar()->addMenu(tr("&Seting"));
    setting->addActions({m_pageSetupAct, m_reportOptionAct, m_editParametersAct, m_cellBackgroundAct, m_backgroundAct});
    QMenu *view = menuBar()->addMenu(tr("&view"));
    view->addActions({m_propertiePanelAct, m_pageDesignAct, m_observeDataAct, m_referToKTBAct, m_previewAct});

    QToolBar *bar = newToolBar(tr("&DesignPage"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addActions({m_pageSetupAct, m_reportOptionAct, m_editParametersAct, m_cellBackgroundAct, m_backgroundAct,
                     m_propertiePanelAct, m_pageDesignAct, m_observeDataAct, m_referToKTBAct, m_previewAct});
}

// Builds the font controls. The two combo boxes report through textActivated, which is emitted for
// a choice by the user and not when code changes the current entry, so showing the font of another
// cell in them does not write that font back.
void KRTDesignerMainWindowEx::createFontToolBar()
{
    QToolBar *bar = newToolBar(tr("&Font"));
    m_fontFamilyList = new KFontList(this);
    m_fontFamilyList->setMaximumWidth(130);
    m_fontFamilyList->setMaximumHeight(27);
    connect(m_fontFamilyList, &QComboBox::textActivated, this, &KRTDesignerMainWindowEx::fontFamily);
    bar->addWidget(m_fontFamilyList);

    m_fontSizeBox = new QComboBox;
    m_fontSizeBox->setMinimumWidth(70);
    m_fontSizeBox->setMinimumHeight(27);
    m_fontSizeBox->setObjectName(QStringLiteral("m_comboSize"));
    m_fontSizeBox->setEditable(true);
    for (int size : QFontDatabase::standardSizes())
        m_fontSizeBox->addItem(QString::number(size));
    connect(m_fontSizeBox, &QComboBox::textActivated, this, &KRTDesignerMainWindowEx::fontSize);
    // Shows the application's font size if it is one of the standard sizes. A size of 9 is found
    // as the text "9" and selected. A size not in the list, or the -1 that Qt returns for a font
    // set in pixels, gives index -1 and leaves the box empty.
    m_fontSizeBox->setCurrentIndex(m_fontSizeBox->findText(QString::number(QApplication::font().pointSize())));
    bar->addWidget(m_fontSizeBox);
    bar->addSeparator();

    m_boldAct = newAction(tr("&Bold"), ":/resDesigner/smalltextbold.png");
    m_boldAct->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_B));
    // The action carries a font of its own so that its name is drawn in the style it applies; 75
    // is the bold weight on the scale of Qt 5. Italic and underline below do the same.
    QFont bold;
    bold.setWeight(75);
    m_boldAct->setFont(bold);
    connect(m_boldAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fontBold);
    m_italicAct = newAction(tr("&Italic"), ":/resDesigner/smalltextitalic.png");
    m_italicAct->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_I));
    QFont italic;
    italic.setItalic(true);
    m_italicAct->setFont(italic);
    connect(m_italicAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fontItalic);
    m_underlineAct = newAction(tr("&Underline"), ":/resDesigner/smalltextunder.png");
    m_underlineAct->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_U));
    QFont underline;
    underline.setUnderline(true);
    m_underlineAct->setFont(underline);
    connect(m_underlineAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fontUnderline);
    m_strikeOutAct = newAction(tr("&Strikethrough"), ":/resDesigner/smallstrikethrough.png");
    connect(m_strikeOutAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::fontStrikeOut);
    for (QAction *style : {m_boldAct, m_italicAct, m_underlineAct, m_strikeOutAct}) {
        style->setCheckable(true);
        // Low priority drops the text of these buttons when a bar shows text beside icons, so only
        // the picture takes up room.
        style->setPriority(QAction::LowPriority);
    }
    bar->addActions({m_boldAct, m_italicAct, m_strikeOutAct, m_underlineAct});
    bar->addSeparator();

    // The icon size is taken from the picture itself, so it is drawn unscaled whatever the bar's
    // default size is. The bar is captured by value because the lambda only needs the pointer, and
    // it becomes the parent of each button.
    auto colourButton = [bar](const char *icon) {
        auto *button = new KRTPopupColorButton(bar);
        const QPixmap picture(QString::fromLatin1(icon));
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
        return button;
    };
    m_fontColorButton = colourButton(":/resDesigner/smallcolor.png");
    // Two ways lead to the same command. Picking a new colour sends it along with colorChanged; a
    // plain click carries no colour, so setColorfont reads the one the button holds and applies it
    // again. The background button works the same way.
    connect(m_fontColorButton, &KRTPopupColorButton::colorChanged, this, &KRTDesignerMainWindowEx::fontColor);
    connect(m_fontColorButton, &QToolButton::clicked, this, &KRTDesignerMainWindowEx::setColorfont);
    bar->addWidget(m_fontColorButton);
    m_backColorButton = colourButton(":/resDesigner/smallColorButton.png");
    connect(m_backColorButton, &KRTPopupColorButton::colorChanged, this, &KRTDesignerMainWindowEx::backColor);
    connect(m_backColorButton, &QToolButton::clicked, this, &KRTDesignerMainWindowEx::setBackColor);
    bar->addWidget(m_backColorButton);
}

// Builds the line width box, the frame line buttons and the two cell style switches. The width box
// comes first and starts at 1.
void KRTDesignerMainWindowEx::createDesignPageToolBar()
{
    QToolBar *bar = newToolBar(tr("&DesignPage"));
    m_lineWidthBox = new KVNLineWidthComboBox(this);
    m_lineWidthBox->setMinimumWidth(100);
    m_lineWidthBox->setCurrentLineWidth(1);
    bar->addWidget(m_lineWidthBox);
    bar->addSeparator();

    // One row of the table below. The action is a reference to the window's member, so assigning
    // through it in the loop fills that member even though the row itself is const.
    struct Line {
        QAction *&action;
        const char *text;
        const char *icon;
        void (KRTDesignerMainWindowEx::*command)();
    };
    // The order of the rows is the order of the buttons. The texts are only marked for translation
    // here and looked up by tr in the loop, so a new row needs QT_TR_NOOP for its text to reach
    // the translation files.
    const Line lines[] = {
        {m_noFramelineAct, QT_TR_NOOP("No frame line"), ":/resDesigner/border.png", &KRTDesignerMainWindowEx::noFrameline},
        {m_leftFramelineAct, QT_TR_NOOP("The left frame line"), ":/resDesigner/border_left.png",
         &KRTDesignerMainWindowEx::leftFrameline},
        {m_rightFramelineAct, QT_TR_NOOP("The right frame line"), ":/resDesigner/border_right.png",
         &KRTDesignerMainWindowEx::rightFrameline},
        {m_topFramelineAct, QT_TR_NOOP("The upper frame line"), ":/resDesigner/border_top.png",
         &KRTDesignerMainWindowEx::topFrameline},
        {m_bottomFramelineAct, QT_TR_NOOP("The lower frame line"), ":/resDesigner/border_bottom.png",
         &KRTDesignerMainWindowEx::bottomFrameline},
        {m_outFramelineAct, QT_TR_NOOP("A out frame line"), ":/resDesigner/border_out.png",
         &KRTDesignerMainWindowEx::outFrameline},
        {m_boldFramelineAct, QT_TR_NOOP("A thick line"), ":/resDesigner/border_bold.png",
         &KRTDesignerMainWindowEx::boldFrameline},
        {m_allFramelineAct, QT_TR_NOOP("Border line"), ":/resDesigner/border_all.png", &KRTDesignerMainWindowEx::allFrameline},
        {m_leftDiagonalAct, QT_TR_NOOP("The left diagonal line"), ":/resDesigner/border_diagonal1.png",
         &KRTDesignerMainWindowEx::leftDiagonalline},
        {m_rightDiagonalAct, QT_TR_NOOP("The right diagonal line"), ":/resDesigner/border_diagonal2.png",
         &KRTDesignerMainWindowEx::rightDiagonalline},
    };
    for (const Line &line : lines) {
        line.action = newAction(tr(line.text), line.icon);
        connect(line.action, &QAction::triggered, this, line.command);
        bar->addAction(line.action);
    }
    bar->addSeparator();

    m_lineWrapAct = newAction(tr("The cell Line wrap"), ":/resDesigner/cellLinewrap.png");
    m_lineWrapAct->setCheckable(true);
    // Matches a cell whose text wraps, the state the two switches show before any cell is read.
    // setChecked does not emit triggered, so this writes nothing to the template.
    m_lineWrapAct->setChecked(true);
    connect(m_lineWrapAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::cellLinewrap);
    m_autoStretchAct = newAction(tr("The cell auto stretch"), ":/resDesigner/cellautostretch.png");
    m_autoStretchAct->setCheckable(true);
    m_autoStretchAct->setChecked(false);
    connect(m_autoStretchAct, &QAction::triggered, this, &KRTDesignerMainWindowEx::cellautostretch);
    bar->addActions({m_lineWrapAct, m_autoStretchAct});
}

// Builds the four horizontal and four vertical alignment buttons from one table. They are
// checkable but in no action group, so Qt does not clear the others on a click; their checks
// mirror the current cell.
void KRTDesignerMainWindowEx::createParagraphToolBar()
{
    QToolBar *bar = newToolBar(tr("&Paragraph"));
    struct Align {
        QAction *&action;
        const char *text;
        const char *icon;
        int key;
        void (KRTDesignerMainWindowEx::*command)();
    };
    // Ctrl+B stays with bold alone: a key on two actions reaches neither.
    const Align aligns[] = {
        {m_alignLeftAct, QT_TR_NOOP("Horizontal Align Left"), ":/resDesigner/smallalignleft.png", Qt::CTRL + Qt::Key_L,
         &KRTDesignerMainWindowEx::hAlignLeft},
        {m_alignCenterAct, QT_TR_NOOP("Horizontal Align Center"), ":/resDesigner/smallcenter.png", Qt::CTRL + Qt::Key_E,
         &KRTDesignerMainWindowEx::hAlignCenter},
        {m_alignRightAct, QT_TR_NOOP("Horizontal Align Right"), ":/resDesigner/smallalignright.png", Qt::CTRL + Qt::Key_R,
         &KRTDesignerMainWindowEx::hAlignRight},
        {m_alignJustifyAct, QT_TR_NOOP("Horizontal Align Justify"), ":/resDesigner/smalljustify.png",
         Qt::CTRL + Qt::Key_J, &KRTDesignerMainWindowEx::hAlignJustify},
        {m_alignTopAct, QT_TR_NOOP("Vertical Align Top"), ":/resDesigner/smallaligntop.png", Qt::CTRL + Qt::Key_T,
         &KRTDesignerMainWindowEx::vAlignTop},
        {m_alignVCenterAct, QT_TR_NOOP("Vertical Align Center"), ":/resDesigner/smallvcenter.png", Qt::CTRL + Qt::Key_N,
         &KRTDesignerMainWindowEx::vAlignCenter},
        {m_alignBottomAct, QT_TR_NOOP("Vertical Align Bottom"), ":/resDesigner/smallalignbottom.png", 0,
         &KRTDesignerMainWindowEx::vAlignBottom},
        {m_alignVJustifyAct, QT_TR_NOOP("Vertical Align Justify"), ":/resDesigner/smallvjustify.png",
         Qt::CTRL + Qt::Key_K, &KRTDesignerMainWindowEx::vAlignJustify},
    };
    int index = 0;
    for (const Align &align : aligns) {
        align.action = newAction(tr(align.text), align.icon);
        // A key of 0 means no shortcut, as for aligning to the bottom. Testing it avoids setting a
        // key sequence made from 0.
        if (align.key)
            align.action->setShortcut(QKeySequence(align.key));
        align.action->setCheckable(true);
        align.action->setPriority(QAction::LowPriority);
        connect(align.action, &QAction::triggered, this, align.command);
        // Puts the separator between the two groups: indexes 0 to 3 are the horizontal actions,
        // and at index 4, the top alignment, the separator is added before the button. A row added
        // to or removed from the horizontal part must change this number as well.
        if (index++ == 4)
            bar->addSeparator();
        bar->addAction(align.action);
    }
}

// Builds the structure commands from a table, then the entry for fixed rows and columns.
// separatorAfter closes a group, which gives six insert and delete buttons, four moves, two for
// uniting cells, and then the fixed ranks button by itself.
void KRTDesignerMainWindowEx::createRowAndColumnToolBar()
{
    QToolBar *bar = newToolBar(tr("&RowAndColumn"));
    struct Step {
        QAction *&action;
        const char *text;
        const char *icon;
        void (KRTDesignerMainWindowEx::*command)();
        bool separatorAfter;
    };
    const Step steps[] = {
        {m_insertRowBeforeAct, QT_TR_NOOP("Before the insert row"), ":/resDesigner/table_preinsert_row.png",
         &KRTDesignerMainWindowEx::beforeInsertRow, false},
        {m_insertRowAfterAct, QT_TR_NOOP("After the insert row"), ":/resDesigner/table_afterinsert_row.png",
         &KRTDesignerMainWindowEx::afterInsertRow, false},
        {m_insertColumnBeforeAct, QT_TR_NOOP("Before the insert column"), ":/resDesigner/table_preinsert_column.png",
         &KRTDesignerMainWindowEx::beforeInsertColumn, false},
        {m_insertColumnAfterAct, QT_TR_NOOP("After the insert column"), ":/resDesigner/table_afterinsert_column.png",
         &KRTDesignerMainWindowEx::afterInsertColumn, false},
        {m_deleteRowAct, QT_TR_NOOP("Delete row"), ":/resDesigner/delete_row.png", &KRTDesignerMainWindowEx::deleteRow,
         false},
        {m_deleteColumnAct, QT_TR_NOOP("Delete column"), ":/resDesigner/delete_column.png",
         &KRTDesignerMainWindowEx::deleteColumn, true},
        {m_moveLeftAct, QT_TR_NOOP("The currently selected column left"), ":/resDesigner/table_column_left.png",
         &KRTDesignerMainWindowEx::selectedLeft, false},
        {m_moveRightAct, QT_TR_NOOP("The currently selected column right"), ":/resDesigner/table_column_right.png",
         &KRTDesignerMainWindowEx::selectedRight, false},
        {m_moveUpAct, QT_TR_NOOP("The currently selected column up"), ":/resDesigner/table_row_up.png",
         &KRTDesignerMainWindowEx::selectedUp, false},
        {m_moveDownAct, QT_TR_NOOP("The currently selected column down"), ":/resDesigner/table_row_down.png",
         &KRTDesignerMainWindowEx::selectedDown, true},
        {m_uniteAct, QT_TR_NOOP("The currently selected unite"), ":/resDesigner/cellunite.png",
         &KRTDesignerMainWindowEx::selectedUnite, false},
        {m_unUniteAct, QT_TR_NOOP("The currently selected ununite"), ":/resDesigner/cellununite.png",
         &KRTDesignerMainWindowEx::selectedUnUnite, true},
    };
    for (const Step &step : steps) {
        step.action = newAction(tr(step.text), step.icon);
        connect(step.action, &QAction::triggered, this, step.command);
        bar->addAction(step.action);
        if (step.separatorAfter)
            bar->addSeparator();
    }

    m_fixedRanksAct = newAction(tr("&FixedRanks"), nullptr);
    m_fixedRanksAct->setToolTip(tr("fix row or column"));
    auto *menu = new QMenu(this);
    m_rowsItem = new FixedRanksMenuItem(tr("Rows"), this);
    m_columnsItem = new FixedRanksMenuItem(tr("Columns"), this);
    // A menu can hold only actions, so each spin box row is wrapped in a QWidgetAction. That
    // action takes ownership of the widget and belongs to the menu, which belongs to the window;
    // the two member pointers only refer to the items.
    for (FixedRanksMenuItem *item : {m_rowsItem, m_columnsItem}) {
        auto *row = new QWidgetAction(menu);
        row->setDefaultWidget(item);
        menu->addAction(row);
    }
    // QOverload picks the int form, since QSpinBox in Qt 5 also has a valueChanged that sends
    // text. Unlike textActivated on the font boxes, this signal is also emitted when code sets a
    // different value, so filling the spin box from a template runs the command too unless signals
    // are blocked.
    connect(m_rowsItem->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged), this, &KRTDesignerMainWindowEx::fixedRow);
    connect(m_columnsItem->spinBox(), QOverload<int>::of(&QSpinBox::valueChanged), this,
            &KRTDesignerMainWindowEx::fixedColumn);
    m_fixedRanksAct->setMenu(menu);
    bar->addAction(m_fixedRanksAct);
    // A click on the button opens the menu: the action has no command of its own.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(m_fixedRanksAct)))
        button->setPopupMode(QToolButton::InstantPopup);
}

// Builds the property panel inside its dock. The panel is still without template and data here;
// createView hands it both. The object name is fixed and untranslated, so the dock can be found by
// it in any language.
void KRTDesignerMainWindowEx::createPannel()
{
    m_propertyDock = new KRTDockWidget(tr("Properties Panel"), this);
    m_propertyDock->setObjectName(QStringLiteral("propertyDock"));
    m_propertyDock->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_propertiePanel = new KRTPropertiePanelDock(this);
    m_propertiePanel->setMinimumWidth(370);
    m_propertyDock->setWidget(m_propertiePanel);
    addDockWidget(Qt::RightDockWidgetArea, m_propertyDock);
    // Wide enough at first for the caption, value and expression columns side by side.
    resizeDocks({m_propertyDock}, {480}, Qt::Horizontal);
    // Linked only after the dock is in place. Qt emits this signal not only for the close button
    // but also when the dock is shown, hidden or covered by another dock's tab, so the slot must
    // work out the state itself.
    connect(m_propertyDock, &QDockWidget::visibilityChanged, this, &KRTDesignerMainWindowEx::isPropertiePanelClosed);
    // These links last as long as the panel, while those to the surface are replaced by
    // bindClipboard. One click on cut, copy or paste therefore reaches both the panel and the
    // surface.
    connect(m_cutAct, &QAction::triggered, m_propertiePanel, &KRTPropertiePanelDock::cut);
    connect(m_copyAct, &QAction::triggered, m_propertiePanel, &KRTPropertiePanelDock::copy);
    connect(m_pasteAct, &QAction::triggered, m_propertiePanel, &KRTPropertiePanelDock::paste);
    connect(m_deleteAct, &QAction::triggered, m_propertiePanel, &KRTPropertiePanelDock::deleteLater);
}

// Makes a surface for the current m_metaData and m_dataStore, so both must be set before the call.
// Besides showing it, this makes it the target of the commands, of undo and redo and of the
// clipboard actions, and gives the property panel the same template and data.
void KRTDesignerMainWindowEx::createView()
{
    auto *surface = new KRTDesignWidget(this);
    setDesignWidget(surface);
    // The stack has to join the group before it can become the active one: QUndoGroup ignores
    // setActiveStack for a stack it does not hold.
    m_undoGroup->addStack(surface->undoStack());
    m_undoGroup->setActiveStack(surface->undoStack());
    // The sub-window takes over the surface as its child, replacing the parent given at creation.
    // Frameless and maximized, it fills the central area and looks like part of the main window.
    QMdiSubWindow *sub = m_mdiArea->addSubWindow(surface, Qt::FramelessWindowHint);
    sub->setWindowState(Qt::WindowMaximized);
    // Template and data store go in before loadMetaData, which takes no arguments and works from
    // what the surface has been given.
    surface->setMetaData(m_metaData);
    surface->setDataStore(m_dataStore);
    surface->loadMetaData();
    surface->showMaximized();
    m_propertiePanel->setDataStore(m_dataStore);
    m_propertiePanel->setMetaData(m_metaData);
    bindClipboard(surface);
    connect(surface, &KRTDesignWidget::moveUpRow, this, &KRTDesignerMainWindowEx::moveUpRow);
    connect(surface, &KRTDesignWidget::moveLeftColumn, this, &KRTDesignerMainWindowEx::moveLeftColumn);
}

// Moves the clipboard actions from the previous surface to this one. Without the disconnect, an
// earlier surface that still exists would go on answering cut and paste along with the new one.
// Links whose surface is already gone do no harm, because disconnecting them again has no effect.
void KRTDesignerMainWindowEx::bindClipboard(KRTDesignWidget *surface)
{
    for (const QMetaObject::Connection &link : qAsConst(m_surfaceLinks))
        disconnect(link);
    m_surfaceLinks = {
        connect(m_cutAct, &QAction::triggered, surface, &KRTDesignWidget::cut),
        connect(m_copyAct, &QAction::triggered, surface, &KRTDesignWidget::copy),
        connect(m_pasteAct, &QAction::triggered, surface, &KRTDesignWidget::paste),
        connect(m_deleteAct, &QAction::triggered, surface, &KRTDesignWidget::deleteLater),
    };
}

// Takes away the commands that open another file, save under another name, rename the report or
// take data from a KTB. Saving and the two ways of leaving stay. As menus and bars share the
// actions, one call hides each of them everywhere.
void KRTDesignerMainWindowEx::hideUnnecessaryAction()
{
    for (QAction *action : {m_openAct, m_saveAsAct, m_reportNameAct, m_referToKTBAct})
        action->setVisible(false);
    for (QAction *recent : m_recentFileActs)
        recent->setVisible(false);
}

// Shows the report as it stands, unsaved edits included. The preview widget gets a copy of the
// template, so what it does to it while building pages cannot reach the one being edited. The data
// store is the designer's current one, and the parameters are read from the edited template.
void KRTDesignerMainWindowEx::doPreview()
{
    // The returns inside the block leave only the lambda. An error at any step skips the rest and
    // is shown by runGuarded, so a preview that cannot be built is not shown.
    runGuarded([&] {
        if (m_metaData.isNull())
            return;
        const KRTMetaData copy = designerCopyThroughXml(m_metaData);
        auto *widget = new KRTReportWidget(QString(), nullptr);
        auto *dialog = new KRTDesignerDialog(widget, this, Qt::WindowFlags());
        widget->setMetaData(copy);
        widget->setDataStore(m_dataStore);
        widget->setParameters(m_metaData.metaParameters());
        widget->previewReport();
        dialog->setWindowTitle(tr("preview"));
        dialog->showMaximized();
        // Confirming a preview changes nothing in the designer, so its confirm signal has no
        // receiver here.
    });
}

// Returns true only when the file was written; a cancelled dialog and a failed save both give
// false. The name has to become the current file before the save, because the base fileSave takes
// no name and writes to the current one.
bool KRTDesignerMainWindowEx::fileSaveAs()
{
    bool saved = false;
    runGuarded([&] {
        const QString name = kmodal::getSaveFileName(this, tr("Save File as ..."), QString(),
                                                     tr("Report-Files (*.krt *.xml);;All Files (*)"));
        if (name.isEmpty())
            return;
        const QString before = currentFile();
        setCurFile(name);
        saved = KRTDesignerBaseWindow::fileSave();
        // A file that could not be written (the box said why) is not the template's file: the
        // next save goes where the last one went.
        if (!saved)
            setCurFile(before);
    });
    return saved;
}

// Learns which of the recent actions was clicked from the sender, so it works only as the receiver
// of a signal; called directly, without a sending action, it does nothing. The path is copied out
// of the action before the file is opened, so later changes to the recent entries cannot alter it.
void KRTDesignerMainWindowEx::recentOpenTriggered()
{
    auto *action = qobject_cast<QAction *>(subSender());
    if (!action)
        return;
    const QString path = action->data().toString();
    runGuarded([&] { KRTDesignerBaseWindow::doFileOpen(path); });
}

// The base command sets m_exited only when the save went through, and that flag decides everything
// after it. The optional m_handedBack callback is told the file name before the window closes.
// close then runs closeEvent, which finds m_exited set and neither asks nor calls back a second
// time.
void KRTDesignerMainWindowEx::saveAndExit()
{
    runGuarded([&] { KRTDesignerBaseWindow::saveAndExit(); });
    // A save that failed leaves the designer open with its edits.
    if (m_exited) {
        if (m_handedBack)
            m_handedBack(currentFile());
        close();
    }
}

// Drops the edits and closes without telling m_handedBack. If the base command has set m_exited,
// closeEvent accepts at once; if an error kept it from doing so, closeEvent treats this like any
// other close and may ask.
void KRTDesignerMainWindowEx::exitWithoutSave()
{
    runGuarded([&] { KRTDesignerBaseWindow::exitWithoutSave(); });
    close();
}

// Applies the colour the button already shows. A button with no valid colour yet changes nothing.
// No guard is needed here, because the fontColor of this class brings its own; setBackColor
// follows the same pattern.
void KRTDesignerMainWindowEx::setColorfont()
{
    const QColor colour = m_fontColorButton ? m_fontColorButton->color() : QColor();
    if (colour.isValid())
        fontColor(colour);
}

void KRTDesignerMainWindowEx::setBackColor()
{
    const QColor colour = m_backColorButton ? m_backColorButton->color() : QColor();
    if (colour.isValid())
        backColor(colour);
}

// Find and replace use one dialog maker of the surface and differ only in the word passed to it,
// which is an argument and so is not translated. With no surface open, both do nothing.
void KRTDesignerMainWindowEx::findDlg()
{
    runGuarded([&] {
        if (m_designWidget)
            m_designWidget->createFindAndReplaceDialog(QStringLiteral("Find"));
    });
}

void KRTDesignerMainWindowEx::replaceDlg()
{
    runGuarded([&] {
        if (m_designWidget)
            m_designWidget->createFindAndReplaceDialog(QStringLiteral("Replace"));
    });
}

// Each way of closing ends here, and the event's state decides the result: ignored keeps the
// window, accepted closes it. Yes saves and closes only if the save worked, No and an unchanged
// template leave without saving, Cancel stays. When m_exited is already set, the close is accepted
// with no further step.
void KRTDesignerMainWindowEx::closeEvent(QCloseEvent *event)
{
    // Every change of the template counts (the one modified flag: undo stack, direct edits and the
    // dialogs that write into it), and a template opened here asks as well as one handed in by a
    // report widget.
    if (!m_exited && m_designWidget && !m_metaData.isNull() && isTemplateModified()) {
        const int answer = kmodal::messageBox(this, QMessageBox::Question, tr("Confirm"), tr("Exit with saving changes?"),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // Calls the base command and not this class's saveAndExit, which would call close
            // again from inside the close event and report to m_handedBack itself. That is why the
            // callback is made separately below, once the save is known to have worked.
            runGuarded([&] { KRTDesignerBaseWindow::saveAndExit(); });
            // The save failed (and said why): the edits stay open.
            if (!m_exited) {
                event->ignore();
                return;
            }
            if (m_handedBack)
                m_handedBack(currentFile());
        } else if (answer == QMessageBox::No) {
            runGuarded([&] { KRTDesignerBaseWindow::exitWithoutSave(); });
        } else {
            event->ignore();
            return;
        }
    } else if (!m_exited) {
        // Nothing to ask about, yet the designer still leaves through the base command, so an
        // ordinary close and the exit action end the same way. An error raised here is shown but
        // does not keep the window open.
        runGuarded([&] { KRTDesignerBaseWindow::exitWithoutSave(); });
    }
    event->accept();
}

// The slots that are the base window's commands, each behind the guard that shows what it raises.
#define KRT_DESIGNER_FORWARD(name)                                                                                       \
    void KRTDesignerMainWindowEx::name()                                                                                 \
    {                                                                                                                    \
        runGuarded([&] { KRTDesignerBaseWindow::name(); });                                                              \
    }
// The macro fits commands with no argument and no result; those that have either are written out
// further down. The qualified base name inside it is essential, as the plain name would call the
// slot itself without end. A new command of this kind needs a declaration in the class and one
// line here.
KRT_DESIGNER_FORWARD(referToKTB)
KRT_DESIGNER_FORWARD(observerData)
KRT_DESIGNER_FORWARD(fileOpen)
KRT_DESIGNER_FORWARD(editParameters)
KRT_DESIGNER_FORWARD(isPropertiePanelClosed)
KRT_DESIGNER_FORWARD(fontBold)
KRT_DESIGNER_FORWARD(fontItalic)
KRT_DESIGNER_FORWARD(fontUnderline)
KRT_DESIGNER_FORWARD(fontStrikeOut)
KRT_DESIGNER_FORWARD(hAlignLeft)
KRT_DESIGNER_FORWARD(hAlignCenter)
KRT_DESIGNER_FORWARD(hAlignRight)
KRT_DESIGNER_FORWARD(hAlignJustify)
KRT_DESIGNER_FORWARD(vAlignTop)
KRT_DESIGNER_FORWARD(vAlignCenter)
KRT_DESIGNER_FORWARD(vAlignBottom)
KRT_DESIGNER_FORWARD(vAlignJustify)
KRT_DESIGNER_FORWARD(beforeInsertRow)
KRT_DESIGNER_FORWARD(afterInsertRow)
KRT_DESIGNER_FORWARD(beforeInsertColumn)
KRT_DESIGNER_FORWARD(afterInsertColumn)
KRT_DESIGNER_FORWARD(deleteRow)
KRT_DESIGNER_FORWARD(deleteColumn)
KRT_DESIGNER_FORWARD(selectedLeft)
KRT_DESIGNER_FORWARD(selectedRight)
KRT_DESIGNER_FORWARD(selectedUp)
KRT_DESIGNER_FORWARD(selectedDown)
KRT_DESIGNER_FORWARD(selectedUnite)
KRT_DESIGNER_FORWARD(selectedUnUnite)
KRT_DESIGNER_FORWARD(pageSetup)
KRT_DESIGNER_FORWARD(reportOption)
KRT_DESIGNER_FORWARD(propertiePanel)
KRT_DESIGNER_FORWARD(pageDesign)
KRT_DESIGNER_FORWARD(setBackGround)
KRT_DESIGNER_FORWARD(setCellBackgroundImage)
KRT_DESIGNER_FORWARD(noFrameline)
KRT_DESIGNER_FORWARD(leftFrameline)
KRT_DESIGNER_FORWARD(rightFrameline)
KRT_DESIGNER_FORWARD(topFrameline)
KRT_DESIGNER_FORWARD(bottomFrameline)
KRT_DESIGNER_FORWARD(outFrameline)
KRT_DESIGNER_FORWARD(boldFrameline)
KRT_DESIGNER_FORWARD(allFrameline)
KRT_DESIGNER_FORWARD(leftDiagonalline)
KRT_DESIGNER_FORWARD(rightDiagonalline)
KRT_DESIGNER_FORWARD(cellLinewrap)
KRT_DESIGNER_FORWARD(cellautostretch)
#undef KRT_DESIGNER_FORWARD

bool KRTDesignerMainWindowEx::saveToFile(QString &str)
{
    // runGuarded tells only whether something was raised, so the command's own answer is carried
    // out in this variable. It starts as false, which makes a raised error count as not saved. The
    // name goes on by reference, so a change the base makes to it reaches the caller. fileSave and
    // setReportName return their results in the same way.
    bool saved = false;
    runGuarded([&] { saved = KRTDesignerBaseWindow::saveToFile(str); });
    return saved;
}

// Opens a file whose name is already known, without a dialog. recentOpenTriggered does not pass
// through here but calls the base command under a guard of its own.
void KRTDesignerMainWindowEx::doFileOpen(QString path)
{
    runGuarded([&] { KRTDesignerBaseWindow::doFileOpen(path); });
}

// The triggered signal ignores the result; it is for callers that must know whether the file was
// written.
bool KRTDesignerMainWindowEx::fileSave()
{
    bool saved = false;
    runGuarded([&] { saved = KRTDesignerBaseWindow::fileSave(); });
    return saved;
}

bool KRTDesignerMainWindowEx::setReportName()
{
    bool named = false;
    runGuarded([&] { named = KRTDesignerBaseWindow::setReportName(); });
    return named;
}

// Runs on every change of the spin box and not only when the menu closes. With Qt's usual keyboard
// tracking, typing 12 over an old value can run it with 1 and then with 12, so each value in
// between is applied as well. The same holds for fixedColumn.
void KRTDesignerMainWindowEx::fixedRow(int value)
{
    runGuarded([&] { KRTDesignerBaseWindow::fixedRow(value); });
}

void KRTDesignerMainWindowEx::fixedColumn(int value)
{
    runGuarded([&] { KRTDesignerBaseWindow::fixedColumn(value); });
}

void KRTDesignerMainWindowEx::moveUpRow(bool isMoveUp)
{
    KRTDesignerBaseWindow::moveUpRow(isMoveUp);
}

void KRTDesignerMainWindowEx::moveLeftColumn(bool isMoveLeft)
{
    KRTDesignerBaseWindow::moveLeftColumn(isMoveLeft);
}

// Gets the family as text from the font list. It and the other format slots below only add the
// guard; which cells are changed is settled by the base command.
void KRTDesignerMainWindowEx::fontFamily(const QString &fFamily)
{
    runGuarded([&] { KRTDesignerBaseWindow::fontFamily(fFamily); });
}

void KRTDesignerMainWindowEx::fontSize(const QString &fSize)
{
    runGuarded([&] { KRTDesignerBaseWindow::fontSize(fSize); });
}

// Called with the picked colour by the button's colorChanged signal, and by setColorfont with the
// colour already held. That slot filters out invalid colours; this one passes on whatever it
// receives.
void KRTDesignerMainWindowEx::fontColor(const QColor &clr)
{
    runGuarded([&] { KRTDesignerBaseWindow::fontColor(clr); });
}

void KRTDesignerMainWindowEx::backColor(const QColor &clr)
{
    runGuarded([&] { KRTDesignerBaseWindow::backColor(clr); });
}
