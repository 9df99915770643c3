// The project list: its grid, its two modes, what it reports to the delegate, and the sample
// list with its Add/Delete bar.
#include "comparetestsupport.h"

#include "kcompareprojitem.h"
#include "kdiffdialoganswer.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojitemktb.h"
#include "ui_kcompareprojview.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace projeditview_test {

namespace {

// Answers from its public fields, so a test reshapes the list between refreshes by writing to
// them. A project with no entry in files has the one file f.KTB, and one with no entry in percent
// stands at 0.
class Source : public IProjDataSource {
public:
    explicit Source(int n) : count(n) {}
    QString sourceName() override { return QStringLiteral("fixed"); }
    int projCount() override { return count; }
    QString projName(int proj) override { return QStringLiteral("name %1").arg(proj); }
    QString projTitle(int proj) override { return QStringLiteral("P%1").arg(proj); }
    // The second figure is chosen for its length: Qt's default number format keeps six significant
    // digits and would write it as 1.23457e+06.
    double projFloorArea(int proj) override { return proj == 0 ? 100 : 1234567.8; }
    int projPercent(int proj) override { return percent.value(proj, 0); }
    int itemCount(int proj) override { return files.value(proj, QStringList{QStringLiteral("f.KTB")}).size(); }
    // An item index past the end gives an empty string, since value() does not assert as at()
    // does.
    QString itemName(int proj, int item) override { return files.value(proj, QStringList{QStringLiteral("f.KTB")}).value(item); }
    int count;
    QMap<int, int> percent;
    QMap<int, QStringList> files;
};

// Every call as one text.
class Delegate : public IProjEditViewDelegate {
public:
    // The bool references stay unnamed and unwritten in this class, so the view goes on with
    // whatever it put there before the call.
    void onItemDeleted(int proj, int item, bool &) override { calls << QStringLiteral("deleted %1 %2").arg(proj).arg(item); after(); }
    void onItemMoved(int proj, int item, bool &) override { calls << QStringLiteral("moved %1 %2").arg(proj).arg(item); after(); }
    void onItemTextChanged(int proj, int item, QString text) override { calls << QStringLiteral("text %1 %2 %3").arg(proj).arg(item).arg(text); }
    void onNewProj(bool &) override { calls << QStringLiteral("new"); after(); }
    void onProjDeleted(int proj, bool &) override { calls << QStringLiteral("projDeleted %1").arg(proj); after(); }
    void onProjFloorAreaChanged(int proj, bool &, double area) override { calls << QStringLiteral("area %1 %2").arg(proj).arg(area); }
    void onProjNameChanged(int proj, bool &, QString name) override { calls << QStringLiteral("name %1 %2").arg(proj).arg(name); }
    // Runs the test's reaction once the call is logged, so the entry is there even if the reaction
    // rebuilds the view. Deletes, moves and new projects come through here; text, area and name
    // changes do not.
    void after()
    {
        if (then)
            then();
    }
    QStringList calls;
    std::function<void()> then;
};

// "row,column" of a widget in the view's grid; "-" when it is not there.
QString cell(ProjEditView &view, QWidget *w)
{
    // indexOf() gives -1 for a widget the layout does not hold.
    const int index = view.grid()->indexOf(w);
    if (index < 0)
        return QStringLiteral("-");
    int r, c, rs, cs;
    view.grid()->getItemPosition(index, &r, &c, &rs, &cs);
    return QStringLiteral("%1,%2").arg(r).arg(c);
}

} // namespace

// The grid has two columns: project i sits at row i / 2, column i % 2, and the tile takes the
// place after the last card. With 3 projects the tile is at 3 / 2 = 1 and 3 % 2 = 1, with 4 it
// opens row 2.
TEST(CompareProjList, GridPlacesCardsThenTheTile)
{
    kcomparetest::ensureApp();
    const struct {
        int projects; // -1: no data source
        QStringList cards;
        const char *tile;
    } cases[] = {
        {-1, {}, "0,0"},
        {0, {}, "0,0"},
        {1, {"0,0"}, "0,1"},
        {3, {"0,0", "0,1", "1,0"}, "1,1"},
        {4, {"0,0", "0,1", "1,0", "1,1"}, "2,0"},
    };
    for (const auto &c : cases) {
        ProjEditView view(nullptr, 0);
        // The -1 row still builds a source, clamped to 0 projects, but never hands it to the view:
        // the tile must be in place from the constructor alone, without a refresh.
        Source source(qMax(c.projects, 0));
        if (c.projects >= 0) {
            view.setDataSource(&source);
            view.refresh();
        }
        QStringList cards;
        for (KCompareProjItem *card : view.cards())
            cards << cell(view, card);
        EXPECT_EQ(cards, c.cards) << c.projects;
        EXPECT_EQ(cell(view, view.addTile()), QString::fromLatin1(c.tile)) << c.projects;
        EXPECT_FALSE(view.addTile()->isHidden()) << c.projects;
    }
}

TEST(CompareProjList, CardsShowTheirProjectAndProgress)
{
    kcomparetest::ensureApp();
    Source source(3);
    // Only project 1 gets a list of its own; projects 0 and 2 keep the default single file.
    source.files[1] = QStringList{QStringLiteral("a.KTB"), QStringLiteral("b.KTB")};
    {
        ProjEditView view(nullptr, 0);
        view.setDataSource(&source);
        view.refresh();
        ASSERT_EQ(view.cards().size(), 3);
        KCompareProjItem *card = view.card(1);
        EXPECT_EQ(card->size(), QSize(465, 138));
        EXPECT_EQ(card->projName(), QStringLiteral("P1"));
        // The card shows the area's figure, not six digits of it nor an exponent.
        EXPECT_EQ(view.card(0)->ui->lineEditFloorArea->text(), QStringLiteral("100"));
        EXPECT_EQ(card->ui->lineEditFloorArea->text(), QStringLiteral("1234567.8"));
        // The field is wide enough for it.
        const QLineEdit *area = card->ui->lineEditFloorArea;
        EXPECT_GT(area->width(), area->fontMetrics().horizontalAdvance(area->text()));
        EXPECT_EQ(card->ui->listWidget->count(), 2);
        EXPECT_EQ(card->fileRow(1)->text(), QStringLiteral("b.KTB"));
        EXPECT_TRUE(card->ui->widget_8->isHidden());
        // The editing face refills a card's files only.
        source.files[1] << QStringLiteral("c.KTB");
        // The card pointer taken before this call is used after it, so refreshProj() has to refill
        // the existing card and not replace it.
        view.refreshProj(1);
        EXPECT_EQ(card->ui->listWidget->count(), 3);
        // Three cards exist, so index 7 must be ignored and not reach into the list.
        view.refreshProj(7);
    }
    ProjEditView view(nullptr, 1);
    view.setDataSource(&source);
    view.refresh();
    EXPECT_TRUE(view.addTile()->isHidden());
    // The hidden tile keeps its cell after the third card, so both modes share one grid
    // arithmetic.
    EXPECT_EQ(cell(view, view.addTile()), QStringLiteral("1,1"));
    for (KCompareProjItem *card : view.cards()) {
        // The two modes show opposite panels: mode 0 hides widget_8, mode 1 hides widget_9 and
        // shows widget_8.
        EXPECT_TRUE(card->ui->widget_9->isHidden());
        EXPECT_FALSE(card->ui->widget_8->isHidden());
    }
    // The percentage changes after the cards were built, so it can only arrive through
    // refreshProj(2); card 0 must stay at 0.
    source.percent[2] = 75;
    view.refreshProj(2);
    EXPECT_EQ(view.card(2)->ui->progressBar->value(), 75);
    EXPECT_EQ(view.card(2)->ui->labelPercent->text(), QStringLiteral("75%"));
    EXPECT_EQ(view.card(0)->ui->progressBar->value(), 0);
    view.refreshProj(3); // no card: nothing
}

TEST(CompareProjList, CardActionsReachTheDelegateWithTheProjectIndex)
{
    kcomparetest::ensureApp();
    Source source(3);
    source.files[2] = QStringList{QStringLiteral("a.KTB"), QStringLiteral("b.KTB"), QStringLiteral("c.KTB")};
    Delegate delegate;
    ProjEditView view(nullptr, 0);
    // The delegate is set before the first refresh, so a report sent while the cards are being
    // filled would land in the log and fail the check below.
    view.setDelegate(&delegate);
    view.setDataSource(&source);
    view.refresh();
    view.resize(960, 600);
    view.show();
    // Building the cards wrote their floor areas without a report.
    EXPECT_TRUE(delegate.calls.isEmpty());

    KCompareProjItem *card = view.card(2);
    // Emptying the field is itself an edit and reports area 0. The keys then report one by one:
    // "1" gives 1, "12" gives 12, and "12a" is no number and gives 0 again.
    card->ui->lineEditFloorArea->clear();
    card->ui->lineEditFloorArea->setFocus();
    QTest::keyClicks(card->ui->lineEditFloorArea, QStringLiteral("12a"));
    card->fileRow(2)->form()->pushMove->click();
    card->fileRow(0)->form()->pushButtonDelete->click();
    view.card(1)->ui->pushButtonDelete->click();
    view.addTile()->addButton()->click();
    // Emitted by hand in place of an edit in the card; what is tested is that the view turns the
    // card pointer into its index.
    Q_EMIT view.card(0)->projNameChanged(view.card(0), QStringLiteral("new name"));
    Q_EMIT view.card(0)->itemTextChanged(view.card(0), 0, QStringLiteral("x.KTB"));
    EXPECT_EQ(delegate.calls, (QStringList{"area 2 0", "area 2 1", "area 2 12", "area 2 0", "moved 2 2", "deleted 2 0",
                                           "projDeleted 1", "new", "name 0 new name", "text 0 0 x.KTB"}));

    // A card of no record: name and area still go out, as project -1; the rest does not.
    KCompareProjItem stranger(nullptr, 0);
    // The stranger was never added to the view, so looking it up yields -1. Deleting or moving
    // with that index would name no project, hence only two entries are expected.
    delegate.calls.clear();
    view.slot_onProjNameChanged(&stranger, QStringLiteral("n"));
    view.slot_onProjFloorAreaChanged(&stranger, 5);
    view.slot_onProjDeleted(&stranger);
    view.slot_onItemMoved(&stranger, 0);
    EXPECT_EQ(delegate.calls, (QStringList{"name -1 n", "area -1 5"}));
}

TEST(CompareProjList, ARebuildInsideAClickOnTheCardOrTileIsSafe)
{
    kcomparetest::ensureApp();
    Source source(2);
    Delegate delegate;
    ProjEditView view(nullptr, 0);
    view.setDelegate(&delegate);
    view.setDataSource(&source);
    view.refresh();
    view.show();
    // The delegate redraws everything while the clicked button is still in its handler.
    delegate.then = [&] {
        // Each of the three clicks adds a project before the rebuild, so the list grows from 2 to
        // 5.
        ++source.count;
        view.refresh();
    };
    // Every click fetches its card from the view anew, because the rebuild in the click before has
    // replaced the cards.
    view.card(0)->ui->pushButtonDelete->click();
    view.card(1)->fileRow(0)->form()->pushMove->click();
    view.addTile()->addButton()->click();
    EXPECT_EQ(view.cards().size(), 5);
    // No event loop runs here, so deferred deletions are carried out by hand; after that
    // findChildren() must count the live cards and no leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.findChildren<KCompareProjItem *>().size(), 5);
    EXPECT_EQ(delegate.calls, (QStringList{"projDeleted 0", "moved 1 0", "new"}));
}

TEST(CompareProjList, SelectionIsOneCard)
{
    kcomparetest::ensureApp();
    Source source(2);
    ProjEditView view(nullptr, 0);
    view.setDataSource(&source);
    view.refresh();
    // Taken before any selection, so that deselecting can be compared with the exact original
    // style.
    const QString plain = view.card(0)->ui->widget->styleSheet();
    EXPECT_TRUE(view.selectedProjIndexes().isEmpty());
    view.slot_onSelectedChanged(view.card(0));
    EXPECT_TRUE(view.card(0)->ui->widget->styleSheet().contains(QStringLiteral("rgb(85, 255, 0)")));
    view.slot_onSelectedChanged(view.card(1));
    EXPECT_EQ(view.selectedProjIndexes(), QList<int>{1});
    EXPECT_EQ(view.card(0)->ui->widget->styleSheet(), plain);
    // A rebuild drops the selection; it is not carried over to the new card at the same index.
    view.refresh();
    EXPECT_TRUE(view.selectedProjIndexes().isEmpty());
}

TEST(CompareProjList, SampleListAddsAndDeletesAfterAsking)
{
    kcomparetest::ensureApp();
    KCompareProjView list;
    ProjEditView *view = list.editView();
    ASSERT_EQ(view->cards().size(), 3);
    for (KCompareProjItem *card : view->cards()) {
        EXPECT_EQ(card->projName(), QStringLiteral("test proj"));
        EXPECT_EQ(card->ui->lineEditFloorArea->text(), QStringLiteral("100"));
        ASSERT_EQ(card->ui->listWidget->count(), 2);
        EXPECT_EQ(card->fileRow(0)->text(), QStringLiteral("test item"));
        EXPECT_EQ(card->fileRow(1)->text(), QStringLiteral("test item"));
    }
    list.form()->pushButtonAdd->click();
    EXPECT_EQ(view->cards().size(), 4);

    QStringList asked;
    // The hook captures this by reference, so assigning to it later changes the reply without
    // installing the hook again.
    int answer = QMessageBox::No;
    kdiff::setAnswerHook([&](QDialog *d) {
        auto *box = qobject_cast<QMessageBox *>(d);
        // A dialog of another kind is logged as "?", which makes the comparison of the questions
        // fail instead of passing unnoticed.
        asked << (box ? box->windowTitle() + QLatin1Char('|') + box->text() : QStringLiteral("?"));
        return answer;
    });
    list.form()->pushButtonDelete->click();
    EXPECT_TRUE(asked.isEmpty()); // nothing selected
    view->slot_onSelectedChanged(view->card(1));
    list.form()->pushButtonDelete->click();
    // The answer was No, so all four cards remain.
    EXPECT_EQ(view->cards().size(), 4);
    answer = QMessageBox::Yes;
    list.form()->pushButtonDelete->click();
    // The hook refers to locals of this test and must be removed before they go out of scope.
    kdiff::setAnswerHook({});
    // Three clicks but two questions: the first click had no selection.
    EXPECT_EQ(asked, (QStringList{"KMX|是否删除?", "KMX|是否删除?"}));
    EXPECT_EQ(view->cards().size(), 3);

    list.setButtonBarVisible(false);
    EXPECT_TRUE(list.form()->widget->isHidden());
}

} // namespace projeditview_test
