// Native controls over a backend that stands for the system's windows: which child windows become
// controls, what forms tell, and the commands on buttons, edits and combo boxes.
#include "katfailure_test.h"
#include "katlocate_test.h"
#include "katnativeadapters.h"

#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace katnativewindows_test {

namespace {

struct Window {
    QString className;
    QString text;
    QString content;
    knativewin::WindowRect rect{10, 10, 60, 30};
    QList<HWND> children;
    QStringList items;
    int selection = -1;
    int clicks = 0;
    int closes = 0;
    bool focused = false;
};

// Windows made up by the test; top-level ones belong to the process.
class FakeBackend : public knativewin::Backend {
public:
    FakeBackend() { knativewin::setBackend(this); }
    ~FakeBackend() override { knativewin::setBackend(nullptr); }

    HWND add(const QString &className, const QString &text, HWND parent = nullptr)
    {
        const HWND handle = knativewin::toHandle(quintptr(m_windows.size() + 1) * 16);
        m_windows[handle].className = className;
        m_windows[handle].text = text;
        if (parent)
            m_windows[parent].children << handle;
        else
            m_top << handle;
        return handle;
    }
    Window &at(HWND handle) { return m_windows[handle]; }

    QList<HWND> topLevelWindows() override { return m_top; }
    QList<HWND> childWindows(HWND w) override { return m_windows.value(w).children; }
    bool isWindow(HWND w) override { return m_windows.contains(w); }
    QString className(HWND w) override { return m_windows.value(w).className; }
    QString windowText(HWND w) override { return m_windows.value(w).text; }
    QString controlText(HWND w) override { return m_windows.value(w).content; }
    void setControlText(HWND w, const QString &text) override { m_windows[w].content = text; }
    knativewin::WindowRect windowRect(HWND w) override { return m_windows.value(w).rect; }
    bool isShown(HWND w) override { return m_windows.contains(w); }
    bool isEnabled(HWND w) override { return m_windows.contains(w); }
    void setFocus(HWND w) override { m_windows[w].focused = true; }
    void raise(HWND) override {}
    void click(HWND w) override { ++m_windows[w].clicks; }
    void close(HWND w) override { ++m_windows[w].closes; }
    QStringList comboItems(HWND w) override { return m_windows.value(w).items; }
    int comboSelection(HWND w) override { return m_windows.value(w).selection; }
    void setComboSelection(HWND w, int index) override
    {
        m_windows[w].selection = index >= 0 && index < m_windows[w].items.size() ? index : -1;
    }

private:
    QMap<HWND, Window> m_windows;
    QList<HWND> m_top;
};

QStringList classesOf(const QList<KATWinVirtualControl *> &controls)
{
    QStringList names;
    for (KATWinVirtualControl *control : controls)
        names << QLatin1String(control->metaObject()->className());
    return names;
}

TEST(KatNativeWindows, ChildWindowsOfKnownClassesBecomeControlsInOrder)
{
    kattest::initApplication();
    FakeBackend system;
    const HWND dialog = system.add(QStringLiteral("#32770"), QStringLiteral("Login"));
    system.add(QStringLiteral("Button"), QStringLiteral("OK"), dialog);
    const HWND label = system.add(QStringLiteral("Static"), QString(), dialog);
    system.at(label).content = QStringLiteral("User name");
    const HWND group = system.add(QStringLiteral("SysListView32"), QStringLiteral("Files"), dialog);
    // Inside the list view: still a descendant, met after its parent.
    system.add(QStringLiteral("Edit"), QStringLiteral("abc"), group);
    const HWND zero = system.add(QStringLiteral("BUTTON"), QStringLiteral("Save As"), dialog);
    system.at(zero).rect = {40, 40, 40, 40};
    const HWND inverted = system.add(QStringLiteral("Button"), QStringLiteral("Gone"), dialog);
    system.at(inverted).rect = {50, 50, 40, 60};

    KATWinForm form(dialog);
    const QList<KATWinVirtualControl *> kids = form.childControls();
    EXPECT_EQ(classesOf(kids), (QStringList{QStringLiteral("KATWinButton"), QStringLiteral("KATWinStatic"),
                                            QStringLiteral("KATWinEdit"), QStringLiteral("KATWinButton")}));
    ASSERT_EQ(kids.size(), 4);
    EXPECT_EQ(kids.at(1)->text(), QStringLiteral("User name"));
    // A zero-sized button counts as visible; the space leaves the name.
    EXPECT_EQ(kids.at(3)->text(), QStringLiteral("Save As"));
    EXPECT_EQ(kids.at(3)->name(), QStringLiteral("SaveAs"));

    // A list view alone gives nothing.
    const HWND lonely = system.add(QStringLiteral("#32770"), QStringLiteral("Lonely"));
    system.add(QStringLiteral("SysListView32"), QString(), lonely);
    EXPECT_TRUE(KATWinForm(lonely).childControls().isEmpty());
}

TEST(KatNativeWindows, AFormIsFoundFromTheRootAndTellsItsControls)
{
    kattest::initApplication();
    FakeBackend system;
    const HWND dialog = system.add(QStringLiteral("#32770"), QStringLiteral("Login"));
    const HWND ok = system.add(QStringLiteral("Button"), QStringLiteral("OK"), dialog);

    // The locator's candidates are gone when the command runs: the form tells its controls anew.
    std::unique_ptr<IControlAdapter> form = katlocate_test::locateOne(QStringLiteral("Login"));
    ASSERT_TRUE(form);
    EXPECT_STREQ(form->metaObject()->className(), "KATWinFormAdapter");
    EXPECT_EQ(qobject_cast<IForm *>(form.get())->getInfo(), QStringLiteral("Login\r\nClassName: KATWinButtonContent: OK"));
    qobject_cast<IForm *>(form.get())->close();
    EXPECT_EQ(system.at(dialog).closes, 1);

    std::unique_ptr<IControlAdapter> button = katlocate_test::locateOne(QStringLiteral("Login/OK"));
    ASSERT_TRUE(button);
    auto *asButton = qobject_cast<IButton *>(button.get());
    asButton->click();
    EXPECT_EQ(system.at(ok).clicks, 1);
    EXPECT_TRUE(system.at(ok).focused);
    EXPECT_EQ(kattest::failure([&] { asButton->checked(); }), QStringLiteral("This method is not supported by the current control"));
}

TEST(KatNativeWindows, EditsAndComboBoxesAnswerAsTheSystemsControls)
{
    kattest::initApplication();
    FakeBackend system;
    const HWND dialog = system.add(QStringLiteral("#32770"), QStringLiteral("Pick"));
    const HWND edit = system.add(QStringLiteral("Edit"), QString(), dialog);
    const HWND combo = system.add(QStringLiteral("ComboBox"), QStringLiteral("Xyz"), dialog);
    system.at(combo).items = QStringList{QStringLiteral("Xyz"), QStringLiteral("Abc"), QStringLiteral("Abd")};

    std::unique_ptr<IControlAdapter> editAdapter(kat::createControlAdapter(new KATWinEdit(edit)));
    auto *asEdit = qobject_cast<IEdit *>(editAdapter.get());
    asEdit->setText(QStringLiteral("typed"), true);
    EXPECT_EQ(asEdit->getText(), QStringLiteral("typed"));
    EXPECT_EQ(kattest::failure([&] { asEdit->readOnly(); }),
              QStringLiteral("【NotImplementMethod】This method of control not implemented\n"));

    std::unique_ptr<IControlAdapter> comboAdapter(kat::createControlAdapter(new KATWinComboBox(combo)));
    auto *asCombo = qobject_cast<IComboBox *>(comboAdapter.get());
    EXPECT_EQ(asCombo->getCount(), 3);
    asCombo->selectbyIndex(0);
    EXPECT_EQ(system.at(combo).selection, 0);
    // Prefix, any case, searched from the item after the first.
    asCombo->select(QStringLiteral("ab"));
    EXPECT_EQ(system.at(combo).selection, 1);
    asCombo->select(QStringLiteral("xy"));
    EXPECT_EQ(system.at(combo).selection, 0);
    EXPECT_EQ(asCombo->getText(), QStringLiteral("Xyz"));
}

} // namespace

} // namespace katnativewindows_test
