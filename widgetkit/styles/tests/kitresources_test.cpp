// Every ":/Icons/" path that the kit's sources and theme files name, and every icon the two
// libraries carry, opens as an image of its size.
#include "styles/kvnbasestyle.h"
#include "themeengine/kvnthemeengine.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTextStream>

#include <gtest/gtest.h>

namespace kitresources_test {

// Opens images by path and checks that they decode, in two of the tests at an exact size. The
// first two tests read ":/Icons/" paths from the libraries' resource trees, so both libraries must
// be loaded. The third follows image names out of the fixture themes' ini files, and the last
// follows the url() entries of their tree sheets back into the resource trees. Minimum and exact
// counts stand beside the loops, because a loop over an empty list would pass without checking
// anything.
TEST(KitResourcePaths, EveryNamedIconOpens)
{
    // Both libraries are loaded; their trees register as they load.
    ASSERT_NE(&initRegistStyleFactory, nullptr);
    // Taking the address of one function from each library gives the program a real reference to
    // it, so a linker that drops unreferenced libraries keeps both.
    ASSERT_NE(&getQssString, nullptr);
    QFile list(QStringLiteral(KVN_KIT_NAMED_ICONS));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text)) << KVN_KIT_NAMED_ICONS;
    QStringList names;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty())
            names << line;
    }
    // An empty or cut-off list would let the loop below pass unseen, so a minimum length is
    // required.
    EXPECT_GE(names.size(), 4);
    for (const QString &name : names) {
        const QImage image(name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
    }
}

TEST(KitResourcePaths, TheLibrariesCarryTheirIcons)
{
    // The names in a group share one size and are parted by exactly one space: split keeps empty
    // parts, so a double space would ask for ":/Icons/.png" and fail.
    const struct {
        const char *names;
        int width, height;
    } icons[] = {
        // theme engine
        {"ComboBoxArrowsDown ComboBoxArrowsUp KorvanSpinBoxArrowsDown KorvanSpinBoxArrowsUp toolButtonArrow", 5, 3},
        {"VArrowsClick VArrowsHover arrowleft arrowright close defaultClose defaultOpen open promptLabel warningLabel", 16, 16},
        {"arrowdown arrowup", 10, 6},
        {"arrowdownhover arrowuphover arrowwithline", 8, 5},
        {"branch-end branch-line branch-more", 20, 20},
        // the trees' dashed lines and their plus and minus boxes
        {"branch-end-dash branch-line-dash branch-more-dash", 20, 20},
        {"branch-closed branch-open", 9, 9},
        {"buttonArrow whileArrowDown", 7, 4},
        {"calendar", 18, 17},
        {"check-tristate check-tristate-hover check-tristate-unenable checkBox-check checkBox-check-hover "
         "checkBox-check-unenable checkBox-Uncheck checkBox-Uncheck-hover checkBox-Uncheck-unenable", 16, 16},
        {"radioButton_check_enabled radioButton_check_enabled_hover radioButton_check_Unenabled "
         "radioButton_Uncheck_enabled radioButton_Uncheck_enabled_hover radioButton_Uncheck_Unenabled", 16, 16},
        {"messageBoxConcealConfirmation messageBoxConfirmations messageBoxError messageBoxInformation "
         "messageBoxWarning", 30, 30},
        {"messageBoxSplitter", 8, 1},
        {"separateLine", 202, 1},
        {"tabWidget_default tabWidget_hover", 8, 7},
        {"toolButtonRightArrow", 7, 5},
        // styles
        {"SpinBoxUpButton SpinBoxDownButton", 11, 9},
        {"sliderButtonHorizontal", 10, 18},
        {"sliderButtonVertical", 18, 10},
        {"arrowDownMonth", 12, 9},
        {"direction directionleft", 5, 9},
        {"spread spreadleft", 8, 9},
        {"point", 16, 6},
        {"searchBoxDefault searchBoxHover searchBoxPressed VArrowsDefault VArrowsIcon", 16, 16},
    };
    int count = 0;
    for (const auto &group : icons) {
        for (const QString &name : QString::fromLatin1(group.names).split(' ')) {
            const QString path = QStringLiteral(":/Icons/") + name + QStringLiteral(".png");
            const QImage image(path);
            // An image that is absent or cannot be decoded has the size 0 x 0, so this one
            // comparison also covers a failed load.
            EXPECT_EQ(image.size(), QSize(group.width, group.height)) << path.toStdString();
            ++count;
        }
    }
    // The table holds 56 names above the "styles" mark and 15 below it, 71 in all; adding or
    // removing a name means changing this sum too.
    EXPECT_EQ(count, 51 + 23 - 8 + 5);
}

TEST(KitResourcePaths, TheFixtureThemesNameImagesTheyCarry)
{
    // Title-bar buttons and the message box's separator are files beside the program.
    const struct {
        const char *file, *section, *keys;
        int width, height;
    } named[] = {
        {"KVNCustomWidgetStyle", "KVNCustomWidgetStyle", "MinIcon MaxIcon CloseIcon NormalIcon", 20, 20},
        {"KorvanMessageBox", "KorvanMessageBox", "separatorIconPath", 8, 1},
    };
    int count = 0;
    for (const char *theme : {"Blue", "Default"}) {
        for (const auto &entry : named) {
            // The ini files carry no extension, so the format is passed explicitly.
            QSettings ini(QStringLiteral(KVN_THEME_FIXTURES "/res/Theme_%1/Ini/%2").arg(theme, entry.file),
                          QSettings::IniFormat);
            ini.beginGroup(QLatin1String(entry.section));
            for (const QString &key : QString::fromLatin1(entry.keys).split(' ')) {
                const QString value = ini.value(key).toString();
                // A missing ini file reads as empty settings and ends the test here, before an
                // empty value could turn the image path into the bare folder.
                ASSERT_FALSE(value.isEmpty()) << theme << " " << key.toStdString();
                const QImage image(QStringLiteral(KVN_THEME_FIXTURES "/") + value);
                EXPECT_EQ(image.size(), QSize(entry.width, entry.height)) << value.toStdString();
                ++count;
            }
        }
    }
    // Two themes, each with four title-bar icons and one separator: 2 * (4 + 1) = 10.
    EXPECT_EQ(count, 10);
}

TEST(KitResourcePaths, TheTreeSheetsBranchImagesOpen)
{
    // Lines, dashed lines and both boxes; the caller's own images stand in for the placeholders.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    for (const char *theme : {"Blue", "Default"}) {
        for (const char *cls : {"KorvanCustomTreeView", "KorvanCustomTreeWidget"}) {
            QFile sheet(QStringLiteral(KVN_THEME_FIXTURES "/res/Theme_%1/Qss/%2").arg(theme, cls));
            ASSERT_TRUE(sheet.open(QIODevice::ReadOnly | QIODevice::Text)) << theme << " " << cls;
            // A set, so an image that several rules of the sheet name counts once towards the
            // minimum.
            QSet<QString> named;
            auto it = url.globalMatch(QString::fromUtf8(sheet.readAll()));
            while (it.hasNext())
                named << it.next().captured(1);
            // Both placeholders must be present, and they leave the set here because the prefix
            // check below would reject them.
            EXPECT_TRUE(named.remove(QStringLiteral("openIconPath")) && named.remove(QStringLiteral("closeIconPath")))
                << theme << " " << cls;
            EXPECT_GE(named.size(), QLatin1String(cls) == QLatin1String("KorvanCustomTreeView") ? 8 : 5) << theme << " " << cls;
            for (const QString &path : named) {
                EXPECT_TRUE(path.startsWith(QLatin1String(":/Icons/branch-"))) << path.toStdString();
                EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
            }
        }
    }
}

} // namespace kitresources_test
