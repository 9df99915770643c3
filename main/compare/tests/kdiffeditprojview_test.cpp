// The editing page over BidNode of a real comparison model: the check of the structure, and
// every edit written to the model.
#include "comparetestsupport.h"

#include "kcompareprojitem.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojitemktb.h"
#include "ui_kcompareprojview.h"
#include "ui_kdiffeditprojview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffeditprojview_test {

namespace {

const QString kId = QStringLiteral("BidNodeID");

// As the first base class it is constructed before the members of Model and Page, so the
// application exists before the page widget is created.
struct App {
    App() { kcomparetest::ensureApp(); }
};

struct Model : App {
    KDiffDataSource source;
    // A handle on the table inside the source: the tests prepare records through it and read back
    // through it what the page has written.
    KTBTable bid;
    Model()
    {
        kcomparetest::ensureApp();
        bid = source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    }
    // A project record; its BidNodeID.
    int project(const QString &name, double area = 100)
    {
        // A record is a handle too, so its fields can be set although the variable is const.
        // NodeType 1 makes it a project; PID stays unset, which records() prints as "-".
        const KTBRecord r = bid.newRecord();
        r.setAsInteger(QStringLiteral("NodeType"), 1);
        r.setAsString(QStringLiteral("NodeName"), name);
        r.setAsFloat(QStringLiteral("FloorArea"), area);
        bid.append(r);
        return r.asInteger(kId);
    }
    // A file is a record of NodeType 2 whose PID holds the BidNodeID of its project. Its area is
    // not taken from the project, so a test that wants both equal passes it twice.
    int file(int pid, const QString &name, double area = 100)
    {
        const KTBRecord r = bid.newRecord();
        r.setAsInteger(QStringLiteral("NodeType"), 2);
        r.setAsInteger(QStringLiteral("PID"), pid);
        r.setAsString(QStringLiteral("NodeName"), name);
        r.setAsString(QStringLiteral("KTBFilePath"), QStringLiteral("/work/KCE_") + name + QStringLiteral(".KTB"));
        r.setAsFloat(QStringLiteral("FloorArea"), area);
        bid.append(r);
        return r.asInteger(kId);
    }
    // An id that is no longer in the table gives a null record, which the test of moving relies
    // on.
    KTBRecord byId(int id) const { return bid.locate(kId, id); }
    // "name|type|parent name|area" of every record, in table order.
    QStringList records() const
    {
        QStringList out;
        for (int i = 0; i < bid.recordCount(); ++i) {
            const KTBRecord r = bid.records(i);
            const QString parent = r.isNull(QStringLiteral("PID")) ? QStringLiteral("-")
                                                                   : byId(r.asInteger(QStringLiteral("PID"))).asString(QStringLiteral("NodeName"));
            // The four values are filled in by one arg() call, so a "%1" inside a name is not
            // replaced by a later value. Seventeen significant digits tell any two doubles apart,
            // yet 1234567.8 still prints as "1234567.8".
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(r.asString(QStringLiteral("NodeName")), r.asString(QStringLiteral("NodeType")), parent,
                            QString::number(r.asFloat(QStringLiteral("FloorArea")), 'g', 17));
        }
        return out;
    }
};

struct Page : Model {
    // Declared in the derived struct, the page is destroyed before the source it points to.
    KDiffEditProjView page;
    // Called once the test has added its records; setDataSource() and refresh() then build the
    // cards from them.
    void show()
    {
        page.setDataSource(&source);
        page.refresh();
        page.resize(990, 632);
        page.show();
    }
    ProjEditView *view() const { return page.projView()->editView(); }
    // The argument is the project's position in table order, counted from 0, not its BidNodeID.
    KCompareProjItem *card(int proj) const { return view()->card(proj); }
    QString warning() const { return page.form()->labelWarning->text(); }
    // The start button and its greyed copy agree with the warning.
    bool shownReady() const
    {
        const auto *f = page.form();
        // The visible start button is taken as the answer, and the other widgets and isReady() are
        // held against it. A disagreement therefore fails whichever test asked.
        const bool ready = !f->pushButtonCmpYes->isHidden();
        EXPECT_EQ(f->labelInfo->isHidden(), !ready);
        EXPECT_EQ(f->pushButtonCmpNo->isHidden(), ready);
        EXPECT_EQ(f->labelWarning->isHidden(), ready);
        EXPECT_EQ(page.isReady(), ready);
        return ready;
    }
};

// Answers every dialog with one result, after running a step on it.
struct Answer {
    QStringList classes;
    Answer(int result, std::function<void(QDialog *)> step = {})
    {
        // The returned value alone decides the outcome; no button is clicked. The step runs first,
        // so it can choose a row before the caller reads the dialog.
        kdiff::setAnswerHook([this, result, step](QDialog *d) {
            classes << QString::fromLatin1(d->metaObject()->className());
            if (step)
                step(d);
            return result;
        });
    }
    // Takes the hook out at the end of the block, so that a later dialog does not call into a
    // destroyed Answer.
    ~Answer() { kdiff::setAnswerHook({}); }
};

} // namespace

TEST(CompareEditPage, ChecksTheStructureFirstProblemFirst)
{
    // Comparisons with NaN are false, so a bare "area <= 0" would let it pass; its row expects the
    // same refusal as 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *what;
        std::vector<std::pair<const char *, double>> projects; // name, floor area; each gets one file
        bool secondWithoutFiles;
        // An empty text stands for a page that is ready. Where a row has two problems, as with an
        // empty name and area 0, this is the one reported first.
        const char *warning;
    } cases[] = {
        {"one project", {{"A", 100}}, false, "至少需要两个工程才能对比"},
        {"area 0", {{"A", 100}, {"B", 0}}, false, "建筑面积不能小于等于0"},
        {"area below 0", {{"A", 100}, {"B", -5}}, false, "建筑面积不能小于等于0"},
        {"area not a number", {{"A", 100}, {"B", nan}}, false, "建筑面积不能小于等于0"},
        {"area before the name", {{"A", 100}, {"", 0}}, false, "建筑面积不能小于等于0"},
        {"empty name", {{"A", 100}, {"", 50}}, false, "项目名称不能为空"},
        {"no files", {{"A", 100}, {"B", 50}}, true, "项目不能为空"},
        {"same names", {{"A", 100}, {"A", 50}}, false, "当前存在名称相同的单项工程，请修改"},
        {"names differ in case", {{"A", 100}, {"a", 50}}, false, ""},
    };
    for (const auto &c : cases) {
        // A new model and page for each case, so no records are carried over.
        Page p;
        for (size_t i = 0; i < c.projects.size(); ++i) {
            const int id = p.project(QString::fromUtf8(c.projects[i].first), c.projects[i].second);
            if (!(i == 1 && c.secondWithoutFiles))
                p.file(id, QStringLiteral("f%1").arg(i));
        }
        p.show();
        EXPECT_EQ(p.warning(), QString::fromUtf8(c.warning)) << c.what;
        // The first character of an empty C string is its terminator, 0, so this expects the page
        // to be ready exactly when no warning is expected.
        EXPECT_EQ(p.shownReady(), *c.warning == 0) << c.what;
    }
}

TEST(CompareEditPage, ButtonsRunTheWindowsHandlers)
{
    Page p;
    EXPECT_EQ(p.warning(), QStringLiteral("至少需要两个工程才能对比")); // before any model
    int runs = 0, adds = 0;
    // Must do nothing; the count of one run below comes from the click made after the handler was
    // set.
    p.page.form()->pushButtonCmpYes->click(); // no handler yet
    p.page.setRunHandler([&] { ++runs; });
    p.page.setAddHandler([&] { ++adds; });
    // The greyed copy has no effect: with a handler set, its click still adds nothing to runs.
    p.page.form()->pushButtonCmpNo->click();
    p.page.form()->pushButtonCmpYes->click();
    p.page.form()->pushButtonAdd->click();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(adds, 1);
    EXPECT_TRUE(p.page.form()->widget->isAncestorOf(p.page.form()->pushButtonAdd));
    EXPECT_TRUE(p.page.projView()->form()->widget->isHidden());
}

// Each text the issue's users typed into the second project's floor area: the figure it names
// is stored and the page is ready, or the page says why it is refused, never that it is 0.
TEST(FieldsKeepWhatIsTyped, TheComparisonsFloorAreaTakesTheFigureOrSaysWhy)
{
    Page p;
    // project() returns the BidNodeID that file() takes as its PID, so a project and its file are
    // made in one line.
    p.file(p.project(QStringLiteral("A")), QStringLiteral("a1"));
    const int b = p.project(QStringLiteral("B"));
    p.file(b, QStringLiteral("b1"));
    p.show();
    // Fetched once and used for all the cases, so it also depends on the card not being rebuilt
    // while its field is edited.
    QLineEdit *area = p.card(1)->ui->lineEditFloorArea;
    struct Case {
        QString typed;
        // A refused text stores 0. The project starts at 100, so the first case already shows that
        // the old area does not survive a refusal.
        double stored;
        QString warning; // empty: ready
    };
    // Each refusal quotes the text and names its own reason. A plain "0" is a readable figure and
    // gets the general warning; full-width digits count as digits, so "１２０．５" is 120.5.
    const Case cases[] = {
        {QStringLiteral("1,000"), 0, QStringLiteral("建筑面积“1,000”中有逗号，请不带千位分隔符填写，小数点用“.”")},
        {QStringLiteral("1e309"), 0, QStringLiteral("建筑面积“1e309”是带指数的写法，请直接写出数字，只用数字和小数点")},
        {QStringLiteral("abc"), 0, QStringLiteral("建筑面积“abc”不是数字，请只填写数字和小数点")},
        {QStringLiteral("-5"), 0, QStringLiteral("建筑面积“-5”是负数，建筑面积不能为负数")},
        {QStringLiteral("1000000000000000"), 0, QStringLiteral("建筑面积“1000000000000000”过大，可计算的最大值为 999999999.999m2")},
        {QStringLiteral("0"), 0, QStringLiteral("建筑面积不能小于等于0")},
        {QStringLiteral("１２０"), 120, QString()},
        {QStringLiteral("１２０．５"), 120.5, QString()},
        {QStringLiteral("1000"), 1000, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        area->setFocus();
        // Selecting all and pressing Backspace empties the field by keyboard, just as it is filled
        // again below.
        area->selectAll();
        QTest::keyClick(area, Qt::Key_Backspace);
        for (const QChar ch : c.typed) {
            // The character travels as the event's text with an unknown key code, because
            // full-width digits have no key of their own to click.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(area, &press);
        }
        // Every key reaches the field: it holds what was typed.
        EXPECT_EQ(area->text(), c.typed);
        EXPECT_EQ(p.byId(b).asFloat(QStringLiteral("FloorArea")), c.stored);
        EXPECT_EQ(p.shownReady(), c.warning.isEmpty());
        EXPECT_EQ(p.warning(), c.warning);
        // The tool tip explains a text that could not be taken. It is absent for an accepted
        // figure and also for "0", which was understood and is merely too small.
        EXPECT_EQ(area->toolTip().isEmpty(), c.stored > 0 || c.typed == QStringLiteral("0"));
    }
}

TEST(CompareEditPage, TypingAFloorAreaWritesAndChecksAtOnce)
{
    Page p;
    const int a = p.project(QStringLiteral("A"));
    p.file(a, QStringLiteral("a1"));
    // The second project and both its files start at 0, so each 120 expected below must have come
    // from the typing.
    const int b = p.project(QStringLiteral("B"), 0);
    p.file(b, QStringLiteral("b1"), 0);
    p.file(b, QStringLiteral("b2"), 0);
    p.show();
    EXPECT_EQ(p.warning(), QStringLiteral("建筑面积不能小于等于0"));
    QLineEdit *area = p.card(1)->ui->lineEditFloorArea;
    area->clear();
    area->setFocus();
    // Three key presses, giving 1, 12 and 120 in turn; the record ends with the last of them.
    QTest::keyClicks(area, QStringLiteral("120"));
    EXPECT_TRUE(p.shownReady());
    EXPECT_EQ(area->text(), QStringLiteral("120")); // the card being edited keeps its text
    EXPECT_EQ(p.records(), (QStringList{"A|1|-|100", "a1|2|A|100", "B|1|-|120", "b1|2|B|120", "b2|2|B|120"}));

    // The exact value, for the project and all its files; the card shows the figure whole.
    bool flag = false;
    p.page.onProjFloorAreaChanged(1, flag, 1234567.8);
    EXPECT_EQ(p.byId(b).asFloat(QStringLiteral("FloorArea")), 1234567.8);
    // mid(3) skips A, a1 and B and leaves the two files, which must carry the same area as their
    // project.
    EXPECT_EQ(p.records().mid(3), (QStringList{"b1|2|B|1234567.8", "b2|2|B|1234567.8"}));
    p.page.refresh();
    EXPECT_EQ(p.card(1)->ui->lineEditFloorArea->text(), QStringLiteral("1234567.8"));
    // Compared for exact equality: 0.1 + 0.2 is 0.30000000000000004, so rounding on the way, or
    // passing through a shorter text, would show up.
    for (const double odd : {1e-300, 0.1 + 0.2, 98765432109.125}) {
        p.page.onProjFloorAreaChanged(1, flag, odd);
        EXPECT_EQ(p.byId(b).asFloat(QStringLiteral("FloorArea")), odd);
    }
    // What is not a finite number is no floor area.
    for (const double odd : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        // Written first so that the 0 expected next can only come from the odd value, not from the
        // round before.
        p.page.onProjFloorAreaChanged(1, flag, 50);
        p.page.onProjFloorAreaChanged(1, flag, odd);
        EXPECT_EQ(p.records().mid(2), (QStringList{"B|1|-|0", "b1|2|B|0", "b2|2|B|0"})) << odd;
        EXPECT_EQ(p.warning(), QStringLiteral("建筑面积不能小于等于0"));
    }
    // A project index that is not there writes nothing.
    p.page.onProjFloorAreaChanged(-1, flag, 7);
    p.page.onProjFloorAreaChanged(5, flag, 7);
    // With two projects the valid indexes are 0 and 1; neither -1 nor 5 may fall back on the first
    // project.
    EXPECT_EQ(p.records().mid(0, 2), (QStringList{"A|1|-|100", "a1|2|A|100"}));
}

TEST(CompareEditPage, RandomFloorAreaTextsGiveAFiniteValue)
{
    Page p;
    p.file(p.project(QStringLiteral("A")), QStringLiteral("a1"));
    const int b = p.project(QStringLiteral("B"));
    p.file(b, QStringLiteral("b1"));
    p.show();
    QLineEdit *area = p.card(1)->ui->lineEditFloorArea;
    // A fixed seed gives the same 400 texts on each run, so a failure can be repeated.
    QRandomGenerator random(90);
    // Pieces that join into extremes: "9" and "1e308" make 91e308, beyond the largest double,
    // while "1" and "e-400" make a number too small for one.
    const QStringList pieces{"0", "1", "7", "9", ".", "e", "E", "-", "+", "inf", "nan", "x", " ", "1e308", "e-400", "，", "楼", "%1", "'"};
    for (int i = 0; i < 400; ++i) {
        QString text;
        // The upper bound is exclusive, so a text has one to six pieces.
        for (int n = random.bounded(1, 7); n > 0; --n)
            text += pieces.at(random.bounded(pieces.size()));
        area->setText(text);
        const double stored = p.byId(b).asFloat(QStringLiteral("FloorArea"));
        ASSERT_TRUE(std::isfinite(stored)) << text.toStdString();
        // The page has to store just what the shared parser returns for the same text, with no
        // second reading of its own.
        EXPECT_EQ(stored, kcompareFloorArea(text)) << text.toStdString();
        // Names and files are in order here, so the area alone decides whether the page is ready.
        EXPECT_EQ(p.shownReady(), stored > 0) << text.toStdString();
    }
}

// A project name longer than the comparison's result rows show: the card shows it shortened on
// its line, the page says its length where the start would be, whole; a name of the longest
// length starts.
TEST(NothingCutOrOverlapping, AProjectNameLongerThanTheResultRowsShowIsRefusedWithItsLength)
{
    Page p;
    p.file(p.project(QStringLiteral("A")), QStringLiteral("a1"));
    p.file(p.project(QStringLiteral("B")), QStringLiteral("b1"));
    p.show();
    bool flag = false;
    // Both sides of the limit of 100, and a length that no label could show in full.
    for (const int length : {99, 100, 101, 10000}) {
        SCOPED_TRACE(length);
        const QString name(length, QChar(0x697C));
        const bool fits = length <= 100;
        p.page.onProjNameChanged(1, flag, name);
        EXPECT_EQ(p.shownReady(), fits);
        EXPECT_EQ(p.warning(), fits ? QString() : QStringLiteral("项目名称有 %1 个字，最多 100 个字").arg(length));
        // The layouts settle on their posted requests.
        QCoreApplication::sendPostedEvents();
        QLabel *warning = p.page.form()->labelWarning;
        EXPECT_GT(warning->width(), 0);
        // Measured in the label's own font: a text wider than the label would be cut at its edge.
        EXPECT_LE(warning->fontMetrics().horizontalAdvance(warning->text()), warning->width()) << "cut";
        p.page.refresh();
        QLineEdit *shown = p.card(1)->ui->lineEditProjName;
        EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->width());
        // The field shows a shortened text, but projName() still returns the whole name, so
        // reading it back from the card loses nothing.
        EXPECT_EQ(p.card(1)->projName(), name);
        // The same for a unit's name, once the project's is short again.
        p.page.onProjNameChanged(1, flag, QStringLiteral("B"));
        p.page.onItemTextChanged(1, 0, name);
        EXPECT_EQ(p.shownReady(), fits);
        EXPECT_EQ(p.warning(), fits ? QString() : QStringLiteral("单位工程名称有 %1 个字，最多 100 个字").arg(length));
        QCoreApplication::sendPostedEvents();
        EXPECT_LE(warning->fontMetrics().horizontalAdvance(warning->text()), warning->width()) << "cut";
        // Puts the unit's short name back, or its warning would turn up in the next round's check
        // of the project name.
        p.page.onItemTextChanged(1, 0, QStringLiteral("b1"));
    }
}

TEST(CompareEditPage, NamesAreStoredAsTypedAndShownElided)
{
    Page p;
    p.file(p.project(QStringLiteral("A")), QStringLiteral("a1"));
    const int b = p.project(QStringLiteral("B"));
    const int b1 = p.file(b, QStringLiteral("b1"));
    p.show();
    bool flag = false;
    // Quotes, "%1" and text in the style of a query have to be stored letter for letter, neither
    // filled in nor interpreted. The third name, of 255 characters, can be stored but is too long
    // to start with.
    for (const QString &name : {QStringLiteral("O'Brien's \"楼\""), QStringLiteral("%1 %2' or 1=1 --"), QString(255, QChar(0x697C))}) {
        p.page.onProjNameChanged(1, flag, name);
        EXPECT_EQ(p.byId(b).asString(QStringLiteral("NodeName")), name);
        p.page.onItemTextChanged(1, 0, name);
        EXPECT_EQ(p.byId(b1).asString(QStringLiteral("NodeName")), name);
        // Stored as typed; a name longer than the result's rows show is no start.
        const bool fits = name.size() <= 100;
        EXPECT_EQ(p.shownReady(), fits);
        // Project and unit carry the same overlong name here, yet the warning speaks of the
        // project: its name is checked before the unit's.
        EXPECT_EQ(p.warning(), fits ? QString() : QStringLiteral("项目名称有 %1 个字，最多 100 个字").arg(name.size()));
    }
    // A name field of no declared length keeps 65,535 characters, also through the model file; a
    // longer name is cut to 255, never lost whole, and never in the middle of a character.
    const QString long300 = QString(299, QChar(0x697C)) + QStringLiteral("x");
    // The differing last character makes a loss at the end visible, which a row of equal
    // characters would show only by its length.
    p.page.onProjNameChanged(1, flag, long300);
    EXPECT_EQ(p.byId(b).asString(QStringLiteral("NodeName")), long300);
    // 65,535 characters and one more: the shortest name over the limit.
    const QString tooLong = QString(65535, QChar(0x697C)) + QStringLiteral("x");
    p.page.onProjNameChanged(1, flag, tooLong);
    // The emoji takes two UTF-16 units, at positions 254 and 255 counted from 0. A cut after 255
    // units would keep half of it, so the stored name ends after the 254 letters before it.
    p.page.onItemTextChanged(1, 0, QString(254, QChar('a')) + QString::fromUtf8("😀") + QString(65535, QChar('t')));
    EXPECT_EQ(p.byId(b).asString(QStringLiteral("NodeName")), tooLong.left(255));
    EXPECT_EQ(p.byId(b1).asString(QStringLiteral("NodeName")), QString(254, QChar('a')));
    p.page.refresh();
    EXPECT_EQ(p.card(1)->projName(), tooLong.left(255));
    // The field's text is shorter than the stored name because it is elided to fit; the whole name
    // comes from projName(), and for a file from its row's text().
    EXPECT_LT(p.card(1)->ui->lineEditProjName->text().size(), 255);
    EXPECT_LT(p.card(1)->fileRow(0)->form()->lineEdit->text().size(), 254);
    EXPECT_EQ(p.card(1)->fileRow(0)->text(), QString(254, QChar('a')));

    // Through the card: the pencil, the new text, a press outside.
    KCompareProjItem *card = p.card(0);
    card->ui->pushButton->click();
    card->ui->lineEditProjName->setText(QStringLiteral("B"));
    // The press is sent to the field itself but lies outside its rectangle, which is what ends the
    // editing and writes the name.
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(-5, -5), card->ui->lineEditProjName->mapToGlobal(QPoint(-5, -5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card->ui->lineEditProjName, &press);
    EXPECT_EQ(p.page.pageData()->projName(0), QStringLiteral("B"));
    // Project 0 has just become "B" through its card, so giving project 1 the same name makes a
    // duplicate.
    p.page.onProjNameChanged(1, flag, QStringLiteral("B"));
    EXPECT_EQ(p.warning(), QStringLiteral("当前存在名称相同的单项工程，请修改"));
    p.page.onProjNameChanged(1, flag, QString());
    EXPECT_EQ(p.warning(), QStringLiteral("项目名称不能为空"));
}

TEST(CompareEditPage, NewProjectsAreNumberedAfterTheHighest)
{
    const struct {
        const char *what;
        QStringList projects;
        QStringList files;
        const char *expected;
    } cases[] = {
        {"none numbered", {"A", "B"}, {}, "1 #楼"},
        {"2, 7 and abc", {"2 #楼", "7 #楼", "abc #楼"}, {}, "8 #楼"},
        {"a file's name counts", {"2 #楼", "7 #楼"}, {"9 #楼 plan"}, "10 #楼"},
        {"no space before #", {"5#楼", "3 #楼"}, {}, "4 #楼"},
        {"too large to follow", {"2147483647 #楼", "99999999999 #楼"}, {}, "1 #楼"},
    };
    for (const auto &c : cases) {
        Page p;
        // The extra files go under the first project; -1 marks that none has been created yet.
        int first = -1;
        for (const QString &name : c.projects) {
            const int id = p.project(name);
            if (first < 0)
                first = id;
        }
        for (const QString &name : c.files)
            p.file(first, name);
        p.show();
        p.view()->addTile()->addButton()->click();
        // New records are appended, so the added project is the last one in the table.
        const KTBRecord added = p.bid.records(p.bid.recordCount() - 1);
        // One more than the highest number found: 2 and 7 give 8, and a file named with 9 gives
        // 10. "5#楼" lacks the space and is passed over, so 3 leads to 4. 2147483647 has no
        // successor in an int and 99999999999 does not fit one, so both are ignored and counting
        // starts at 1.
        EXPECT_EQ(added.asString(QStringLiteral("NodeName")), QString::fromUtf8(c.expected)) << c.what;
        EXPECT_EQ(added.asInteger(QStringLiteral("NodeType")), 1) << c.what;
        EXPECT_EQ(p.view()->cards().size(), c.projects.size() + 1) << c.what;
    }
    // The new project blocks the start until it has a file.
    Page p;
    p.file(p.project(QStringLiteral("A")), QStringLiteral("a1"));
    p.file(p.project(QStringLiteral("B")), QStringLiteral("b1"));
    p.show();
    EXPECT_TRUE(p.shownReady());
    bool flag = false;
    p.page.onNewProj(flag);
    // The new project has neither an area nor files; the area is reported first, and the missing
    // files only once the area is set.
    EXPECT_EQ(p.warning(), QStringLiteral("建筑面积不能小于等于0"));
    p.page.onProjFloorAreaChanged(2, flag, 10);
    EXPECT_EQ(p.warning(), QStringLiteral("项目不能为空"));
}

TEST(CompareEditPage, DeletingAsksFirstAndRemovesFilesWithTheirProject)
{
    Page p;
    const int a = p.project(QStringLiteral("A"));
    p.file(a, QStringLiteral("a1"));
    p.file(a, QStringLiteral("a2"));
    const int b = p.project(QStringLiteral("B"));
    p.file(b, QStringLiteral("b1"));
    p.file(p.project(QStringLiteral("C")), QStringLiteral("c1"));
    p.show();
    // Taken before the two refused deletions, to show that declining changes no record at all.
    const QStringList before = p.records();
    {
        Answer no(QDialog::Rejected);
        p.card(0)->ui->pushButtonDelete->click();
        p.card(0)->fileRow(1)->form()->pushButtonDelete->click();
        // The order follows the clicks: a project and a file each have a dialog of their own.
        EXPECT_EQ(no.classes, (QStringList{"KDiffDeleteProjDlg", "KDiffDeleteKTBDlg"}));
    }
    EXPECT_EQ(p.records(), before);
    {
        Answer yes(QDialog::Accepted);
        // a2 goes by itself first, so deleting the project afterwards still has a1 to take along.
        p.card(0)->fileRow(1)->form()->pushButtonDelete->click();
        EXPECT_EQ(p.card(0)->ui->listWidget->count(), 1);
        EXPECT_EQ(p.card(0)->fileRow(0)->text(), QStringLiteral("a1"));
        p.card(0)->ui->pushButtonDelete->click();
    }
    EXPECT_EQ(p.records(), (QStringList{"B|1|-|100", "b1|2|B|100", "C|1|-|100", "c1|2|C|100"}));
    // The cards are numbered again from 0 in table order.
    ASSERT_EQ(p.view()->cards().size(), 2);
    EXPECT_EQ(p.card(0)->projName(), QStringLiteral("B"));
    // Index 0 now leads to B's record: an index is valid only until the next deletion, while the
    // BidNodeID stays.
    EXPECT_EQ(p.page.pageData()->projBidNodeId(0), b);
    EXPECT_TRUE(p.shownReady());
    {
        Answer yes(QDialog::Accepted);
        // Card 1 is C by now, and c1 was its only file.
        p.card(1)->fileRow(0)->form()->pushButtonDelete->click();
    }
    EXPECT_EQ(p.warning(), QStringLiteral("项目不能为空"));
}

TEST(CompareEditPage, MovingAFileMakesANewRecordUnderTheTarget)
{
    Page p;
    // Three different areas, 300, 100 and 50, show below that the moved file keeps its 300 and
    // does not take over the 50 of its target.
    const int a = p.project(QStringLiteral("A"), 300);
    p.file(a, QStringLiteral("a1"), 300);
    const int a2 = p.file(a, QStringLiteral("a2"), 300);
    p.file(p.project(QStringLiteral("B")), QStringLiteral("b1"));
    const int c = p.project(QStringLiteral("C"), 50);
    p.show();
    EXPECT_EQ(p.warning(), QStringLiteral("项目不能为空"));
    // Set directly in the table, to see whether the moved record inherits it.
    p.byId(a2).setAsString(QStringLiteral("CtrlUUID"), QStringLiteral("ctrl-a"));
    {
        // The dialog lists B and C; the second row is C.
        Answer move(QDialog::Accepted, [](QDialog *d) {
            auto *list = d->findChild<QListWidget *>(QStringLiteral("listWidget"));
            // ASSERT_EQ needs a function returning void, as this step does. A failure leaves the
            // step, not the whole test.
            ASSERT_EQ(list->count(), 2);
            EXPECT_EQ(list->item(0)->text(), QStringLiteral("B"));
            list->setCurrentRow(1);
        });
        p.card(0)->fileRow(1)->form()->pushMove->click();
        EXPECT_EQ(move.classes, QStringList{"KDiffProjItemMoveDlg"});
    }
    // a2 stands last because it was appended anew under C; the other records keep their places.
    EXPECT_EQ(p.records(), (QStringList{"A|1|-|300", "a1|2|A|300", "B|1|-|100", "b1|2|B|100", "C|1|-|50", "a2|2|C|300"}));
    const KTBRecord moved = p.bid.records(p.bid.recordCount() - 1);
    EXPECT_NE(moved.asInteger(kId), a2);
    // The old id finds nothing any more, so an id remembered from before a move must not be used
    // again.
    EXPECT_TRUE(p.byId(a2).isNull());
    EXPECT_EQ(moved.asInteger(QStringLiteral("PID")), c);
    EXPECT_EQ(moved.asString(QStringLiteral("KTBFilePath")), QStringLiteral("/work/KCE_a2.KTB"));
    // The file path goes along with the move, but the CtrlUUID does not.
    EXPECT_TRUE(moved.asString(QStringLiteral("CtrlUUID")).isEmpty());
    EXPECT_EQ(p.card(0)->ui->listWidget->count(), 1);
    ASSERT_EQ(p.card(2)->ui->listWidget->count(), 1);
    EXPECT_EQ(p.card(2)->fileRow(0)->text(), QStringLiteral("a2"));
    // C was the only project without a file, so the move also clears the warning.
    EXPECT_TRUE(p.shownReady());
    {
        Answer cancel(QDialog::Rejected);
        p.card(2)->fileRow(0)->form()->pushMove->click();
    }
    EXPECT_EQ(p.card(2)->ui->listWidget->count(), 1);
}

TEST(CompareEditPage, DataWithoutATableIsEmptyAndInert)
{
    kcomparetest::ensureApp();
    KDiffEditProjViewKtbData data;
    EXPECT_EQ(data.sourceName(), QStringLiteral("ktb data"));
    EXPECT_EQ(data.projCount(), 0);
    // With no projects there is none unfinished, so the answer is true; a caller has to look at
    // projCount() as well.
    EXPECT_TRUE(data.allProjsFinished());
    EXPECT_EQ(data.indexOfCtrlUUID(QStringLiteral("x")), -1);
    // An empty id matches nothing.
    EXPECT_EQ(data.indexOfCtrlUUID(QString()), -1);
    data.addProj();
    data.setProjFloorArea(0, 5);
    EXPECT_EQ(data.projCount(), 0);
    EXPECT_TRUE(data.projName(0).isEmpty());

    // A model built from a template that lacks the BidNode table has to behave like having no
    // model: a count of 0.
    KDiffDataSource cut(nullptr, kcomparetest::templateWithout(QStringLiteral("BidNode")));
    data.setModel(&cut);
    EXPECT_EQ(data.projCount(), 0);

    // Progress and completion on a real table, by CtrlUUID.
    Model m;
    const int a = m.project(QStringLiteral("A"));
    m.project(QStringLiteral("B"));
    // Only A gets an id; B's stays unset.
    m.byId(a).setAsString(QStringLiteral("CtrlUUID"), QStringLiteral("ua"));
    data.setModel(&m.source);
    EXPECT_EQ(data.indexOfCtrlUUID(QStringLiteral("ua")), 0);
    // The comparison is case-sensitive.
    EXPECT_EQ(data.indexOfCtrlUUID(QStringLiteral("UA")), -1);
    EXPECT_FALSE(data.allProjsFinished());
    data.setProjFinished(0, true);
    data.setProjPercent(0, 42);
    EXPECT_EQ(data.projPercent(0), 42);
    // One finished project of two is not enough; the answer changes when the second is marked.
    EXPECT_FALSE(data.allProjsFinished());
    data.setProjFinished(1, true);
    EXPECT_TRUE(data.allProjsFinished());
    // A has no files, so its first item has an empty name, and project 9, which does not exist,
    // counts no items.
    EXPECT_EQ(data.itemName(0, 0), QString());
    EXPECT_EQ(data.itemCount(9), 0);
}

} // namespace kdiffeditprojview_test
