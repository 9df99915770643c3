// The progress list and the file-opening page without running controllers.
#include "comparetestsupport.h"

#include "ikcompareprogressdatasource.h"
#include "kcompareprogressitem.h"
#include "kcompareprogressview.h"
#include "kcompareprogressviewktbdata.h"
#include "kcompareprogresswidget.h"
#include "kdiffdatasource.h"
#include "kdiffopenfileprogressview.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcompareprogress_test {

namespace {

// One row's answers, which a test edits in place between refreshes.
struct Row {
    QString name;
    int percent = 0;
    bool error = false;
};

// Counts every question, so a refresh that must not happen shows.
class FakeSource : public IKCompareProgressDataSource {
public:
    // The view is given a pointer to the source, so a change here shows only once the view asks
    // again.
    std::vector<Row> rows;
    int asked = 0;
    // Asking for the size leaves asked alone, so a view can check a row number against it and
    // still count as having asked nothing.
    int count() override { return int(rows.size()); }
    // The comma operator raises the counter first and then yields the value; at() throws for a row
    // outside the vector.
    QString name(int row) override { return ++asked, rows.at(row).name; }
    int percent(int row) override { return ++asked, rows.at(row).percent; }
    bool isError(int row) override { return ++asked, rows.at(row).error; }
    QString errorText(int) override { return ++asked, QStringLiteral("坏了"); }
};

// What a row shows: "number|name|percent text" or "number|name|!warning".
QString shown(KCompareProgressView &view, int row)
{
    // Takes the row's widget by position, so the view must have been reloaded with at least row +
    // 1 rows.
    const KCompareProgressItem *item = view.progressWidget()->rows().at(row);
    auto label = [item](const char *name) { return item->findChild<QLabel *>(QString::fromLatin1(name)); };
    const QProgressBar *bar = item->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    const QString head = label("labelNumber")->text() + QLatin1Char('|') + label("labelName")->text() + QLatin1Char('|');
    // isHidden reads the widget's own flag. isVisible would be false throughout here, because the
    // view itself is never shown.
    if (!label("labelWarning")->isHidden()) {
        EXPECT_TRUE(bar->isHidden() && label("labelPercent")->isHidden());
        return head + QLatin1Char('!') + label("labelWarning")->text();
    }
    EXPECT_FALSE(bar->isHidden() || label("labelPercent")->isHidden());
    // The bar and the label are set separately, so their agreement is checked on each call: a
    // value of 40 must read "40%".
    EXPECT_EQ(QStringLiteral("%1%").arg(bar->value()), label("labelPercent")->text());
    return head + label("labelPercent")->text();
}

} // namespace

// Walks one row from bar to warning and back, with row 0 left as it was.
TEST(CompareProgressView, RowsSwapBetweenBarAndWarning)
{
    kcomparetest::ensureApp();
    KCompareProgressView view(nullptr, false);
    FakeSource source;
    source.rows = {{QStringLiteral("a.KCE5"), 10}, {QStringLiteral("b.KCE5"), 0}};
    view.setDataSource(&source);
    view.reload();
    ASSERT_EQ(view.progressWidget()->rows().size(), 2);
    EXPECT_EQ(shown(view, 0), QStringLiteral("1|a.KCE5|10%"));
    const struct {
        int percent;
        bool error;
        // The middle step keeps 40 and changes only the error flag, so the flag alone must bring
        // up the warning. The last step clears it, and the bar must return with the new value,
        // 100.
        const char *expected;
    } steps[] = {{40, false, "2|b.KCE5|40%"}, {40, true, "2|b.KCE5|!坏了"}, {100, false, "2|b.KCE5|100%"}};
    for (const auto &s : steps) {
        source.rows[1].percent = s.percent;
        source.rows[1].error = s.error;
        view.updateRow(1);
        EXPECT_EQ(shown(view, 1), QString::fromUtf8(s.expected));
    }
    // Outside the rows nothing is asked or changed; the test button refills the first row.
    source.asked = 0;
    // With two rows, -1 is just before the first, 2 just past the last and 100 far beyond.
    for (int row : {-1, 2, 100})
        view.updateRow(row);
    EXPECT_EQ(source.asked, 0);
    source.rows[0].percent = 55;
    // The slot is called directly, with no click; 55 shows that it reads the source afresh and
    // does not repeat the old 10.
    view.slot_onTest();
    EXPECT_EQ(shown(view, 0), QStringLiteral("1|a.KCE5|55%"));
}

TEST(CompareProgressView, EmptyAndMissingSourcesGiveNoRows)
{
    kcomparetest::ensureApp();
    KCompareProgressView view(nullptr, true);
    // No source has been set yet, so these three calls must cope with a null one.
    view.reload();
    view.updateRow(0);
    view.slot_onTest();
    EXPECT_TRUE(view.progressWidget()->rows().isEmpty());
    FakeSource empty;
    view.setDataSource(&empty);
    view.reload();
    EXPECT_TRUE(view.progressWidget()->rows().isEmpty());
    // Rows added to the source show only after a reload.
    empty.rows = {{QStringLiteral("x"), 1}};
    // Row 0 now exists in the source but has no widget in the view, so the update must be dropped;
    // only reload creates rows.
    view.updateRow(0);
    EXPECT_TRUE(view.progressWidget()->rows().isEmpty());
    view.reload();
    EXPECT_EQ(view.progressWidget()->rows().size(), 1);
    EXPECT_EQ(view.findChild<QPushButton *>(QStringLiteral("pushButtonTest"))->text(), QStringLiteral("Test"));
}

TEST(CompareProgressPage, OpenFilesRowsAndTheFinishedCallback)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    const QString file = KDiffDataSource::templateModelPath();
    // The same path twice must give two rows: the list does not merge duplicates.
    source.addOpenFiles({file, file});
    KCompareProgressViewKtbData data;
    EXPECT_TRUE(data.isAllFinished()); // no table bound yet
    EXPECT_EQ(data.name(0), QString());
    data.setPercent(0, 5); // ignored
    data.init(&source);
    ASSERT_EQ(data.count(), 2);
    // The name is the last part of the path, while filePath keeps it whole.
    EXPECT_EQ(data.name(1), QStringLiteral("kmx.ktb"));
    EXPECT_EQ(data.filePath(0), file);
    EXPECT_FALSE(data.isAllFinished());
    data.setUuid(0, QStringLiteral("u0"));
    data.setUuid(1, QStringLiteral("u1"));
    EXPECT_EQ(data.indexOfUuid(QStringLiteral("u1")), 1);
    // The lookup is case-sensitive and gives -1 when nothing matches.
    EXPECT_EQ(data.indexOfUuid(QStringLiteral("U1")), -1);
    // The error is stored as a number, and the non-zero 2 reads back as true.
    data.setError(1, 2);
    EXPECT_TRUE(data.isError(1));
    EXPECT_EQ(data.name(5), QString()); // a row outside the table reads empty
    EXPECT_FALSE(data.isError(5));

    // The page's progress reports reach only the row of a known controller.
    KDiffOpenFileProgressView page;
    int finished = 0, cancelled = 0;
    page.setFinishedCallback([&] { ++finished; });
    page.setCancelCallback([&] { ++cancelled; });
    page.slot_onOpenFinished(0); // no data source, no rows: all finished, the callback runs once
    EXPECT_EQ(finished, 1);
    page.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    EXPECT_EQ(cancelled, 1);
}

// Shows that the page ends by the isFinished fields in the table: slot_onOpenFinished reads them
// but sets none, and the callback fires once however often the slot is called.
TEST(CompareProgressPage, DirectFinishMarksNoRowButEndsWhenAllAre)
{
    kcomparetest::ensureApp();
    KDiffDataSource source;
    source.addOpenFiles({KDiffDataSource::templateModelPath(), KDiffDataSource::templateModelPath()});
    const KTBTable files = source.model().findTable(QStringLiteral("DB"), QStringLiteral("OpenFiles"));
    // Controllers that never run, so that progress can name them.
    auto *known = new KCompareController(nullptr);
    // The controller's project id is the key that links three places: the controllers map, the
    // uuid field of the rows and the id given to onProgress.
    const QString id = known->dataSource()->getProjID();
    source.controllers().insert(id, known);
    files.records(0).setAsString(QStringLiteral("uuid"), id);
    files.records(1).setAsString(QStringLiteral("uuid"), id); // only the first match takes it

    KDiffOpenFileProgressView page;
    page.setDataSource(&source);
    int finished = 0;
    page.setFinishedCallback([&] { ++finished; });
    // Binding the table and building the rows by hand takes the place of start(), so no file is
    // opened. Both must precede onProgress, which writes to the table and to the row's label.
    page.progressData()->init(&source);
    page.progressView()->reload();
    page.onProgress(id, 30);
    // An id that is in neither the map nor the table must change nothing: row 0 keeps 30 and row 1
    // stays unset.
    page.onProgress(QStringLiteral("stranger"), 90);
    EXPECT_EQ(files.records(0).asInteger(QStringLiteral("percent")), 30);
    // Null means never written, which a comparison with 0 could not tell from a stored 0.
    EXPECT_TRUE(files.records(1).isNull(QStringLiteral("percent")));
    EXPECT_EQ(page.progressView()->progressWidget()->rows().at(0)->findChild<QLabel *>(QStringLiteral("labelPercent"))->text(),
              QStringLiteral("30%"));

    // Neither row is marked finished yet, so the call must not end the page, and row 0 must still
    // be unmarked after it.
    page.slot_onOpenFinished(0);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(files.records(0).asBoolean(QStringLiteral("isFinished")));
    files.records(0).setAsBoolean(QStringLiteral("isFinished"), true);
    files.records(1).setAsBoolean(QStringLiteral("isFinished"), true);
    // With both rows marked, the first call runs the callback and the second must not, so the
    // count stays at 1.
    page.slot_onOpenFinished(0);
    page.slot_onOpenFinished(0);
    EXPECT_EQ(finished, 1);
}

} // namespace kcompareprogress_test
