// The viewer adapters over small viewer widgets of the test's own that implement the proxy
// interfaces: what reaches each proxy, what the plain bases answer, and the files a client may
// name.
#include "katexceptions.h"
#include "katfailure_test.h"
#include "katinput.h"
#include "katproxyinterfaces.h"
#include "katregistry.h"
#include "kattestapp.h"
#include "katvieweradapters.h"

#include <QKeyEvent>
#include <QtNumeric>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The products' viewer classes, known to the engine by name only.
class KZWVectorDrawingViewer : public QWidget {
    Q_OBJECT
};

class KXEProjWorkDiagramView : public QWidget, public IK2DViewerProxy {
    Q_OBJECT
    Q_INTERFACES(IK2DViewerProxy)
public:
    QStringList calls;
    void toScreenPoint(double x, double y, QPoint &out) override { out = mapToGlobal(QPoint(int(x), int(y))); }
    QHash<QString, QString> attributes(const QString &text) override
    {
        calls << QStringLiteral("attributes ") + text;
        return {{QStringLiteral("k"), QStringLiteral("v")}};
    }
    void loadEdit(int editIndex) override { calls << QStringLiteral("loadEdit %1").arg(editIndex); }
    void loadFirstArragementText() override {}
    void autoTestClick(const QString &, double, double) override {}
    bool editCurrentSelectedBar() override { return false; }
    bool jumpNext() override { return false; }
    QHash<QString, QStringList> currentBarInfo() override { return {}; }
};

class CKOCLogin : public KXEProjWorkDiagramView {
    Q_OBJECT
};

class KHRModelViewerUI : public QWidget, public IKSLV5DProxy {
    Q_OBJECT
    Q_INTERFACES(IKSLV5DProxy)
public:
    QStringList calls;
    void saveImage(const QString &fileName) override { calls << QStringLiteral("save ") + fileName; }
    int compareImage(const QString &, const QString &) override { return 7; }
    void setMouseState(const QString &command) override { calls << QStringLiteral("state ") + command; }
    QString sceneScreenPos() override { return QStringLiteral("1,2"); }
    void setRenderClear(bool) override {}
};

namespace katviewerproxies_test {

namespace {

template <class R, class... Args> R command(QObject *adapter, const char *name, Args... args)
{
    R result{};
    const QReturnArgument<R> answer(QMetaType::typeName(qMetaTypeId<R>()), result);
    EXPECT_TRUE(QMetaObject::invokeMethod(adapter, name, Qt::DirectConnection, answer, args...)) << name;
    return result;
}

template <class... Args> void run(QObject *adapter, const char *name, Args... args)
{
    EXPECT_TRUE(QMetaObject::invokeMethod(adapter, name, Qt::DirectConnection, args...)) << name;
}

// The order in which the key and the button reach the viewer.
struct InputOrder : QObject {
    QObject *target = nullptr;
    QStringList seen;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != target)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            seen << QStringLiteral("key down");
            break;
        case QEvent::KeyRelease:
            seen << QStringLiteral("key up");
            break;
        case QEvent::MouseButtonPress:
            seen << QStringLiteral("press");
            break;
        case QEvent::MouseButtonRelease:
            seen << QStringLiteral("release");
            break;
        default:
            break;
        }
        return false;
    }
};

// KAT_FOLDER_ROOTS for one test.
struct FolderRoots {
    explicit FolderRoots(const QString &root) : saved(qgetenv("KAT_FOLDER_ROOTS")), had(qEnvironmentVariableIsSet("KAT_FOLDER_ROOTS"))
    {
        qputenv("KAT_FOLDER_ROOTS", root.toLocal8Bit());
    }
    ~FolderRoots()
    {
        if (had)
            qputenv("KAT_FOLDER_ROOTS", saved);
        else
            qunsetenv("KAT_FOLDER_ROOTS");
    }
    QByteArray saved;
    bool had;
};

} // namespace

TEST(KatViewerProxies, AViewerWithoutItsProxyIsNotDriven)
{
    kattest::initApplication();
    KZWVectorDrawingViewer viewer;
    EXPECT_EQ(kattest::failure([&] { delete kat::createControlAdapter(&viewer); }),
              QStringLiteral("【InterfaceNotImplement】请确保KZWVectorDrawingViewer类已经实现接口IK2DViewerProxy\n"));
    QWidget plain;
    EXPECT_EQ(kattest::failure([&] { KATK3DViewerAdapter adapter(&plain); }),
              QStringLiteral("【InterfaceNotImplement】请确保QWidget类已经实现接口IK3DViewerProxy\n"));
}

TEST(KatViewerProxies, ThePlainBasesAnswerTheirDefaults)
{
    kattest::initApplication();
    QWidget widget;
    KATK5DViewerAdapter viewer(&widget);
    EXPECT_EQ(command<int>(&viewer, "CompImage", Q_ARG(QString, QStringLiteral("/a")), Q_ARG(QString, QStringLiteral("/b"))),
              2147483647);
    EXPECT_EQ(command<QString>(&viewer, "GetScenceScreenPos"), QString());
    EXPECT_EQ(KATK5DViewerAdapter::screenPoint(10.9, 20.2), QPoint(10, 20));
    EXPECT_EQ(KATK5DViewerAdapter::screenPoint(-3.7, 1e12), QPoint(-3, 2147483647));
    EXPECT_EQ(KATK5DViewerAdapter::screenPoint(qQNaN(), -1e300), QPoint(0, -2147483647 - 1));
    KATTimeLinerAdapter timeLiner(&widget);
    EXPECT_EQ(command<QString>(&timeLiner, "GetSimlateData"), QString());
}

TEST(KatViewerProxies, TheModelViewerTakesRotateAndPanOnlyAndFilesBelowTheRoots)
{
    kattest::initApplication();
    KHRModelViewerUI viewer;
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(&viewer));
    ASSERT_STREQ(adapter->metaObject()->className(), "KATKHRModelViewerUIAdapter");
    run(adapter.get(), "SetMouseState", Q_ARG(QString, QStringLiteral("Rotate")));
    EXPECT_EQ(viewer.calls, QStringList{QStringLiteral("state Rotate")});
    EXPECT_EQ(kattest::failure([&] { static_cast<KATKHRModelViewerUIAdapter *>(adapter.get())->SetMouseState(QStringLiteral("zoom")); }),
              QStringLiteral("参数传入有误，目前参数只支持 Rotate & Pan"));
    EXPECT_EQ(command<QString>(adapter.get(), "GetScenceScreenPos"), QStringLiteral("1,2"));

    QTemporaryDir root;
    FolderRoots roots(root.path());
    const QString inside = root.filePath(QStringLiteral("shot.png"));
    auto *model = static_cast<KATKHRModelViewerUIAdapter *>(adapter.get());
    model->SaveImage(inside);
    EXPECT_EQ(viewer.calls.last(), QStringLiteral("save ") + inside);
    EXPECT_EQ(model->CompImage(inside, inside), 7);
    for (const QString &outside : {QStringLiteral("/tmp/../etc/shot.png"), QStringLiteral("relative.png"), QString()}) {
        SCOPED_TRACE(outside.toStdString());
        EXPECT_EQ(kattest::failure([&] { model->SaveImage(outside); }),
                  QStringLiteral("The image file must lie below the automation folders: ") + outside);
        EXPECT_EQ(kattest::failure([&] { model->CompImage(inside, outside); }),
                  QStringLiteral("The image file must lie below the automation folders: ") + outside);
    }
    EXPECT_EQ(viewer.calls.size(), 2);
}

TEST(KatViewerProxies, CommandsOnlyTheViewerKnowsReachItsProxy)
{
    kattest::initApplication();
    KXEProjWorkDiagramView diagram;
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(&diagram));
    ASSERT_STREQ(adapter->metaObject()->className(), "KATKXEProjWorkDiagramView");
    run(adapter.get(), "loadButton", Q_ARG(int, 3));
    run(adapter.get(), "loadEdit", Q_ARG(int, 5));
    EXPECT_EQ(diagram.calls, QStringList{QStringLiteral("loadEdit 3")});

    CKOCLogin login;
    std::unique_ptr<IControlAdapter> loginAdapter(kat::createControlAdapter(&login));
    ASSERT_STREQ(loginAdapter->metaObject()->className(), "KATCKOCLoginAdapter");
    run(loginAdapter.get(), "close");
    EXPECT_EQ(login.calls, QStringList{QStringLiteral("attributes closeCKOCLogin")});
    EXPECT_TRUE(login.isHidden() || !login.isVisible());
}

// The key is held around the click, and the button is released at once whatever the key.
TEST(KatViewerProxies, AClickWithAKeyHoldsTheKeyAndReleasesTheButton)
{
    kattest::initApplication();
    KXEProjWorkDiagramView view;
    view.resize(120, 80);
    view.show();
    view.setFocus();
    InputOrder order;
    order.target = &view;
    qApp->installEventFilter(&order);
    KATK2DViewerAdapter adapter(&view);
    adapter.click(30, 20, QStringLiteral("l"), QStringLiteral("ctrl"));
    EXPECT_EQ(order.seen, (QStringList{QStringLiteral("key down"), QStringLiteral("press"), QStringLiteral("release"),
                                       QStringLiteral("key up")}));
    EXPECT_EQ(kat::heldInputCount(), 0);
    order.seen.clear();
    adapter.click(30, 20, QStringLiteral("l"), QString());
    EXPECT_EQ(order.seen, (QStringList{QStringLiteral("press"), QStringLiteral("release")}));
    qApp->removeEventFilter(&order);
    EXPECT_EQ(kattest::failure([&] { adapter.click(1, 1, QStringLiteral("x"), QString()); }),
              QStringLiteral("KAT not support this button type"));
    EXPECT_EQ(kat::heldInputCount(), 0);
}

} // namespace katviewerproxies_test

#include "katviewerproxies_test.moc"
