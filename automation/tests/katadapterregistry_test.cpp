// The adapter registry picks adapters by class distance, and commands reach the adapters by name
// through the meta-object entries of their interfaces.
#include "katexceptions.h"
#include "ktestsupport.h"
#include "katinterfaces.h"
#include "kattestapp.h"
#include "katregistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class KTestBaseWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
class KTestDerivedWidget : public KTestBaseWidget {
    Q_OBJECT
};
class KTestDerived2Widget : public KTestDerivedWidget {
    Q_OBJECT
};
class KTestTieWidget : public QWidget {
    Q_OBJECT
};
class KTestTieChild : public KTestTieWidget {
    Q_OBJECT
};
class KTestTieWidget2 : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
// Known to the registry only by its name, like a class of a program under test.
class KTestLineEdit : public QLineEdit {
    Q_OBJECT
};
class KTestVirtualPart : public KATVirtualControl {
    Q_OBJECT
public:
    bool enabledPart = true;
    bool isEnabled() override { return enabledPart; }
};

// An edit adapter over any widget; it reads and writes the object name.
class KTestEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KTestEditAdapter(QObject *object) : IEdit(object) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override { return QStringLiteral("text of ") + object()->objectName(); }
    void setText(QString strText, bool enter) override
    {
        object()->setObjectName(strText + (enter ? QStringLiteral("+enter") : QString()));
    }
    bool readOnly() override { return isReadOnly(); }
};

// A button adapter that records how it was clicked in the object's name.
class KTestButtonAdapter : public IButton {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KTestButtonAdapter(QObject *object) : IButton(object) {}
    QMetaObject interfaceMetaObject() const override { return IButton::staticMetaObject; }
    void click(bool centerclick) override { object()->setObjectName(centerclick ? "click(true)" : "click(false)"); }
    bool checked() override { return false; }
};

// Distinct classes for the rows, so that each row names its winner.
#define KTEST_ADAPTER(Name)                                                                        \
    class Name : public KTestEditAdapter {                                                         \
        Q_OBJECT                                                                                   \
    public:                                                                                        \
        Q_INVOKABLE explicit Name(QObject *object) : KTestEditAdapter(object) {}                   \
    };
KTEST_ADAPTER(KTestWidgetAdapter)
KTEST_ADAPTER(KTestDerivedAdapter)
KTEST_ADAPTER(KTestTieFirstAdapter)
KTEST_ADAPTER(KTestTieSecondAdapter)
KTEST_ADAPTER(KTestNameAdapter)
KTEST_ADAPTER(KTestVirtualAdapter)
#undef KTEST_ADAPTER

class KTestFindAdapter : public IFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KTestFindAdapter(QObject *object) : m_object(object) {}
    QObject *object() const override { return m_object; }
    QString caption() override { return QString(); }
    QRect rect() override { return QRect(); }
    QString className() override { return QLatin1String(m_object->metaObject()->className()); }
    bool match(QString &, bool) override { return false; }
    QString name() override { return m_name; }
    void setName(const QString &name) override { m_name = name; }
    bool isVisible() override { return true; }
    bool isEnabled() override { return true; }
    QObject *control() override { return m_object; }
    int children(ILocator *) override { return 0; }
    QString property(const QString &) override { return QString(); }
    bool isVirtual() override { return false; }
    void setOwnsObject(bool) override {}

private:
    QObject *m_object;
    QString m_name;
};

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace katadapterregistry_test {

namespace {

// The test rows, registered once per process in this order whichever test runs first.
void registerTestAdapters()
{
    static const bool done = [] {
        kat::registerControlAdapter(KTestWidgetAdapter::staticMetaObject, kat::matchClass<QWidget>());
        kat::registerControlAdapter(KTestDerivedAdapter::staticMetaObject, kat::matchClass<KTestDerivedWidget>());
        kat::registerControlAdapter(KTestTieFirstAdapter::staticMetaObject, kat::matchClass<KTestTieWidget>());
        kat::registerControlAdapter(KTestTieSecondAdapter::staticMetaObject, kat::matchClassName("KTestTieWidget"));
        kat::registerControlAdapter(KTestNameAdapter::staticMetaObject, kat::matchClassName("KTestLineEdit"));
        kat::registerControlAdapter(KTestVirtualAdapter::staticMetaObject, kat::matchClass<KTestVirtualPart>());
        kat::registerControlAdapter(KTestButtonAdapter::staticMetaObject, kat::matchNever());
        kat::registerFindAdapter(KTestFindAdapter::staticMetaObject, kat::matchNever());
        return true;
    }();
    (void)done;
}

class KatAdapterRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        kattest::initApplication();
        registerTestAdapters();
        kat::clearErrorMessages();
    }
};

template <typename Exception, typename F> QString errorOf(F &&f)
{
    try {
        f();
    } catch (const Exception &) {
        return kat::popLastErrorMessage();
    } catch (...) {
        return QStringLiteral("<other exception>");
    }
    return QStringLiteral("<no exception>");
}

TEST_F(KatAdapterRegistry, ChoosesTheNearestClassAndTheEarlierRegistrationOnATie)
{
    struct Case {
        const char *what;
        std::function<QObject *()> make;
        const char *adapter;
    };
    // Inside a window, so that the built-in form adapter, which serves windows, stays out.
    QWidget window;
    const Case cases[] = {
        {"own class beats a base registered earlier", [] { return new KTestDerivedWidget; }, "KTestDerivedAdapter"},
        {"derived class takes its base's adapter", [] { return new KTestDerived2Widget; }, "KTestDerivedAdapter"},
        {"a base that nothing nearer serves", [&] { return new KTestBaseWidget(&window); }, "KTestWidgetAdapter"},
        {"a window: the built-in row comes first", [] { return new KTestBaseWidget; }, "KATQFormAdapter"},
        {"equal distances: the first", [] { return new KTestTieChild; }, "KTestTieFirstAdapter"},
        {"class of the program matched by name", [] { return new KTestLineEdit; }, "KTestNameAdapter"},
        {"a widget class nobody names", [&] { return new KTestTieWidget2(&window); }, "KTestWidgetAdapter"},
        {"a widget class of the built-in table", [] { return new QLineEdit; }, "KATQLineEditAdapter"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QObject> object(c.make());
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(object.get()));
        ASSERT_TRUE(adapter) << c.what;
        EXPECT_STREQ(adapter->metaObject()->className(), c.adapter) << c.what;
        EXPECT_EQ(adapter->object(), object.get()) << c.what;
    }

    EXPECT_EQ(kat::metaObjectDistance(&KTestDerived2Widget::staticMetaObject, &KTestDerivedWidget::staticMetaObject), 1);
    EXPECT_EQ(kat::metaObjectDistance(&KTestDerived2Widget::staticMetaObject, &QWidget::staticMetaObject), 3);
    EXPECT_EQ(kat::metaObjectDistanceByName(&KTestLineEdit::staticMetaObject, "QLineEdit"), 1);
    EXPECT_EQ(kat::metaObjectDistanceByName(&KTestLineEdit::staticMetaObject, "qlineedit"), kat::kNoMatch);
    EXPECT_EQ(kat::metaObjectDistance(&QObject::staticMetaObject, &QWidget::staticMetaObject), kat::kNoMatch);
}

TEST_F(KatAdapterRegistry, RefusesSecondRegistrationsAndNamesWhatItCannotServe)
{
    EXPECT_FALSE(kat::registerControlAdapter(KTestDerivedAdapter::staticMetaObject, kat::matchNever()));
    EXPECT_FALSE(kat::registerFindAdapter(KTestFindAdapter::staticMetaObject, kat::matchNever()));
    // The second registration changed nothing: its matcher would never choose.
    KTestDerivedWidget widget;
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(&widget));
    EXPECT_STREQ(adapter->metaObject()->className(), "KTestDerivedAdapter");

    QObject plain;
    EXPECT_EQ(errorOf<EAdapterException>([&] { kat::createControlAdapter(&plain); }),
              "Failed to find QObject corresponding to the testadapter, please contact KAT administrators");
    EXPECT_EQ(errorOf<EKAT_NotFoundError>([&] { kat::createFindAdapter(&plain); }),
              "【FindApapterNotImplement】Failed to find QObject corresponding to the findadapter, please contact KAT "
              "administrators\n");
    EXPECT_EQ(errorOf<EKAT_NotFoundError>([&] { kat::createFindAdapterByName(&plain, "KTestNoSuchAdapter"); }),
              "【FindApapterNotImplement】Failed to find QObject corresponding to the findadapter, please contact KAT "
              "administrators\n");

    std::unique_ptr<IFindAdapter> find(kat::createFindAdapterByName(&plain, "KTESTFINDADAPTER"));
    ASSERT_TRUE(find);
    EXPECT_EQ(find->object(), &plain);
    // A class that is no find adapter makes none.
    EXPECT_EQ(kat::newFindAdapter(KTestWidgetAdapter::staticMetaObject, &plain), nullptr);
}

TEST_F(KatAdapterRegistry, ErrorQueueKeepsTheNewestTextsOnly)
{
    for (int i = 0; i < kat::kMaxPendingErrors + 10; ++i)
        errorOf<EKATException>([i] { kat::throwEngineError(QString::number(i), kat::EngineError); });
    EXPECT_EQ(kat::pendingErrorCount(), 0); // errorOf took each text
    for (int i = 0; i < kat::kMaxPendingErrors + 10; ++i) {
        try {
            kat::throwEngineError(QString::number(i), i % 5 + 1);
        } catch (const QException &) {
        }
    }
    EXPECT_EQ(kat::pendingErrorCount(), kat::kMaxPendingErrors);
    EXPECT_EQ(kat::popLastErrorMessage(), QString::number(kat::kMaxPendingErrors + 9));
    kat::clearErrorMessages();
    EXPECT_EQ(kat::popLastErrorMessage(), QString());
    EXPECT_EQ(errorOf<EKAT_NotUniqueError>([] { kat::throwEngineError("x", kat::NotUniqueError); }), "x");
    EXPECT_EQ(errorOf<EKAT_URL_ParseError>([] { kat::throwEngineError("y", kat::ParseError); }), "y");
}

// The dispatcher's lookup: the interface's own methods first, then each base's, up to QObject;
// the name without regard to case; an argument-less method takes one argument and ignores it, a
// single-text method takes none. The interface's meta-object is a copy that must outlive the
// method found in it.
QMetaMethod commandOf(const QMetaObject &meta, const QString &name, int arguments)
{
    for (const QMetaObject *m = &meta; m && m != &QObject::staticMetaObject; m = m->superClass()) {
        for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
            const QMetaMethod method = m->method(i);
            if (QString::fromLatin1(method.name()).toLower() != name.toLower())
                continue;
            const int n = method.parameterCount();
            if (n == arguments || (n == 0 && arguments == 1) ||
                (n == 1 && arguments == 0 && method.parameterType(0) == QMetaType::QString))
                return method;
        }
    }
    return QMetaMethod();
}

// Runs a command by name, as the dispatcher will, and answers its reply text.
QString run(IControlAdapter *adapter, const QString &name, const QStringList &args)
{
    const QMetaObject meta = adapter->interfaceMetaObject();
    const QMetaMethod method = commandOf(meta, name, args.size());
    if (!method.isValid())
        return QStringLiteral("<no method>");
    QVariantList values;
    for (int i = 0; i < method.parameterCount(); ++i) {
        const QString text = args.value(i);
        switch (method.parameterType(i)) {
        case QMetaType::Int: values << text.toInt(); break;
        case QMetaType::Bool: values << (text == QLatin1String("true")); break;
        default: values << text; break;
        }
    }
    QGenericArgument a[3];
    for (int i = 0; i < values.size() && i < 3; ++i)
        a[i] = QGenericArgument(values[i].typeName(), values[i].constData());
    QString text;
    bool flag = false;
    QGenericReturnArgument ret;
    if (method.returnType() == QMetaType::QString)
        ret = Q_RETURN_ARG(QString, text);
    else if (method.returnType() == QMetaType::Bool)
        ret = Q_RETURN_ARG(bool, flag);
    if (!QMetaObject::invokeMethod(adapter, method.name().constData(), Qt::DirectConnection, ret, a[0], a[1], a[2]))
        return QStringLiteral("<invoke failed>");
    if (method.returnType() == QMetaType::Bool)
        return flag ? QStringLiteral("true") : QStringLiteral("false");
    return text;
}

class KatCommandByName : public KatAdapterRegistry {};

TEST_F(KatCommandByName, ReachesTheDeclaredCommandsWithTheirDefaults)
{
    struct Case {
        const char *adapter; // "edit", "button"
        const char *command;
        QStringList args;
        const char *reply;
        const char *name; // the object's name afterwards, when checked
    };
    const Case cases[] = {
        {"edit", "getText", {}, "text of start", nullptr},
        {"edit", "GETTEXT", {}, "text of start", nullptr},
        {"edit", "gettext", {"ignored"}, "text of start", nullptr},
        {"edit", "setText", {"abc"}, "", "abc"},
        {"edit", "setText", {"abc", "true"}, "", "abc+enter"},
        {"edit", "setText", {"a", "b", "c"}, "<no method>", "start"},
        {"edit", "readOnly", {}, "false", nullptr},
        {"edit", "find", {}, "true", nullptr},
        {"edit", "enabled", {}, "true", nullptr},
        {"edit", "click", {}, "<no method>", nullptr},
        {"button", "click", {}, "", "click(true)"},
        {"button", "click", {"false"}, "", "click(false)"},
        {"button", "Checked", {"x"}, "false", nullptr},
    };
    for (const Case &c : cases) {
        QLineEdit widget;
        widget.setObjectName("start");
        std::unique_ptr<IControlAdapter> adapter(QLatin1String(c.adapter) == QLatin1String("edit")
                                                     ? static_cast<IControlAdapter *>(new KTestEditAdapter(&widget))
                                                     : new KTestButtonAdapter(&widget));
        EXPECT_EQ(run(adapter.get(), c.command, c.args), c.reply) << c.command << " " << c.args.join(',').toStdString();
        if (c.name)
            EXPECT_EQ(widget.objectName(), c.name) << c.command;
    }
}

TEST_F(KatCommandByName, InterfacesRecordTheVocabularyInOrder)
{
    struct Case {
        const QMetaObject *meta;
        const char *base;
        QStringList signatures; // the interface's own entries, in order
    };
    const Case cases[] = {
        {&IControl::staticMetaObject, "IControlAdapter",
         {"find()", "rightClick()", "dbClick()", "active()", "sendKey(QString)", "sendWheel(int)", "enabled()"}},
        {&IButton::staticMetaObject, "IControl", {"click(bool)", "click()", "checked()"}},
        {&IEdit::staticMetaObject, "IControl", {"getText()", "setText(QString,bool)", "setText(QString)", "readOnly()"}},
        {&IMatrix::staticMetaObject, "IControl", {}},
        {&IComboBox::staticMetaObject, "IComboControl", {}},
        {&IPaper::staticMetaObject, "IControl", {}},
        {&IListView::staticMetaObject, "IList",
         {"dblClick(QString)", "checked()", "setChecked(QString,bool)", "click(QString)", "clickByIndex(int)",
          "clickByIndex(int,double,double)"}},
        {&ITimeLiner::staticMetaObject, "IControl",
         {"SetSimlateData(QString,QString)", "GetSimlateData()", "SetSimlateDataIndicator(QString)",
          "SetSimlateTimeIndicator(QString)"}},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(c.meta->superClass()->className(), c.base) << c.meta->className();
        if (c.signatures.isEmpty())
            continue;
        QStringList own;
        for (int i = c.meta->methodOffset(); i < c.meta->methodCount(); ++i)
            own << QString::fromLatin1(c.meta->method(i).methodSignature());
        EXPECT_EQ(own, c.signatures) << c.meta->className();
    }
    // Defaults add entries; parameter names are protocol.
    const QMetaObject &matrix = IMatrix::staticMetaObject;
    EXPECT_EQ(matrix.methodCount() - matrix.methodOffset(), 25);
    const QMetaMethod clickCell = matrix.method(matrix.indexOfMethod("clickCell(QString,QString,int,int)"));
    EXPECT_EQ(clickCell.parameterNames(), (QList<QByteArray>{"strACol", "strARow", "x", "y"}));
    EXPECT_GE(IGrid::staticMetaObject.indexOfMethod("ClickLayoutItemMagnifierButton(int,int)"), 0);
    EXPECT_GE(IK5DViewer::staticMetaObject.indexOfMethod("GetScenceScreenPos()"), 0);
    EXPECT_EQ(IK2DViewer::staticMetaObject.method(IK2DViewer::staticMetaObject.methodOffset()).access(),
              QMetaMethod::Protected);
    EXPECT_EQ(kat::findCommandInterface("IToolKit"), &IToolKit::staticMetaObject);
    EXPECT_EQ(kat::findCommandInterface("itoolkit"), nullptr);
}

TEST_F(KatCommandByName, BaseCommandsKeepTheirDefaults)
{
    QObject plain;
    KTestEditAdapter overPlain(&plain);
    EXPECT_FALSE(overPlain.enabled());
    EXPECT_FALSE(overPlain.isReadOnly());

    QLineEdit edit;
    KTestEditAdapter overEdit(&edit);
    EXPECT_TRUE(overEdit.enabled());
    edit.setReadOnly(true);
    EXPECT_TRUE(overEdit.isReadOnly());
    edit.setEnabled(false);
    EXPECT_FALSE(overEdit.enabled());

    KTestVirtualPart part;
    KTestEditAdapter overPart(&part);
    EXPECT_TRUE(overPart.enabled());
    part.enabledPart = false;
    EXPECT_FALSE(overPart.enabled());
    EXPECT_EQ(errorOf<EAdapterException>([&] { overPart.active(); }),
              "This method is not supported by the current control");
    EXPECT_EQ(errorOf<EAdapterException>([&] { IControl::notImplemented(); }),
              "【NotImplementMethod】This method of control not implemented\n");

    QWidget window;
    auto *field = new QLineEdit(&window);
    new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, ktest::kEventWaitMs));
    KTestEditAdapter(field).active();
    EXPECT_TRUE(field->hasFocus());

    // An adapter that owns its object deletes it with itself.
    QPointer<QObject> wrapper = new QObject;
    {
        KTestEditAdapter owning(wrapper);
        owning.setOwnsObject(true);
    }
    EXPECT_TRUE(wrapper.isNull());
}

} // namespace

} // namespace katadapterregistry_test

#include "katadapterregistry_test.moc"
