// The built-in registration table: its rows in their order, and the adapters it chooses for the
// classes whose ties and windows decide.
#include "katexceptions.h"
#include "katclassgroup.h"
#include "kateditadapters.h"
#include "katcomboadapters.h"
#include "katkitadapters.h"
#include "katkittableadapters.h"
#include "katribbonadapters.h"
#include "katinterfaces.h"
#include "katvirtualadapters.h"
#include "katnativeadapters.h"
#include "kattoolbaradapters.h"
#include "katregistry.h"
#include "kattestapp.h"

#include "kvntableview/korvantableview.h"
#include "kvnwidget/kvnkitwidgets.h"
#include "ribbon/ribbon.h"

#include <QDialog>
#include <QGraphicsTextItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMetaMethod>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

// Known to the engine by name only, like the classes of the programs under test.
class KHBLineEdit : public QLineEdit {
    Q_OBJECT
};
class KHBKDRColumnTextGraphic : public QGraphicsTextItem {
    Q_OBJECT
};
class KHBGJFColumnTextGraphic : public QGraphicsTextItem {
    Q_OBJECT
};

namespace katregistrationtable_test {

namespace {

struct Row {
    int order;
    const char *adapter;
    const char *target;
};

// Every row, with its position in the table.
const Row kFindRows[] = {
    {1, "KATKorvanTableViewFindAdapter", "KorvanTableView"},
    {2, "KATKorvanTableViewCellFindAdapter", "KATKorvanTableViewCell"},
    {3, "KATKVNWindowComboBoxFindAdapter", "KVNWindowComboBox"},
    {4, "KATKVNWindowComboBoxExFindAdapter", "KVNWindowComboBoxEx"},
    {5, "KATKVNDateTimeEditExFindAdapter", "KVNDateTimeEditEx"},
    {6, "KATKVNWindowComboBoxButtonFindAdapter", "KATKVNWindowComboBoxButton"},
    {7, "KATKVNDateTimeEditExButtonFindAdapter", "KATKVNWindowComboBoxButton"},
    {8, "KATKVNLineButtonEditFindAdapter", "KVNLineButtonEdit"},
    {9, "KATKVNPlainButtonEditFindAdapter", "KVNPlainButtonEdit"},
    {10, "KATKImageEditorFindAdapter", "KImageEditor"},
    {11, "KATCADMarkEditorFindAdapter", "KZWCADMarkEditor"},
    {12, "KATKVNComboBoxPopupFindAdapter", "KVNComboBoxPopup"},
    {13, "KATKCommentFrameFindAdapter", "KCustomCommentFrame"},
    {14, "KATKVNToolBoxButtonFindAdapter", "KVNToolBoxButton"},
    {15, "KATKVNDockContainerTitleButtonFindAdapter", "KVNDockContainerTitleButton"},
    {16, "KATKVNPaperWidgetFindAdapter", "KVNPaperWidget"},
    {17, "KATQRibbonBarFindAdapter", "Qtitan::RibbonBar"},
    {18, "KATQRibbonGalleryFindAdapter", "Qtitan::RibbonGallery"},
    {19, "KATRibbonSystemPopupBarFindAdapter", "Qtitan::RibbonSystemPopupBar"},
    {20, "KATTextUnderIconButtonFindAdapter", "KATTextUnderIconTextButton"},
    {21, "KATTextUnderIconIconFindAdapter", "KATTextUnderIconIconButton"},
    {22, "KATBackstageWidgetActionFindAdapter", "KATBackstageWidgetAction"},
    {23, "KATQtVirtualControlFindAdapter", "KATQtVirtualControl"},
    {24, "KATQWidgetFindAdapter", "QWidget"},
    {25, "KATQAbstractItemViewFindAdapter", "QAbstractItemView"},
    {26, "KATQHeaderViewFindAdapter", "QHeaderView"},
    {27, "KATQTableViewFindAdapter", "QTableView"},
    {28, "KATQTableWidgetFindAdapter", "QTableWidget"},
    {29, "KATQGridLayoutFindAdapter", "QGridLayout"},
    {30, "KATQListViewFindAdapter", "QListView"},
    {31, "KATQListWidgetFindAdapter", "QListWidget"},
    {32, "KATQTreeViewFindAdapter", "QTreeView"},
    {33, "KATQCellFindAdapter", "KATQTableViewCell"},
    {34, "KATQToolBarFindAdapter", "QToolBar"},
    {35, "KATQTabWidgetFindAdapter", "QTabWidget"},
    {36, "KATQTabBarFindAdapter", "QTabBar"},
    {37, "KATQSpinBoxFindAdapter", "QAbstractSpinBox"},
    {38, "KATQPopupMenuFindAdapter", ""},
    {39, "KATQPopupMenuItemFindAdapter", ""},
    {40, "KATQMenuBarFindAdapter", "QMenuBar"},
    {41, "KATQMenuFindAdapter", "QMenu"},
    {42, "KATQActionFindAdapter", "QAction"},
    {43, "KATQWidgetActionFindAdapter", "QWidgetAction"},
    {44, "KATQMainWindowFindAdapter", "QMainWindow"},
    {45, "KATQDockWidgetFindAdapter", "QDockWidget"},
    {46, "KATQDialogFindAdapter", "QDialog"},
    {47, "KATQMdiSubWindowFindAdapter", "QMdiSubWindow"},
    {48, "KATKWBFuncImageWidgetFindAdapter", "KWBFuncImageWidget"},
    {49, "KATQComboBoxFindAdapter", "QComboBox"},
    {50, "KATQCheckBoxFindAdapter", "QCheckBox"},
    {51, "KATQAppFindAdapter", "QApplication"},
    {52, "KATQCalendarWidgetFindAdapter", "QCalendarWidget"},
    {53, "KATQToolButtonFindAdapter", "QToolButton"},
    {54, "KATQGraphicsViewFindAdapter", "QGraphicsView"},
    {55, "KATKOLMRecentFileItemFindAdapter", "KOLMRecentFileItem"},
    {56, "KATKHBBarPainterWidgetFindAdapter", "KHBBarPainterWidget"},
    {57, "KATKWBDynLineEditFindAdapter", "KWBDynLineEdit"},
    {58, "KATWinControlFindAdapter", "KATWinVirtualControl"},
};

const Row kControlRows[] = {
    {1, "KATKorvanTableViewAdapter", "KorvanTableView"},
    {2, "KATKVNWindowComboBoxAdapter", "KVNWindowComboBox"},
    {3, "KATKVNWindowComboBoxExAdapter", "KVNWindowComboBoxEx"},
    {4, "KATKVNWindowComboBoxButtonAdapter", "KATKVNWindowComboBoxButton"},
    {5, "KATKVNLineEditButtonAdapter", "KVNLineButtonEdit"},
    {6, "KATKVNPlainButtonEditAdapter", "KVNPlainButtonEdit"},
    {7, "KATKImageEditorAdapter", "KImageEditor"},
    {8, "KATKVNPaperWidgetAdapter", "KVNPaperWidget"},
    {9, "KATKCommentFrameAdapter", "KCustomCommentFrame"},
    {10, "KATKVNShellTreeViewAdapter", "KVNShellTreeView"},
    {11, "KATInnerShellTreeViewAdapter", "innerKVN::innerShellTreeView"},
    {12, "KATQRibbonBarAdapter", "Qtitan::RibbonBar"},
    {13, "KATRibbonGalleryItemAdapter", "KATRVirtualGalleryItem"},
    {14, "KATTextUnderIconButtonAdapter", "KATTextUnderIconTextButton"},
    {15, "KATTextUnderIconIconAdapter", "KATTextUnderIconIconButton"},
    {16, "KATKWBImageRollItemAdapter", "KWBImageRollItem"},
    {17, "KATKHBNavigatorClearBtnAdapter", "KHBNavigatorClearBtn"},
    {18, "KATRibbonBackstageButtonAdapter", "Qtitan::RibbonBackstageButton"},
    {19, "KATBackstageWidgetActionAdapter", "KATBackstageWidgetAction"},
    {20, "KATK2DViewerAdapter", ""},
    {21, "KATCKOCLoginAdapter", "CKOCLogin"},
    {22, "KATKWBPolyEditorAdapter", "KWBPolyEditor"},
    {23, "KATKUJPolyEditorForSectionAdapter", "KUJPolyEditorForSection"},
    {24, "KATKRBVectorDrawingParamEditorAdapter", "KRBVectorDrawingParamEditor"},
    {25, "KATKNUVectorDrawingParamEditorAdapter", "KNUVectorDrawingParamEditor"},
    {26, "KATKHBNMEditorAdapter", "KHBNMEditor"},
    {27, "KATKHBCustomBarPicAdapter", "KHBCustomBarPic"},
    {28, "KATKZWVectorDrawingViewerAdapter", "KZWVectorDrawingViewer"},
    {29, "KATKKWBAxisGridViewerAdapter", "KWBAxisGridViewer"},
    {30, "KATKRBSBEViewerAdapter", "KRBSBEViewer"},
    {31, "KATKWBPlateSetParamEditor", "KWBPlateSetParamEditor"},
    {32, "KATKHBGJFColumnGraphicsView", "KHBGJFColumnGraphicsView"},
    {33, "KATKXEProjWorkDiagramView", "KXEProjWorkDiagramView"},
    {34, "KATKHBNMWallBarEditorGraphicsViewAdapter", "KHBNMWallBarEditorGraphicsView"},
    {35, "KATKOCPolyEditorAdapter", "KOCPolyEditor"},
    {36, "KATK3DViewerAdapter", ""},
    {37, "KATKHRViewAdapter", "KHRView"},
    {38, "KATKKUJSectionLoftingModelViewAdapter", "KUJSectionLoftingModelView"},
    {39, "KATKcQtModelViewerAdapter", "KcQtModelViewer"},
    {40, "KATKWBViewWidgetAdapter", "KWBViewWidget"},
    {41, "KATKcQtViewAdapter", "KcQtView"},
    {42, "KUJSectionPaintViewerAdapter", "KUJSectionPaintViewer"},
    {43, "KATK5DViewerAdapter", ""},
    {44, "KATKHRModelViewerUIAdapter", "KHRModelViewerUI"},
    {45, "KATKHRAutoLayBrickDlgAdapter", "KHRBrickViewer"},
    {46, "KATTimeLinerAdapter", ""},
    {47, "KATKHRSim4dModuleAdapter", "TimeLineGrid"},
    {48, "KATQTreeViewAdapter", "QTreeView"},
    {49, "KATQTreeWidgetAdapter", "QTreeWidget"},
    {50, "KATKCEUnifiedNavTreeViewAdapter", "KCEUnifiedNavTreeView"},
    {51, "KATKWBTreeViewAdapter", "KWBTreeView"},
    {52, "KATQToolBarAdapter", "QToolBar"},
    {53, "KATQTableViewAdapter", "QTableView"},
    {54, "KATQTableWidgetAdapter", "QTableWidget"},
    {55, "KATQGridLayoutAdapter", "QGridLayout"},
    {56, "KATQRadioButtonAdapter", "QRadioButton"},
    {57, "KATQTabWidgetAdapter", "QTabWidget"},
    {58, "KATQTabBarAdapter", "QTabBar"},
    {59, "KATQMenuAdapter", "QMenu"},
    {60, "KATQActionAdapter", "QAction"},
    {61, "KATQListViewAdapter", "QListView"},
    {62, "KATQListWidgetAdapter", "QListWidget"},
    {63, "KATQLabelAdapter", "QLabel"},
    {64, "KATQFormAdapter", "QWidget"},
    {65, "KATQDialogAdapter", "QDialog"},
    {66, "KATQDockWidgetAdapter", "QDockWidget"},
    {67, "KATQMdiSubWindowAdapter", "QMdiSubWindow"},
    {68, "KATKWBFuncImageWidgetAdapter", "KWBFuncImageWidget"},
    {69, "KATQLineEditAdapter", "QLineEdit"},
    {70, "KATQPlainTextEditAdapter", "QPlainTextEdit"},
    {71, "KATQTextEditAdapter", "QTextEdit"},
    {72, "KATQDateTimeEditAdapter", "QDateTimeEdit"},
    {73, "KATQSpinBoxAdapter", "QSpinBox"},
    {74, "KATQDoubleSpinBoxAdapter", "QDoubleSpinBox"},
    {75, "KATQAbstractSliderAdapter", "QAbstractSlider"},
    {76, "KATQCalendarAdapter", "QCalendarWidget"},
    {77, "KATQGraphicsTextItemAdapter", "QGraphicsTextItem"},
    {78, "KATKWBExprLineEditAdapter", "KWBExprLineEdit"},
    {79, "KATKHBNMWallBarEditorTextGraphicAdapter", "KHBNMWallBarEditorTextGraphic"},
    {80, "KATKHBGJFColumnTextGraphicAdapter", "KHBGJFColumnTextGraphic"},
    {81, "KATKHBKDRColumnTextGraphicAdapter", "KHBKDRColumnTextGraphic"},
    {82, "KATKWBInternationalExpLineEditAdapter", "KWBInternationalExpLineEdit"},
    {83, "KATQPipeMaxDevNumLineEditAdapter", "QPipeMaxDevNumLineEdit"},
    {84, "KATKHBLineEditAdapter", "KHBLineEdit"},
    {85, "KATQComboBoxAdapter", "QComboBox"},
    {86, "KATKZWAutoIdentifyWaterPipeComboBoxAdapter", "KZWAutoIdentifyWaterPipeComboBox"},
    {87, "KATQCheckBoxAdapter", "QCheckBox"},
    {88, "KATQAbstractButtonAdapter", "QAbstractButton"},
    {89, "KATDropdownButtonAdapter", "KATDropdownButton"},
    {90, "KATCImageCtrlButtonAdapter", "CImageCtrl"},
    {91, "KATTextUnderIconTextButtonAdapter", "KATTextUnderIconTextButton"},
    {92, "KATTextUnderIconIconButtonAdapter", "KATTextUnderIconIconButton"},
    {93, "KATKorvanPushButtonAdapter", "KorvanPushButton"},
    {94, "KATKYFLocalButtonAdapter", "KYFLocalButton"},
    {95, "KATKYFCloudButtonAdapter", "KYFCloudButton"},
    {96, "KATKOLMRecentFileItemAdapter", "KOLMRecentFileItem"},
    {97, "KATQStatusBarAdapter", "QStatusBar"},
    {98, "KATQGroupBoxAdapter", "QGroupBox"},
    {99, "KATKHBBarPainterWidgetAdapter", "KHBBarPainterWidget"},
    {100, "KATWinButtonAdapter", "KATWinButton"},
    {101, "KATWinEditAdapter", "KATWinEdit"},
    {102, "KATWinFormAdapter", "KATWinForm"},
    {103, "KATWinComboBoxAdapter", "KATWinComboBox"},
};

template <size_t N>
void expectRows(const QVector<kat::Registration> &registered, const Row (&rows)[N])
{
    // The built-in rows come first, before anything a test registers.
    ASSERT_GE(size_t(registered.size()), N);
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(rows[i].order);
        const kat::Registration &r = registered.at(int(i));
        EXPECT_STREQ(r.adapterClass->className(), rows[i].adapter);
        EXPECT_EQ(r.target, QLatin1String(rows[i].target));
        // Made through the meta-object system with the driven object as the only argument.
        ASSERT_EQ(r.adapterClass->constructorCount(), 1);
        const QMetaMethod constructor = r.adapterClass->constructor(0);
        ASSERT_EQ(constructor.parameterCount(), 1);
        EXPECT_EQ(constructor.parameterTypes().at(0), QByteArray("QObject*"));
        EXPECT_EQ(r.adapterClass->classInfoCount(), 0);
        EXPECT_EQ(r.adapterClass->enumeratorCount(), r.adapterClass->enumeratorOffset());
        // Commands belong to the interfaces; an adapter adds signals at most.
        for (int m = r.adapterClass->methodOffset(); m < r.adapterClass->methodCount(); ++m)
            EXPECT_EQ(r.adapterClass->method(m).methodType(), QMetaMethod::Signal)
                << r.adapterClass->method(m).methodSignature().constData();
    }
    for (int i = int(N); i < registered.size(); ++i)
        EXPECT_FALSE(QByteArray(registered.at(i).adapterClass->className()).startsWith("KAT"))
            << registered.at(i).adapterClass->className() << " is registered outside the table";
}

template <class T>
QByteArray controlAdapterOf(T &object)
{
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(&object));
    return adapter ? QByteArray(adapter->metaObject()->className()) : QByteArray();
}

template <class T>
QByteArray findAdapterOf(T &object)
{
    std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(&object));
    return adapter ? QByteArray(adapter->metaObject()->className()) : QByteArray();
}

} // namespace

TEST(KatRegistrationTable, RowsRunInTheTableOrderWithOneObjectConstructor)
{
    kattest::initApplication();
    expectRows(kat::findAdapterRegistrations(), kFindRows);
    expectRows(kat::controlAdapterRegistrations(), kControlRows);
}

TEST(KatRegistrationTable, SharedBasesAreNeverMadeByName)
{
    for (const QMetaObject *base :
         {&KATVirtualButtonAdapter::staticMetaObject, &KATVirtualRadioButtonAdapter::staticMetaObject,
          &KATVirtualCheckBoxAdapter::staticMetaObject, &KATVirtualFormAdapter::staticMetaObject,
          &KATVirtualToolBarAdapter::staticMetaObject, &KATVirtualPageControlAdapter::staticMetaObject,
          &KATVirtualListViewAdapter::staticMetaObject, &KATVirtualStatusBarAdapter::staticMetaObject}) {
        SCOPED_TRACE(base->className());
        EXPECT_EQ(base->constructorCount(), 0);
        EXPECT_EQ(base->methodCount(), base->methodOffset());
    }
    EXPECT_EQ(KATQComboBoxAdapter::staticMetaObject.method(KATQComboBoxAdapter::staticMetaObject.methodOffset())
                  .methodSignature(),
              QByteArray("selectItem(QString)"));
}

TEST(KatRegistrationTable, NearestClassAndWindowsDecide)
{
    kattest::initApplication();
    QTableView table;
    EXPECT_EQ(findAdapterOf(table), "KATQTableViewFindAdapter");
    EXPECT_EQ(controlAdapterOf(table), "KATQTableViewAdapter");
    QTableWidget tableWidget;
    EXPECT_EQ(controlAdapterOf(tableWidget), "KATQTableWidgetAdapter");
    QTreeWidget treeWidget;
    EXPECT_EQ(controlAdapterOf(treeWidget), "KATQTreeWidgetAdapter");
    QMainWindow main;
    EXPECT_EQ(findAdapterOf(main), "KATQMainWindowFindAdapter");
    EXPECT_EQ(controlAdapterOf(main), "KATQFormAdapter");
    QDialog dialog;
    EXPECT_EQ(controlAdapterOf(dialog), "KATQDialogAdapter");
    KHBLineEdit byName;
    EXPECT_EQ(controlAdapterOf(byName), "KATKHBLineEditAdapter");

    QWidget window;
    EXPECT_EQ(controlAdapterOf(window), "KATQFormAdapter");

    // A list widget is a list view too, a widget action an action: the nearer class wins.
    QListWidget list;
    EXPECT_EQ(controlAdapterOf(list), "KATQListWidgetAdapter");
    QWidgetAction widgetAction(nullptr);
    EXPECT_EQ(findAdapterOf(widgetAction), "KATQWidgetActionFindAdapter");
    EXPECT_EQ(controlAdapterOf(widgetAction), "KATQActionAdapter");
    // Nothing is ever given a pop-up finder by distance.
    QMenu menu;
    EXPECT_EQ(findAdapterOf(menu), "KATQMenuFindAdapter");
}

// The column text graphics of both products are edits: their own adapter, the Edit kind, and
// the text typed through it lands in the item.
TEST(KatKdrAdapter, ColumnTextGraphicsAreEditsByName)
{
    kattest::initApplication();
    // The adapter table registers its class groups when it is first filled.
    ASSERT_FALSE(kat::findAdapterRegistrations().isEmpty());
    KHBKDRColumnTextGraphic kdr;
    KHBGJFColumnTextGraphic gjf;
    QTemporaryDir dir;
    KATIniClassGroup groups(dir.filePath(QStringLiteral("KATEngine.classgroup.ini")));
    groups.reload();
    const struct {
        QGraphicsTextItem *item;
        const char *adapter;
    } cases[] = {{&kdr, "KATKHBKDRColumnTextGraphicAdapter"}, {&gjf, "KATKHBGJFColumnTextGraphicAdapter"}};
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.item->metaObject()->className());
        SCOPED_TRACE(qPrintable(name));
        EXPECT_EQ(controlAdapterOf(*c.item), c.adapter);
        EXPECT_TRUE(groups.belongsTo(QStringLiteral("Edit"), name, c.item));
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(c.item));
        auto *edit = qobject_cast<IEdit *>(adapter.get());
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("KZ-1 4Φ20"));
        EXPECT_EQ(c.item->toPlainText(), QStringLiteral("KZ-1 4Φ20"));
        EXPECT_EQ(edit->getText(), QStringLiteral("KZ-1 4Φ20"));
    }
}

// Ties among the kit's rows keep the earlier registration, and the viewer bases and the
// pop-up finders are never chosen by distance.
TEST(KatRegistrationTable, TheKitsEarlierRowsWinTiesAndBasesAreNeverChosen)
{
    kattest::initApplication();
    KVNDateTimeEditEx date;
    std::unique_ptr<QObject> arrow(new KATKVNWindowComboBoxButton(&date));
    EXPECT_EQ(findAdapterOf(*arrow), "KATKVNWindowComboBoxButtonFindAdapter");
    arrow.release(); // the box owns it
    QToolButton button;
    {
        // The finders and the adapters own the halves they are made for.
        EXPECT_EQ(findAdapterOf(*new KATTextUnderIconTextButton(&button)), "KATTextUnderIconButtonFindAdapter");
        EXPECT_EQ(findAdapterOf(*new KATTextUnderIconIconButton(&button)), "KATTextUnderIconIconFindAdapter");
        std::unique_ptr<IControlAdapter> a(kat::createControlAdapter(new KATTextUnderIconTextButton(&button)));
        std::unique_ptr<IControlAdapter> b(kat::createControlAdapter(new KATTextUnderIconIconButton(&button)));
        EXPECT_STREQ(a->metaObject()->className(), "KATTextUnderIconButtonAdapter");
        EXPECT_STREQ(b->metaObject()->className(), "KATTextUnderIconIconAdapter");
    }
    KorvanTableView korvan;
    EXPECT_EQ(findAdapterOf(korvan), "KATKorvanTableViewFindAdapter");
    EXPECT_EQ(controlAdapterOf(korvan), "KATKorvanTableViewAdapter");
    Qtitan::RibbonBar bar;
    EXPECT_EQ(controlAdapterOf(bar), "KATQRibbonBarAdapter");
    // Among the table's rows only the four viewer bases have no target class.
    const QVector<kat::Registration> controls = kat::controlAdapterRegistrations();
    for (int i = 0; i < int(std::size(kControlRows)) && i < controls.size(); ++i)
        if (const kat::Registration &r = controls.at(i); r.target.isEmpty())
            EXPECT_TRUE(QByteArray(r.adapterClass->className()).contains("Viewer") ||
                        QByteArray(r.adapterClass->className()) == "KATTimeLinerAdapter")
                << r.adapterClass->className();
    for (const char *kind : {"IPaper", "IK2DViewer", "IK3DViewer", "IK5DViewer", "ITimeLiner"})
        EXPECT_NE(kat::interfaceMetaObjectByName(QLatin1String(kind)), nullptr) << kind;
}

TEST(KatRegistrationTable, ContainerFindersAndNativeControlsAreMadeByTheirArgumentType)
{
    kattest::initApplication();
    QTabWidget tabs;
    std::unique_ptr<IFindAdapter> container(kat::newFindAdapter(KATQTabWidgetContainerFindAdapter::staticMetaObject, &tabs));
    ASSERT_TRUE(container);
    EXPECT_EQ(container->caption(), QString());
    for (const QMetaObject *native : kat::nativeControlClasses()) {
        SCOPED_TRACE(native->className());
        ASSERT_EQ(native->constructorCount(), 1);
        EXPECT_EQ(native->constructor(0).parameterTypes(), QList<QByteArray>{QByteArray("HWND")});
        std::unique_ptr<QObject> made(native->newInstance(Q_ARG(HWND, nullptr)));
        EXPECT_TRUE(made && made->inherits("KATWinVirtualControl"));
    }
    EXPECT_EQ(KATWinVirtualControl::staticMetaObject.constructorCount(), 0);
}

TEST(KatRegistrationTable, APlainChildWidgetGetsNoControlAdapter)
{
    kattest::initApplication();
    // Another suite of this process may have registered a row of its own for every widget.
    if (size_t(kat::controlAdapterRegistrations().size()) != std::size(kControlRows))
        GTEST_SKIP() << "rows beyond the table are registered in this process";
    QWidget window;
    auto *panel = new QWidget(&window);
    kat::clearErrorMessages();
    EXPECT_THROW(kat::createControlAdapter(panel), EAdapterException);
    EXPECT_EQ(kat::popLastErrorMessage(),
              QStringLiteral("Failed to find QWidget corresponding to the testadapter, please contact KAT administrators"));
}

} // namespace katregistrationtable_test

#include "katregistrationtable_test.moc"
