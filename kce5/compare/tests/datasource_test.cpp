// The comparison data source and the progress channel of the comparison steps.
#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"

#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace datasource_test {

TEST(CompareDataSource, StartsEmptyWithAnIdOfItsOwn)
{
    std::set<QString> ids;
    for (int i = 0; i < 3; ++i) {
        KCompareDataSource source;
        EXPECT_FALSE(source.getProjID().isEmpty());
        ids.insert(source.getProjID());
        EXPECT_TRUE(source.getFileName().isEmpty());
        EXPECT_TRUE(source.getUnzipDirectory().isEmpty());
        EXPECT_TRUE(source.getKTBFile().isEmpty());
        EXPECT_TRUE(source.templateKeys().isEmpty());
        for (int kind = 5; kind <= 9; ++kind)
            EXPECT_EQ(source.getTemplateData(kind), nullptr);
        ASSERT_NE(source.getFileData(), nullptr);
        ASSERT_NE(source.getQueryData(), nullptr);
        ASSERT_NE(source.getMatchResult(), nullptr);
        EXPECT_EQ(source.getProjID(), source.getProjID());
    }
    EXPECT_EQ(ids.size(), 3u);
}

namespace {

// A template that clears its flag when it is freed.
struct WatchedTemplate final : KSingleTemplateData {
    explicit WatchedTemplate(bool *alive) : m_alive(alive) { *alive = true; }
    ~WatchedTemplate() override { *m_alive = false; }
    bool *m_alive;
};

} // namespace

TEST(CompareDataSource, ASecondMapForAKindFreesTheFirst)
{
    auto *source = new KCompareDataSource;
    auto *first = new KCompareDataSource::TemplateMap;
    bool oldAlive = false, keptAlive = false;
    auto *old = new WatchedTemplate(&oldAlive);
    first->insert("a", old);
    // The same record under two keys is freed once.
    first->insert("b", old);
    source->addTemplate(7, first);
    ASSERT_EQ(source->getTemplateData(7), first);

    auto *second = new KCompareDataSource::TemplateMap;
    auto *kept = new WatchedTemplate(&keptAlive);
    second->insert("c", kept);
    source->addTemplate(7, second);
    EXPECT_FALSE(oldAlive);
    EXPECT_EQ(source->templateKeys(), QList<int>{7});
    EXPECT_EQ(source->getTemplateData(7), second);
    EXPECT_TRUE(keptAlive);

    source->addTemplate(5, new KCompareDataSource::TemplateMap);
    EXPECT_EQ(source->templateKeys().size(), 2);
    delete source;
    EXPECT_FALSE(keptAlive);
}

namespace {
class Recorder : public ICompareProgressObserver {
public:
    void onProgressValueChanged(const QString &id, int value) override { seen << qMakePair(id, value); }
    QList<QPair<QString, int>> seen;
};
} // namespace

TEST(CompareProgress, TheDelegateCarriesEveryValue)
{
    KCompareProgressDelegate delegate;
    QSignalSpy values(&delegate, &KCompareProgressDelegate::valueChanged);
    delegate.setValue(30);
    delegate.setValue(30);
    delegate.setValue(100);
    ASSERT_EQ(values.count(), 3);
    EXPECT_EQ(values.at(2).at(0).toInt(), 100);
    EXPECT_EQ(delegate.value(), 100);

    // Observers are copyable; copies keep what they were told.
    Recorder recorder;
    ICompareProgressObserver &observer = recorder;
    observer.onProgressValueChanged("p", 5);
    Recorder copy = recorder;
    EXPECT_EQ(copy.seen, (QList<QPair<QString, int>>{{"p", 5}}));
    KCETest test;
    test.onProgressValueChanged("p", 1);
    gTestCompare();
}

} // namespace datasource_test
