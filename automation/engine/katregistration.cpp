// The built-in adapter registrations, one row per adapter class, in the order that decides ties
// between equal distances. This is the only place that registers built-in adapters: static
// initialisers spread over several files would run in no defined order. Rows are added here, at
// their positions, as their adapters are built.
#include "katbuttonadapters.h"
#include "katclassgroup.h"
#include "katcomboadapters.h"
#include "kateditadapters.h"
#include "katfindadapters.h"
#include "katformadapters.h"
#include "katkitadapters.h"
#include "katkittableadapters.h"
#include "katmenuadapters.h"
#include "katnativeadapters.h"
#include "katpageadapters.h"
#include "katregistry.h"
#include "katribbonadapters.h"
#include "kattableadapters.h"
#include "kattoolbaradapters.h"
#include "kattreeadapters.h"
#include "katvieweradapters.h"
#include "katvirtual.h"
#include "katwidgetadapters.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWidgetAction>

#include "kvntableview/korvantableview.h"
#include "kvntableview/kvnpaperwidget.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnkitcontainers.h"
#include "kvnwidget/kvnkitwidgets.h"
#include "kvnwidget/kvnpickers.h"
#include "ribbon/ribbon.h"

namespace kat {

namespace {

// The control kinds that the adapters' sources add to the class-group file, in their order.
const char *const kClassGroupRegistrations[] = {
    "Grid:KorvanTableView;Grid:KTBTableView;Grid:KJSKTBTableView",
    "ComboBox:KVNWindowComboBox;ComboBox:KVNWindowComboBoxEx;ComboBox:KVNDateTimeEditEx",
    "Button:KATKVNWindowComboBoxButton;Button:KVNToolBoxButton;Button:KVNDockContainerTitleButton;"
    "Button:KATRVirtualGalleryItem;Button:QAction;Button:KATTextUnderIconTextButton;"
    "Button:KATTextUnderIconIconButton;Button:KWBImageRollItem;Button:KHBNavigatorClearBtn;"
    "Button:KATBackstageWidgetAction;Button:CImageCtrl;Button:KATDropdownButton",
    "Edit:KVNLineButtonEdit;Edit:KVNPlainButtonEdit;Edit:KImageEditor;Edit:KHBNMWallBarEditorTextGraphic;"
    "Edit:KHBGJFColumnTextGraphic;Edit:KHBKDRColumnTextGraphic",
    "Form:KVNComboBoxPopup;Form:KCustomCommentFrame",
    "Paper:KVNPaperWidget",
    "PageControl:Qtitan::RibbonBar;PageControl:QTabBar",
    "Menu:Qtitan::RibbonSystemButton",
    "K2DViewer:CKOCLogin;K2DViewer:KWBPolyEditor;K2DViewer:KUJPolyEditorForSection;"
    "K2DViewer:KRBVectorDrawingParamEditor;K2DViewer:KNUVectorDrawingParamEditor;"
    "K2DViewer:KZWVectorDrawingViewer;K2DViewer:KHBNMEditor;K2DViewer:KHBCustomBarPic;K2DViewer:KRBSBEViewer;"
    "K2DViewer:KWBPlateSetParamEditor;K2DViewer:KWBAxisGridViewer;K2DViewer:KHBGJFColumnGraphicsView;"
    "K2DViewer:KXEProjWorkDiagramView;K2DViewer:KHBNMWallBarEditorGraphicsView;K2DViewer:KOCPolyEditor;"
    "K2DViewer:NoClassName",
    "K3DViewer:CViewerWidget;K3DViewer:KHRView;K3DViewer:KcQtModelViewer;K3DViewer:KWBViewWidget;"
    "K3DViewer:KcQtView;K3DViewer:KUJSectionLoftingModelView;K3DViewer:KUJSectionPaintViewer",
    "K5DViewer:KHRModelViewerUI;K5DViewer:KHRBrickViewer",
    "TimeLiner:TimeLineGrid",
    "Vdeditor:KHBBarPainterWidget",
};

} // namespace

void registerBuiltInAdapters()
{
    struct Row {
        const QMetaObject &adapter;
        Matcher matcher;
        const char *target;
    };
    const Row findRows[] = {
        {KATKorvanTableViewFindAdapter::staticMetaObject, matchClass<KorvanTableView>(), KorvanTableView::staticMetaObject.className()},
        {KATKorvanTableViewCellFindAdapter::staticMetaObject, matchClass<KATKorvanTableViewCell>(), KATKorvanTableViewCell::staticMetaObject.className()},
        {KATKVNWindowComboBoxFindAdapter::staticMetaObject, matchClass<KVNWindowComboBox>(), KVNWindowComboBox::staticMetaObject.className()},
        {KATKVNWindowComboBoxExFindAdapter::staticMetaObject, matchClass<KVNWindowComboBoxEx>(), KVNWindowComboBoxEx::staticMetaObject.className()},
        {KATKVNDateTimeEditExFindAdapter::staticMetaObject, matchClass<KVNDateTimeEditEx>(), KVNDateTimeEditEx::staticMetaObject.className()},
        {KATKVNWindowComboBoxButtonFindAdapter::staticMetaObject, matchClass<KATKVNWindowComboBoxButton>(), KATKVNWindowComboBoxButton::staticMetaObject.className()},
        {KATKVNDateTimeEditExButtonFindAdapter::staticMetaObject, matchClass<KATKVNWindowComboBoxButton>(), KATKVNWindowComboBoxButton::staticMetaObject.className()},
        {KATKVNLineButtonEditFindAdapter::staticMetaObject, matchClass<KVNLineButtonEdit>(), KVNLineButtonEdit::staticMetaObject.className()},
        {KATKVNPlainButtonEditFindAdapter::staticMetaObject, matchClass<KVNPlainButtonEdit>(), KVNPlainButtonEdit::staticMetaObject.className()},
        {KATKImageEditorFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KImageEditor")), "KImageEditor"},
        {KATCADMarkEditorFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KZWCADMarkEditor")), "KZWCADMarkEditor"},
        {KATKVNComboBoxPopupFindAdapter::staticMetaObject, matchClass<KVNComboBoxPopup>(), KVNComboBoxPopup::staticMetaObject.className()},
        {KATKCommentFrameFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KCustomCommentFrame")), "KCustomCommentFrame"},
        {KATKVNToolBoxButtonFindAdapter::staticMetaObject, matchClass<KVNToolBoxButton>(), KVNToolBoxButton::staticMetaObject.className()},
        {KATKVNDockContainerTitleButtonFindAdapter::staticMetaObject, matchClass<KVNDockContainerTitleButton>(), KVNDockContainerTitleButton::staticMetaObject.className()},
        {KATKVNPaperWidgetFindAdapter::staticMetaObject, matchClass<KVNPaperWidget>(), KVNPaperWidget::staticMetaObject.className()},
        {KATQRibbonBarFindAdapter::staticMetaObject, matchClass<Qtitan::RibbonBar>(), Qtitan::RibbonBar::staticMetaObject.className()},
        {KATQRibbonGalleryFindAdapter::staticMetaObject, matchClass<Qtitan::RibbonGallery>(), Qtitan::RibbonGallery::staticMetaObject.className()},
        {KATRibbonSystemPopupBarFindAdapter::staticMetaObject, matchClass<Qtitan::RibbonSystemPopupBar>(), Qtitan::RibbonSystemPopupBar::staticMetaObject.className()},
        {KATTextUnderIconButtonFindAdapter::staticMetaObject, matchClass<KATTextUnderIconTextButton>(), KATTextUnderIconTextButton::staticMetaObject.className()},
        {KATTextUnderIconIconFindAdapter::staticMetaObject, matchClass<KATTextUnderIconIconButton>(), KATTextUnderIconIconButton::staticMetaObject.className()},
        {KATBackstageWidgetActionFindAdapter::staticMetaObject, matchClass<KATBackstageWidgetAction>(), KATBackstageWidgetAction::staticMetaObject.className()},
        {KATQtVirtualControlFindAdapter::staticMetaObject, matchClass<KATQtVirtualControl>(), KATQtVirtualControl::staticMetaObject.className()},
        {KATQWidgetFindAdapter::staticMetaObject, matchClass<QWidget>(), QWidget::staticMetaObject.className()},
        {KATQAbstractItemViewFindAdapter::staticMetaObject, matchClass<QAbstractItemView>(), QAbstractItemView::staticMetaObject.className()},
        {KATQHeaderViewFindAdapter::staticMetaObject, matchClass<QHeaderView>(), QHeaderView::staticMetaObject.className()},
        {KATQTableViewFindAdapter::staticMetaObject, matchClass<QTableView>(), QTableView::staticMetaObject.className()},
        {KATQTableWidgetFindAdapter::staticMetaObject, matchClass<QTableWidget>(), QTableWidget::staticMetaObject.className()},
        {KATQGridLayoutFindAdapter::staticMetaObject, matchClass<QGridLayout>(), QGridLayout::staticMetaObject.className()},
        {KATQListViewFindAdapter::staticMetaObject, matchClass<QListView>(), QListView::staticMetaObject.className()},
        {KATQListWidgetFindAdapter::staticMetaObject, matchClass<QListWidget>(), QListWidget::staticMetaObject.className()},
        {KATQTreeViewFindAdapter::staticMetaObject, matchClass<QTreeView>(), QTreeView::staticMetaObject.className()},
        {KATQCellFindAdapter::staticMetaObject, matchClass<KATQTableViewCell>(), KATQTableViewCell::staticMetaObject.className()},
        {KATQToolBarFindAdapter::staticMetaObject, matchClass<QToolBar>(), QToolBar::staticMetaObject.className()},
        {KATQTabWidgetFindAdapter::staticMetaObject, matchClass<QTabWidget>(), QTabWidget::staticMetaObject.className()},
        {KATQTabBarFindAdapter::staticMetaObject, matchClass<QTabBar>(), QTabBar::staticMetaObject.className()},
        {KATQSpinBoxFindAdapter::staticMetaObject, matchClass<QAbstractSpinBox>(), QAbstractSpinBox::staticMetaObject.className()},
        {KATQPopupMenuFindAdapter::staticMetaObject, matchNever(), ""},
        {KATQPopupMenuItemFindAdapter::staticMetaObject, matchNever(), ""},
        {KATQMenuBarFindAdapter::staticMetaObject, matchClass<QMenuBar>(), QMenuBar::staticMetaObject.className()},
        {KATQMenuFindAdapter::staticMetaObject, matchClass<QMenu>(), QMenu::staticMetaObject.className()},
        {KATQActionFindAdapter::staticMetaObject, matchClass<QAction>(), QAction::staticMetaObject.className()},
        {KATQWidgetActionFindAdapter::staticMetaObject, matchClass<QWidgetAction>(), QWidgetAction::staticMetaObject.className()},
        {KATQMainWindowFindAdapter::staticMetaObject, matchClass<QMainWindow>(), QMainWindow::staticMetaObject.className()},
        {KATQDockWidgetFindAdapter::staticMetaObject, matchClass<QDockWidget>(), QDockWidget::staticMetaObject.className()},
        {KATQDialogFindAdapter::staticMetaObject, matchClass<QDialog>(), QDialog::staticMetaObject.className()},
        {KATQMdiSubWindowFindAdapter::staticMetaObject, matchClass<QMdiSubWindow>(), QMdiSubWindow::staticMetaObject.className()},
        {KATKWBFuncImageWidgetFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBFuncImageWidget")), "KWBFuncImageWidget"},
        {KATQComboBoxFindAdapter::staticMetaObject, matchClass<QComboBox>(), QComboBox::staticMetaObject.className()},
        {KATQCheckBoxFindAdapter::staticMetaObject, matchClass<QCheckBox>(), QCheckBox::staticMetaObject.className()},
        {KATQAppFindAdapter::staticMetaObject, matchClass<QApplication>(), QApplication::staticMetaObject.className()},
        {KATQCalendarWidgetFindAdapter::staticMetaObject, matchClass<QCalendarWidget>(), QCalendarWidget::staticMetaObject.className()},
        {KATQToolButtonFindAdapter::staticMetaObject, matchClass<QToolButton>(), QToolButton::staticMetaObject.className()},
        {KATQGraphicsViewFindAdapter::staticMetaObject, matchClass<QGraphicsView>(), QGraphicsView::staticMetaObject.className()},
        {KATKOLMRecentFileItemFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KOLMRecentFileItem")), "KOLMRecentFileItem"},
        {KATKHBBarPainterWidgetFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBBarPainterWidget")), "KHBBarPainterWidget"},
        {KATKWBDynLineEditFindAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBDynLineEdit")), "KWBDynLineEdit"},
        {KATWinControlFindAdapter::staticMetaObject, matchClass<KATWinVirtualControl>(), KATWinVirtualControl::staticMetaObject.className()},
    };
    for (const Row &row : findRows)
        registerFindAdapter(row.adapter, row.matcher, QString::fromLatin1(row.target));

    const Row controlRows[] = {
        {KATKorvanTableViewAdapter::staticMetaObject, matchClass<KorvanTableView>(), KorvanTableView::staticMetaObject.className()},
        {KATKVNWindowComboBoxAdapter::staticMetaObject, matchClass<KVNWindowComboBox>(), KVNWindowComboBox::staticMetaObject.className()},
        {KATKVNWindowComboBoxExAdapter::staticMetaObject, matchClass<KVNWindowComboBoxEx>(), KVNWindowComboBoxEx::staticMetaObject.className()},
        {KATKVNWindowComboBoxButtonAdapter::staticMetaObject, matchClass<KATKVNWindowComboBoxButton>(), KATKVNWindowComboBoxButton::staticMetaObject.className()},
        {KATKVNLineEditButtonAdapter::staticMetaObject, matchClass<KVNLineButtonEdit>(), KVNLineButtonEdit::staticMetaObject.className()},
        {KATKVNPlainButtonEditAdapter::staticMetaObject, matchClass<KVNPlainButtonEdit>(), KVNPlainButtonEdit::staticMetaObject.className()},
        {KATKImageEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KImageEditor")), "KImageEditor"},
        {KATKVNPaperWidgetAdapter::staticMetaObject, matchClass<KVNPaperWidget>(), KVNPaperWidget::staticMetaObject.className()},
        {KATKCommentFrameAdapter::staticMetaObject, matchClassName(QStringLiteral("KCustomCommentFrame")), "KCustomCommentFrame"},
        {KATKVNShellTreeViewAdapter::staticMetaObject, matchClass<KVNShellTreeView>(), KVNShellTreeView::staticMetaObject.className()},
        {KATInnerShellTreeViewAdapter::staticMetaObject, matchClass<innerKVN::innerShellTreeView>(), innerKVN::innerShellTreeView::staticMetaObject.className()},
        {KATQRibbonBarAdapter::staticMetaObject, matchClass<Qtitan::RibbonBar>(), Qtitan::RibbonBar::staticMetaObject.className()},
        {KATRibbonGalleryItemAdapter::staticMetaObject, matchClass<KATRVirtualGalleryItem>(), KATRVirtualGalleryItem::staticMetaObject.className()},
        {KATTextUnderIconButtonAdapter::staticMetaObject, matchClass<KATTextUnderIconTextButton>(), KATTextUnderIconTextButton::staticMetaObject.className()},
        {KATTextUnderIconIconAdapter::staticMetaObject, matchClass<KATTextUnderIconIconButton>(), KATTextUnderIconIconButton::staticMetaObject.className()},
        {KATKWBImageRollItemAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBImageRollItem")), "KWBImageRollItem"},
        {KATKHBNavigatorClearBtnAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBNavigatorClearBtn")), "KHBNavigatorClearBtn"},
        {KATRibbonBackstageButtonAdapter::staticMetaObject, matchClass<Qtitan::RibbonBackstageButton>(), Qtitan::RibbonBackstageButton::staticMetaObject.className()},
        {KATBackstageWidgetActionAdapter::staticMetaObject, matchClass<KATBackstageWidgetAction>(), KATBackstageWidgetAction::staticMetaObject.className()},
        {KATK2DViewerAdapter::staticMetaObject, matchNever(), ""},
        {KATCKOCLoginAdapter::staticMetaObject, matchClassName(QStringLiteral("CKOCLogin")), "CKOCLogin"},
        {KATKWBPolyEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBPolyEditor")), "KWBPolyEditor"},
        {KATKUJPolyEditorForSectionAdapter::staticMetaObject, matchClassName(QStringLiteral("KUJPolyEditorForSection")), "KUJPolyEditorForSection"},
        {KATKRBVectorDrawingParamEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KRBVectorDrawingParamEditor")), "KRBVectorDrawingParamEditor"},
        {KATKNUVectorDrawingParamEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KNUVectorDrawingParamEditor")), "KNUVectorDrawingParamEditor"},
        {KATKHBNMEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBNMEditor")), "KHBNMEditor"},
        {KATKHBCustomBarPicAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBCustomBarPic")), "KHBCustomBarPic"},
        {KATKZWVectorDrawingViewerAdapter::staticMetaObject, matchClassName(QStringLiteral("KZWVectorDrawingViewer")), "KZWVectorDrawingViewer"},
        {KATKKWBAxisGridViewerAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBAxisGridViewer")), "KWBAxisGridViewer"},
        {KATKRBSBEViewerAdapter::staticMetaObject, matchClassName(QStringLiteral("KRBSBEViewer")), "KRBSBEViewer"},
        {KATKWBPlateSetParamEditor::staticMetaObject, matchClassName(QStringLiteral("KWBPlateSetParamEditor")), "KWBPlateSetParamEditor"},
        {KATKHBGJFColumnGraphicsView::staticMetaObject, matchClassName(QStringLiteral("KHBGJFColumnGraphicsView")), "KHBGJFColumnGraphicsView"},
        {KATKXEProjWorkDiagramView::staticMetaObject, matchClassName(QStringLiteral("KXEProjWorkDiagramView")), "KXEProjWorkDiagramView"},
        {KATKHBNMWallBarEditorGraphicsViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBNMWallBarEditorGraphicsView")), "KHBNMWallBarEditorGraphicsView"},
        {KATKOCPolyEditorAdapter::staticMetaObject, matchClassName(QStringLiteral("KOCPolyEditor")), "KOCPolyEditor"},
        {KATK3DViewerAdapter::staticMetaObject, matchNever(), ""},
        {KATKHRViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KHRView")), "KHRView"},
        {KATKKUJSectionLoftingModelViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KUJSectionLoftingModelView")), "KUJSectionLoftingModelView"},
        {KATKcQtModelViewerAdapter::staticMetaObject, matchClassName(QStringLiteral("KcQtModelViewer")), "KcQtModelViewer"},
        {KATKWBViewWidgetAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBViewWidget")), "KWBViewWidget"},
        {KATKcQtViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KcQtView")), "KcQtView"},
        {KUJSectionPaintViewerAdapter::staticMetaObject, matchClassName(QStringLiteral("KUJSectionPaintViewer")), "KUJSectionPaintViewer"},
        {KATK5DViewerAdapter::staticMetaObject, matchNever(), ""},
        {KATKHRModelViewerUIAdapter::staticMetaObject, matchClassName(QStringLiteral("KHRModelViewerUI")), "KHRModelViewerUI"},
        {KATKHRAutoLayBrickDlgAdapter::staticMetaObject, matchClassName(QStringLiteral("KHRBrickViewer")), "KHRBrickViewer"},
        {KATTimeLinerAdapter::staticMetaObject, matchNever(), ""},
        {KATKHRSim4dModuleAdapter::staticMetaObject, matchClassName(QStringLiteral("TimeLineGrid")), "TimeLineGrid"},
        {KATQTreeViewAdapter::staticMetaObject, matchClass<QTreeView>(), QTreeView::staticMetaObject.className()},
        {KATQTreeWidgetAdapter::staticMetaObject, matchClass<QTreeWidget>(), QTreeWidget::staticMetaObject.className()},
        {KATKCEUnifiedNavTreeViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KCEUnifiedNavTreeView")), "KCEUnifiedNavTreeView"},
        {KATKWBTreeViewAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBTreeView")), "KWBTreeView"},
        {KATQToolBarAdapter::staticMetaObject, matchClass<QToolBar>(), QToolBar::staticMetaObject.className()},
        {KATQTableViewAdapter::staticMetaObject, matchClass<QTableView>(), QTableView::staticMetaObject.className()},
        {KATQTableWidgetAdapter::staticMetaObject, matchClass<QTableWidget>(), QTableWidget::staticMetaObject.className()},
        {KATQGridLayoutAdapter::staticMetaObject, matchClass<QGridLayout>(), QGridLayout::staticMetaObject.className()},
        {KATQRadioButtonAdapter::staticMetaObject, matchClass<QRadioButton>(), QRadioButton::staticMetaObject.className()},
        {KATQTabWidgetAdapter::staticMetaObject, matchClass<QTabWidget>(), QTabWidget::staticMetaObject.className()},
        {KATQTabBarAdapter::staticMetaObject, matchClass<QTabBar>(), QTabBar::staticMetaObject.className()},
        {KATQMenuAdapter::staticMetaObject, matchClass<QMenu>(), QMenu::staticMetaObject.className()},
        {KATQActionAdapter::staticMetaObject, matchClass<QAction>(), QAction::staticMetaObject.className()},
        {KATQListViewAdapter::staticMetaObject, matchClass<QListView>(), QListView::staticMetaObject.className()},
        {KATQListWidgetAdapter::staticMetaObject, matchClass<QListWidget>(), QListWidget::staticMetaObject.className()},
        {KATQLabelAdapter::staticMetaObject, matchClass<QLabel>(), QLabel::staticMetaObject.className()},
        {KATQFormAdapter::staticMetaObject, windowDistance, "QWidget"},
        {KATQDialogAdapter::staticMetaObject, matchClass<QDialog>(), QDialog::staticMetaObject.className()},
        {KATQDockWidgetAdapter::staticMetaObject, matchClass<QDockWidget>(), QDockWidget::staticMetaObject.className()},
        {KATQMdiSubWindowAdapter::staticMetaObject, matchClass<QMdiSubWindow>(), QMdiSubWindow::staticMetaObject.className()},
        {KATKWBFuncImageWidgetAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBFuncImageWidget")), "KWBFuncImageWidget"},
        {KATQLineEditAdapter::staticMetaObject, matchClass<QLineEdit>(), QLineEdit::staticMetaObject.className()},
        {KATQPlainTextEditAdapter::staticMetaObject, matchClass<QPlainTextEdit>(), QPlainTextEdit::staticMetaObject.className()},
        {KATQTextEditAdapter::staticMetaObject, matchClass<QTextEdit>(), QTextEdit::staticMetaObject.className()},
        {KATQDateTimeEditAdapter::staticMetaObject, matchClass<QDateTimeEdit>(), QDateTimeEdit::staticMetaObject.className()},
        {KATQSpinBoxAdapter::staticMetaObject, matchClass<QSpinBox>(), QSpinBox::staticMetaObject.className()},
        {KATQDoubleSpinBoxAdapter::staticMetaObject, matchClass<QDoubleSpinBox>(), QDoubleSpinBox::staticMetaObject.className()},
        {KATQAbstractSliderAdapter::staticMetaObject, matchClass<QAbstractSlider>(), QAbstractSlider::staticMetaObject.className()},
        {KATQCalendarAdapter::staticMetaObject, matchClass<QCalendarWidget>(), QCalendarWidget::staticMetaObject.className()},
        {KATQGraphicsTextItemAdapter::staticMetaObject, matchClass<QGraphicsTextItem>(), QGraphicsTextItem::staticMetaObject.className()},
        {KATKWBExprLineEditAdapter::staticMetaObject, matchClassName(QStringLiteral("KWBExprLineEdit")), "KWBExprLineEdit"},
        {KATKHBNMWallBarEditorTextGraphicAdapter::staticMetaObject,
         matchClassName(QStringLiteral("KHBNMWallBarEditorTextGraphic")), "KHBNMWallBarEditorTextGraphic"},
        {KATKHBGJFColumnTextGraphicAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBGJFColumnTextGraphic")), "KHBGJFColumnTextGraphic"},
        {KATKHBKDRColumnTextGraphicAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBKDRColumnTextGraphic")), "KHBKDRColumnTextGraphic"},
        {KATKWBInternationalExpLineEditAdapter::staticMetaObject,
         matchClassName(QStringLiteral("KWBInternationalExpLineEdit")), "KWBInternationalExpLineEdit"},
        {KATQPipeMaxDevNumLineEditAdapter::staticMetaObject, matchClassName(QStringLiteral("QPipeMaxDevNumLineEdit")), "QPipeMaxDevNumLineEdit"},
        {KATKHBLineEditAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBLineEdit")), "KHBLineEdit"},
        {KATQComboBoxAdapter::staticMetaObject, matchClass<QComboBox>(), QComboBox::staticMetaObject.className()},
        {KATKZWAutoIdentifyWaterPipeComboBoxAdapter::staticMetaObject,
         matchClassName(QStringLiteral("KZWAutoIdentifyWaterPipeComboBox")), "KZWAutoIdentifyWaterPipeComboBox"},
        {KATQCheckBoxAdapter::staticMetaObject, matchClass<QCheckBox>(), QCheckBox::staticMetaObject.className()},
        {KATQAbstractButtonAdapter::staticMetaObject, matchClass<QAbstractButton>(), QAbstractButton::staticMetaObject.className()},
        {KATDropdownButtonAdapter::staticMetaObject, matchClass<KATDropdownButton>(), KATDropdownButton::staticMetaObject.className()},
        {KATCImageCtrlButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("CImageCtrl")), "CImageCtrl"},
        {KATTextUnderIconTextButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KATTextUnderIconTextButton")), "KATTextUnderIconTextButton"},
        {KATTextUnderIconIconButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KATTextUnderIconIconButton")), "KATTextUnderIconIconButton"},
        {KATKorvanPushButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KorvanPushButton")), "KorvanPushButton"},
        {KATKYFLocalButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KYFLocalButton")), "KYFLocalButton"},
        {KATKYFCloudButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KYFCloudButton")), "KYFCloudButton"},
        {KATKOLMRecentFileItemAdapter::staticMetaObject, matchClassName(QStringLiteral("KOLMRecentFileItem")), "KOLMRecentFileItem"},
        {KATQStatusBarAdapter::staticMetaObject, matchClassName(QStringLiteral("QStatusBar")), "QStatusBar"},
        {KATQGroupBoxAdapter::staticMetaObject, matchClass<QGroupBox>(), QGroupBox::staticMetaObject.className()},
        {KATKHBBarPainterWidgetAdapter::staticMetaObject, matchClassName(QStringLiteral("KHBBarPainterWidget")), "KHBBarPainterWidget"},
        {KATWinButtonAdapter::staticMetaObject, matchClass<KATWinButton>(), KATWinButton::staticMetaObject.className()},
        {KATWinEditAdapter::staticMetaObject, matchClass<KATWinEdit>(), KATWinEdit::staticMetaObject.className()},
        {KATWinFormAdapter::staticMetaObject, matchClass<KATWinForm>(), KATWinForm::staticMetaObject.className()},
        {KATWinComboBoxAdapter::staticMetaObject, matchClass<KATWinComboBox>(), KATWinComboBox::staticMetaObject.className()},
    };
    for (const Row &row : controlRows)
        registerControlAdapter(row.adapter, row.matcher, QString::fromLatin1(row.target));

    for (const char *registration : kClassGroupRegistrations)
        registerClassGroups(QString::fromLatin1(registration));

    // The command interfaces the kit's sources add to the built-in ones.
    for (const QMetaObject *interface : {&IPaper::staticMetaObject, &IK2DViewer::staticMetaObject,
                                         &IK3DViewer::staticMetaObject, &IK5DViewer::staticMetaObject,
                                         &ITimeLiner::staticMetaObject})
        registerInterface(interface);
}

} // namespace kat
