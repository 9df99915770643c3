// The kit's message box answered through the modal seam: results by button set and action,
// the text rules, the assist text, the copy shortcut, the box without look values, and the
// standard dialog's style record across a theme change.
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvanmessagebox.h"
#include "styles/kvncustomwidgetstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "modal/kmodal.h"

#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

namespace kitmessagebox_test {

using uiextendstestsupport::sendMouse;

// Installs the answerer for one test and removes it after.
struct Answering {
    explicit Answering(std::function<void(KorvanMessageBox *)> answer)
    {
        uiextendstestsupport::app();
        kmodal::setModalAnswerer([answer](QWidget *window) {
            auto *box = qobject_cast<KorvanMessageBox *>(window);
            EXPECT_NE(box, nullptr);
            if (box) {
                EXPECT_TRUE(box->isVisible());
                answer(box);
            }
            return 0;
        });
    }
    ~Answering() { kmodal::setModalAnswerer(nullptr); }
};

void pressEscape(KorvanMessageBox *box)
{
    // A real key goes to the focus widget first; the box must see it from there.
    QWidget *target = box->focusWidget() ? box->focusWidget() : box;
    QTest::keyClick(target, Qt::Key_Escape);
}

bool hasCloseButton(KorvanMessageBox *box)
{
    auto *style = qobject_cast<KVNCustomWidgetStyle *>(box->style());
    return style && (style->titleParts() & QStyle::SC_TitleBarCloseButton);
}

void clickCloseButton(KorvanMessageBox *box)
{
    auto *style = qobject_cast<KVNCustomWidgetStyle *>(box->style());
    ASSERT_NE(style, nullptr);
    const QStyleOptionTitleBar opt = style->titleBarOption(box);
    const QPoint at = style->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, box).center();
    sendMouse(box, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    sendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

enum Action { ClickFirst, Escape, CloseButton, EscapeThenClickLast };

TEST(KitMessageBoxAnswers, ButtonSetsAndActions)
{
    using Show = KVNStandardButton (*)(QWidget *, const QString &, const QString &, KVNStandardButtons,
                                       KVNStandardButton, const QString &);
    const struct {
        const char *name;
        Show show;
        KVNStandardButtons buttons;
        Action action;
        bool closeButton;
        KVNStandardButton clickFirst, clickLast, expected;
    } rows[] = {
        {"question Yes/No, Yes clicked", &KorvanMessageBox::question, Yes | No, ClickFirst, true, Yes, NoButton, Yes},
        {"question Yes/No, Escape", &KorvanMessageBox::question, Yes | No, Escape, true, NoButton, NoButton, No},
        {"question Yes/No, close button", &KorvanMessageBox::question, Yes | No, CloseButton, true, NoButton, NoButton, No},
        {"question with the to-all pair swallows Escape", &KorvanMessageBox::question, Yes | No | YesToAll | NoToAll,
         EscapeThenClickLast, false, NoButton, NoToAll, NoToAll},
        {"information Ok, Escape", &KorvanMessageBox::information, Ok, Escape, true, NoButton, NoButton, Ok},
        {"warning Ok/Cancel, Escape", &KorvanMessageBox::warning, Ok | Cancel, Escape, true, NoButton, NoButton, Cancel},
        {"critical Ok/Close, close button", &KorvanMessageBox::critical, Ok | Close, CloseButton, true, NoButton,
         NoButton, Close},
        {"Yes/YesToAll only, click", &KorvanMessageBox::confirmations, Yes | YesToAll, EscapeThenClickLast, false,
         NoButton, YesToAll, YesToAll},
    };
    for (const auto &row : rows) {
        bool stayedAfterEscape = false;
        bool closeShown = false;
        Answering answering([&](KorvanMessageBox *box) {
            closeShown = hasCloseButton(box);
            switch (row.action) {
            case ClickFirst: box->button(row.clickFirst)->click(); break;
            case Escape: pressEscape(box); break;
            case CloseButton: clickCloseButton(box); break;
            case EscapeThenClickLast:
                pressEscape(box);
                clickCloseButton(box);
                stayedAfterEscape = box->isVisible();
                box->button(row.clickLast)->click();
                break;
            }
            EXPECT_FALSE(box->isVisible()) << row.name;
        });
        EXPECT_EQ(row.show(nullptr, QStringLiteral("Title"), QStringLiteral("Text"), row.buttons, NoButton, QString()),
                  row.expected)
            << row.name;
        EXPECT_EQ(closeShown, row.closeButton) << row.name;
        if (row.action == EscapeThenClickLast)
            EXPECT_TRUE(stayedAfterEscape) << row.name;
    }
}

TEST(KitMessageBoxAnswers, WithoutLookValuesTheBoxIsWideAndShowsItsText)
{
    uiextendstestsupport::ScratchTheme bare({});
    KorvanMessageBox box(QStringLiteral("Title"), QStringLiteral("Visible text"), KorvanMessageBox::Information);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, ktest::kEventWaitMs));
    EXPECT_EQ(box.width(), 394);
    EXPECT_EQ(box.mainLabel()->width(), 269);
    const QImage image = box.mainLabel()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 20);
}

TEST(KitMessageBoxText, LessThanIsLiteralInPlainTextAndMarkupInRichText)
{
    uiextendstestsupport::app();
    KorvanMessageBox box(KorvanMessageBox::Warning, nullptr);
    auto shown = [&box] {
        QTextDocument document;
        document.setHtml(box.mainLabel()->text());
        return document.toPlainText();
    };
    box.setText(QStringLiteral("a<b>c</b>\nd"));
    EXPECT_EQ(shown(), QStringLiteral("a<b>c</b>\nd"));
    EXPECT_EQ(box.text(), QStringLiteral("a<b>c</b>\nd"));
    box.setTextFormat(Qt::RichText);
    box.setText(QStringLiteral("a<b>c</b>\nd"));
    EXPECT_EQ(shown(), QStringLiteral("ac\nd"));
}

TEST(KitMessageBoxText, OnlyAShortSingleLineIsCentredVertically)
{
    uiextendstestsupport::app();
    const struct {
        KorvanMessageBox::Type type;
        const char *text;
        bool centred;
    } rows[] = {
        {KorvanMessageBox::Information, "short", true},
        {KorvanMessageBox::Information, "a\nb", false},
        {KorvanMessageBox::NoIcon, "short", false},
        {KorvanMessageBox::Information, "a long text that the label cannot hold on one line of its width, "
                                        "so it wraps and stays at the top", false},
        {KorvanMessageBox::Question, "\xe7\xa1\xae\xe5\xae\x9a\xe5\x88\xa0\xe9\x99\xa4\xe5\x90\x97", true},
    };
    for (const auto &row : rows) {
        KorvanMessageBox box(QStringLiteral("Title"), QString::fromUtf8(row.text), row.type);
        EXPECT_EQ(bool(box.mainLabel()->alignment() & Qt::AlignVCenter), row.centred) << row.text;
    }
}

TEST(KitMessageBoxText, AboutHidesTheIconAndWidensBothLabels)
{
    int mainWidth = 0, assistWidth = 0;
    bool iconHidden = false;
    Answering answering([&](KorvanMessageBox *box) {
        iconHidden = box->iconLabel()->isHidden();
        mainWidth = box->mainLabel()->width();
        assistWidth = box->assistLabel()->width();
        box->button(Ok)->click();
    });
    KorvanMessageBox::about(nullptr, QStringLiteral("About"), QStringLiteral("Text"), QStringLiteral("Assist"));
    EXPECT_TRUE(iconHidden);
    EXPECT_EQ(mainWidth, 269 + 30);
    EXPECT_EQ(assistWidth, 269 + 30);

    KorvanMessageBox box(KorvanMessageBox::Critical, nullptr);
    EXPECT_FALSE(box.iconLabel()->isHidden());
    EXPECT_EQ(box.mainLabel()->maximumWidth(), 269);
}

TEST(KitMessageBoxText, EmptyAssistTextKeepsTheEarlierOne)
{
    uiextendstestsupport::app();
    KorvanMessageBox box(KorvanMessageBox::Information, nullptr);
    EXPECT_TRUE(box.assistLabel()->isHidden());
    box.setAssietText(QStringLiteral("first"));
    box.setAssietText(QString());
    EXPECT_EQ(box.assistText(), QStringLiteral("first"));
    EXPECT_FALSE(box.assistLabel()->isHidden());
    EXPECT_TRUE(box.assistLabel()->text().contains(QStringLiteral("first")));
}

TEST(KitMessageBoxText, CopyShortcutPutsTheBlocksOnTheClipboard)
{
    uiextendstestsupport::app();
    const QString line = QStringLiteral("---------------------------\n");
    {
        KorvanMessageBox box(QStringLiteral("T"), QStringLiteral("X"), KorvanMessageBox::Information, nullptr, Ok | Cancel);
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(),
                  line + "T\n" + line + "X\n" + line + "Ok   Cancel   \n" + line);
    }
    KorvanMessageBox box(QStringLiteral("T"), QStringLiteral("X"), KorvanMessageBox::Information, nullptr, Ok, Ok,
                         QStringLiteral("A"));
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), line + "T\n" + line + "X\n" + line + "A\n" + line + "Ok   \n" + line);
}

TEST(KitStandardDialog, ButtonsLabelsAndDefault)
{
    uiextendstestsupport::app();
    KorvanStandardDialog empty;
    EXPECT_TRUE(empty.buttons().isEmpty());
    EXPECT_EQ(empty.defaultButton(), nullptr);
    EXPECT_EQ(empty.buttonText(0), QString());

    KorvanStandardDialog dialog(nullptr, QStringLiteral("Dialog"), Save | Cancel, Cancel);
    EXPECT_EQ(dialog.defaultButton(), dialog.button(Cancel));
    EXPECT_EQ(dialog.button(Save)->text(), QStringLiteral("Save"));
    dialog.setStandardButtons(Ok);
    EXPECT_EQ(dialog.defaultButton(), nullptr);
    EXPECT_EQ(dialog.buttonText(0), QStringLiteral("Ok"));
    QPushButton *extra = dialog.addButton(QStringLiteral("More"), QDialogButtonBox::ActionRole);
    EXPECT_EQ(dialog.buttonText(1), QStringLiteral("More"));
    dialog.setButtonText(5, QStringLiteral("ignored"));
    dialog.removeButton(extra);
    EXPECT_EQ(dialog.buttonText(1), QString());
    delete extra;

    // Escape closes the dialog.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(KitStandardDialog, StyleRecordFollowsAThemeChange)
{
    uiextendstestsupport::app();
    KorvanStandardDialog dialog(nullptr, QStringLiteral("Dialog"), Ok, Ok);
    dialog.setMoveResizeEnabled(false);
    QPointer<QStyle> before = dialog.recordedStyle();
    ASSERT_TRUE(before);
    {
        uiextendstestsupport::ScratchTheme other({});
        EXPECT_EQ(dialog.recordedStyle(), dialog.style());
        EXPECT_NE(dialog.recordedStyle(), before.data());
    }
    auto *now = qobject_cast<KVNCustomWidgetStyle *>(dialog.style());
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(dialog.recordedStyle(), now);
    // The flag came over with the theme change, and new calls reach the new style.
    EXPECT_FALSE(now->moveResizeEnabled());
    dialog.setMoveResizeEnabled(true);
    EXPECT_TRUE(now->moveResizeEnabled());
    dialog.setWindowFlags(Qt::WindowCloseButtonHint);
    EXPECT_EQ(now->windowFlags(), Qt::WindowFlags(Qt::WindowCloseButtonHint));
}

TEST(KitMessageBoxAnswers, ScreenshotOfAQuestion)
{
    uiextendstestsupport::app();
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    KorvanMessageBox box(QString::fromUtf8("\xe6\x8f\x90\xe7\xa4\xba"), QStringLiteral("Delete the selected unit?"),
                         KorvanMessageBox::Question, nullptr, Yes | No, Yes, QStringLiteral("This cannot be undone."));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, ktest::kEventWaitMs));
    const QImage image = box.grab().toImage();
    EXPECT_EQ(image.width(), 394);
    if (!dir.isEmpty())
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("kit-message-box.png"))));
}

} // namespace kitmessagebox_test
