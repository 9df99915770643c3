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
#include "katmenuadapters.h"
#include "katnativeadapters.h"
#include "katpageadapters.h"
#include "katregistry.h"
#include "kattableadapters.h"
#include "kattoolbaradapters.h"
#include "kattreeadapters.h"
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
    "Edit:KHBGJFColumnTextGraphic",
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
        {KATQTreeViewAdapter::staticMetaObject, matchClass<QTreeView>(), QTreeView::staticMetaObject.className()},
        {KATQTreeWidgetAdapter::staticMetaObject, matchClass<QTreeWidget>(), QTreeWidget::staticMetaObject.className()},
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
        {KATKorvanPushButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KorvanPushButton")), "KorvanPushButton"},
        {KATKYFLocalButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KYFLocalButton")), "KYFLocalButton"},
        {KATKYFCloudButtonAdapter::staticMetaObject, matchClassName(QStringLiteral("KYFCloudButton")), "KYFCloudButton"},
        {KATKOLMRecentFileItemAdapter::staticMetaObject, matchClassName(QStringLiteral("KOLMRecentFileItem")), "KOLMRecentFileItem"},
        {KATQStatusBarAdapter::staticMetaObject, matchClassName(QStringLiteral("QStatusBar")), "QStatusBar"},
        {KATQGroupBoxAdapter::staticMetaObject, matchClass<QGroupBox>(), QGroupBox::staticMetaObject.className()},
        {KATWinButtonAdapter::staticMetaObject, matchClass<KATWinButton>(), KATWinButton::staticMetaObject.className()},
        {KATWinEditAdapter::staticMetaObject, matchClass<KATWinEdit>(), KATWinEdit::staticMetaObject.className()},
        {KATWinFormAdapter::staticMetaObject, matchClass<KATWinForm>(), KATWinForm::staticMetaObject.className()},
        {KATWinComboBoxAdapter::staticMetaObject, matchClass<KATWinComboBox>(), KATWinComboBox::staticMetaObject.className()},
    };
    for (const Row &row : controlRows)
        registerControlAdapter(row.adapter, row.matcher, QString::fromLatin1(row.target));

    for (const char *registration : kClassGroupRegistrations)
        registerClassGroups(QString::fromLatin1(registration));
}

} // namespace kat
