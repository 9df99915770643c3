/*
 * Builds a package and a folder of test adapter libraries for each case, lets a file manager open
 * the package, and tells from the rows which adapter ran and which streams it was given. The
 * adapters make this visible by writing a tag before the stream text, as in "ten:part0". The civil
 * manager raises on a package it cannot read, while the rebar manager is still constructed and
 * answers false from Opened, so the two are checked differently. The layout has to be set up
 * before a manager is built, because the manager looks for adapters below the module folder of the
 * process-wide storage. The last tests use that storage directly and free it at the end.
 */
#include "packages/kmxpackagefiles.h"

#include "kmxtestpackages.h"
#include "ktbengineutils.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "vasto/vastoerror.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxpackagefiles_test {

using namespace kmxtest;

namespace {

// The codes stay in the order the adapter returned them, so a comparison also checks the order of
// the parts.
QStringList codesOf(const TKVQFileManager &manager)
{
    QStringList codes;
    for (const TKVQQtyRecord &row : manager.QtyRows())
        codes << QString::fromStdString(row.Code);
    return codes;
}

// The blank in "ProjData_ 0.Qty" matters: the manager pads a one-digit number to two places. An
// entry "ProjData_0.Qty" would be kept among the entry streams but never handed to an adapter as a
// part.
Entries civilEntries()
{
    return {{"ProjData.KTB", ProjectModel(true)}, {"ProjData_ 0.Qty", "part0"}};
}

} // namespace

TEST(ExtractorPackages, CivilAdapterFolderAndOrder)
{
    // Libraries are sorted by path without regard to case and tried from the last to the first.
    // With liba.so and libB.so, a case-sensitive sort would put "B" before "a" and liba.so would
    // win; ignoring case, libB.so is last and gives "b:part0". In the subfolder case libzz.so and
    // libZ.so come up before libA.so, but neither yields the export, so they are skipped without
    // counting as failures.
    const struct {
        const char *label;
        QStringList adapters; // variant=relative path
        const char *packageName;
        QStringList expected;
        // With no adapter at all the manager's list of failures stays empty, so it returns without
        // rows instead of raising.
        bool damaged = false; // no adapter could read the parts
    } cases[] = {
        {"own folder of the extension", {"civil_rows_nine=KVQAdapter/KVQ9/libA.so", "civil_rows_ten=KVQAdapter/KVQ10/libA.so"},
         "p.KVQ10", {"ten:part0"}},
        {"extension in other letters", {"civil_rows_nine=KVQAdapter/KVQ9/libA.so", "civil_rows_ten=KVQAdapter/KVQ10/libA.so"},
         "p.kvq10", {"ten:part0"}},
        {"no folder of its own", {"civil_rows_nine=KVQAdapter/KVQ9/libA.so", "civil_rows_ten=KVQAdapter/KVQ10/libA.so"},
         "p.KVQ7", {"nine:part0"}},
        {"the last in name order first, ignoring case",
         {"civil_rows_a=KVQAdapter/KVQ9/liba.so", "civil_rows_b=KVQAdapter/KVQ9/libB.so"}, "p.KVQ9", {"b:part0"}},
        {"an earlier one only when the later raises",
         {"civil_rows_a=KVQAdapter/KVQ9/libA.so", "civil_raise=KVQAdapter/KVQ9/libB.so"}, "p.KVQ9", {"a:part0"}},
        {"subfolders count, files other than libraries do not",
         {"civil_rows_a=KVQAdapter/KVQ9/sub/libA.so", "civil_rows_b=KVQAdapter/KVQ9/libB.so.txt",
          "civil_noexport=KVQAdapter/KVQ9/sub/libZ.so", "junk=KVQAdapter/KVQ9/sub/libzz.so"},
         "p.KVQ9", {"a:part0"}},
        // Parts that no adapter can read are damage, never an empty project.
        {"every adapter failing is a package that cannot be read",
         {"civil_raise=KVQAdapter/KVQ9/libA.so", "civil_raise=KVQAdapter/KVQ9/libB.so"}, "p.KVQ9", {}, true},
        {"no adapter at all", {}, "p.KVQ9", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a layout of its own, since an adapter left from the case before would
        // join the search and could win it.
        ModuleLayout layout;
        for (const QString &placement : c.adapters) {
            const QStringList parts = placement.split('=');
            if (parts[0] == "junk")
                layout.PlaceJunk(parts[1]);
            else
                layout.Place(parts[0], parts[1]);
        }
        const QString package = layout.Folder() + c.packageName;
        WritePackage(package, civilEntries());
        if (c.damaged) {
            EXPECT_THROW(TKVQFileManager manager(package), EVastoError);
            // The constructor raised, so there is no manager to question, and building one again
            // below would end the test with the exception.
            continue;
        }
        TKVQFileManager manager(package);
        EXPECT_TRUE(manager.Opened());
        EXPECT_EQ(codesOf(manager), c.expected);
    }
}

// One package path is rewritten for each situation. The inner blocks end a manager before the next
// package is written.
TEST(ExtractorPackages, CivilEntriesAndParts)
{
    ModuleLayout layout;
    layout.Place("civil_rows_a", "KVQAdapter/KVQ9/libA.so");
    const QString package = layout.Folder() + "p.KVQ9";

    // Parts 0, 1 and 3 reach the adapter as three streams in number order, whatever their order
    // in the package.
    WritePackage(package, {{"ProjData_ 3.Qty", "part3"}, {"ProjData.KTB", ProjectModel(true)},
                           {"ProjData_ 0.Qty", "part0"}, {"ProjData_ 1.Qty", "part1"}, {"readme.txt", "x"}});
    {
        TKVQFileManager manager(package);
        EXPECT_TRUE(manager.Opened());
        // Part 2 is missing, so part 3 arrives as the third stream, at index 2.
        EXPECT_EQ(codesOf(manager), (QStringList{"a:part0", "a:part1", "a:part3"}));
        // The model and the three parts make 4; readme.txt is neither the model nor a name holding
        // "Qty".
        EXPECT_EQ(manager.EntryStreams().Count(), 4);
        EXPECT_EQ(manager.EntryStreams().Get("readme.txt"), nullptr);
        ASSERT_NE(manager.ProjectModel(), nullptr);
        IKTBTable *floors = manager.ProjectModel()->findTable("Business", "Floor");
        ASSERT_NE(floors, nullptr);
        EXPECT_EQ(floors->recordCount(), 2);
        // The table found is a reference the caller gives back, here while the manager still holds
        // the model.
        floors->Release();
    }

    // The model entry in any letter case; a part only when its name holds "Qty" exactly so.
    WritePackage(package, {{"projdata.ktb", ProjectModel(true)}, {"ProjData_ 0.QTY", "part0"}});
    {
        TKVQFileManager manager(package);
        EXPECT_TRUE(manager.Opened());
        EXPECT_NE(manager.ProjectModel(), nullptr);
        // Only the model is kept: its name is compared without regard to case, but "QTY" does not
        // match "Qty".
        EXPECT_EQ(manager.EntryStreams().Count(), 1);
        // The adapter is still called, with an empty part list, and answers with a row of its own.
        // Missing parts are no error to the manager.
        EXPECT_EQ(codesOf(manager), (QStringList{"a:no parts"}));
    }

    // A model that does not load, or none at all: not opened.
    for (const Entries &entries : {Entries{{"ProjData.KTB", "not a model"}, {"ProjData_ 0.Qty", "part0"}},
                                   Entries{{"ProjData_ 0.Qty", "part0"}}}) {
        // Neither package raises. The quantities are read whatever Opened says, so rows alone do
        // not prove that there is a project model.
        WritePackage(package, entries);
        TKVQFileManager manager(package);
        EXPECT_FALSE(manager.Opened());
        EXPECT_EQ(manager.ProjectModel(), nullptr);
    }

    // A package that is no zip raises; the check reports it.
    QFile file(package);
    // WriteOnly truncates the file, so nothing of the earlier archive remains to be found.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text, no archive");
    file.close();
    EXPECT_THROW(TKVQFileManager manager(package), EVastoError);
    // A missing file already raises when it is read, before any zip handling. The rebar manager
    // reports the same situation through Opened.
    EXPECT_THROW(TKVQFileManager manager(layout.Folder() + "missing.KVQ9"), EVastoError);
}

TEST(ExtractorPackages, RebarAdaptersInSearchOrder)
{
    // The entry names mix upper and lower case because the rebar manager compares them in upper
    // case. The model has 3 floors, a number looked for again in the anchor row.
    const Entries entries = {{"ProjData.ktb", ProjectModel(true, 3)},
                             {"CollectResult.qty", "collected"},
                             {"ManchineAnchor.QTY", "anchored"}};
    // Rebar adapters are tried from the front of the search order until one returns a bar row. In
    // the first case lib1 returns anchors only, lib2 replaces those rows with its own and ends the
    // search, and lib3 is not called. In the second case lib2 raises before its rows are taken
    // over, so the anchors of lib1 stay although RowsFound is false.
    const struct {
        const char *label;
        QStringList adapters;
        bool rowsFound;
        QString anchorFrom; // the anchor row's tag and stream text, empty for no rows
        QString barFrom;
    } cases[] = {
        {"the first with a bar row wins", {"rebar_anchors_one=KRBAdapter/lib1.so", "rebar_bars_two=KRBAdapter/lib2.so",
                                           "rebar_bars_three=KRBAdapter/lib3.so"},
         true, "two:anchored", "two:collected"},
        {"no bar rows: the rows of the last call that returned stay",
         {"rebar_anchors_one=KRBAdapter/lib1.so", "rebar_raise=KRBAdapter/lib2.so"}, false, "one:anchored", ""},
        {"files of the folder before its subfolders",
         {"rebar_bars_two=KRBAdapter/a/lib0.so", "rebar_bars_three=KRBAdapter/lib9.so"}, true, "three:anchored",
         "three:collected"},
        {"an adapter that raises lets the next try", {"rebar_raise=KRBAdapter/lib1.so", "junk=KRBAdapter/lib2.so",
                                                       "rebar_bars_two=KRBAdapter/lib3.so"},
         true, "two:anchored", "two:collected"},
        {"no adapter", {}, false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ModuleLayout layout;
        for (const QString &placement : c.adapters) {
            const QStringList parts = placement.split('=');
            if (parts[0] == "junk")
                layout.PlaceJunk(parts[1]);
            else
                layout.Place(parts[0], parts[1]);
        }
        const QString package = layout.Folder() + "p.KRB";
        WritePackage(package, entries);
        TKRBFileManager manager(package);
        EXPECT_TRUE(manager.Opened());
        EXPECT_EQ(manager.RowsFound(), c.rowsFound);
        const TKRBTotalDetailRecord &rows = manager.Rows();
        // The first row is read only when there is one; an empty string stands for no rows.
        EXPECT_EQ(rows.Anchors.empty() ? QString() : QString::fromStdString(rows.Anchors[0].FloorName), c.anchorFrom);
        EXPECT_EQ(rows.Bars.empty() ? QString() : QString::fromStdString(rows.Bars[0].BarNum), c.barFrom);
        if (!rows.Anchors.empty()) {
            EXPECT_EQ(rows.Anchors[0].StdFloorCount, 3) << "the floor table reaches the adapter";
            EXPECT_EQ(rows.Anchors[0].Anchor12, 0) << "no merging";
        }
    }
}

// The adapter in place is one that returns bar rows for a good package. RowsFound being false
// therefore shows that the manager gave up before calling it.
TEST(ExtractorPackages, RebarPackagesThatDoNotOpen)
{
    ModuleLayout layout;
    layout.Place("rebar_bars_two", "KRBAdapter/lib1.so");
    const QString package = layout.Folder() + "p.KRB";
    const struct {
        const char *label;
        Entries entries;
    } cases[] = {
        {"no project model", {{"COLLECTRESULT.QTY", "c"}}},
        {"a model without the floor table", {{"PROJDATA.KTB", ProjectModel(false)}}},
        {"a model that does not load", {{"PROJDATA.KTB", "garbage"}}},
    };
    for (const auto &c : cases) {
        WritePackage(package, c.entries);
        TKRBFileManager manager(package);
        EXPECT_FALSE(manager.Opened()) << c.label;
        EXPECT_FALSE(manager.RowsFound()) << c.label;
    }
    EXPECT_FALSE(TKRBFileManager(layout.Folder() + "missing.KRB").Opened());
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("PK\x03\x04 but nothing after");
    file.close();
    // The file begins like a zip entry but holds none. Whether the zip reader raises or finds no
    // entries, no model is loaded and Opened ends false.
    EXPECT_FALSE(TKRBFileManager(package).Opened());
}

TEST(ExtractorStorageModels, WorkModelsAndStreams)
{
    ModuleLayout layout;
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    QDir().mkpath(layout.Folder() + "KVQFiles");
    QFile file(layout.Folder() + "KVQFiles/KVQToKMX.KTB");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ProjectModel(true, 4));
    file.close();

    // The path is relative to the module folder and uses a backslash, while the file above was
    // created with a slash; the storage has to find it all the same.
    IKTBModel *model = storage->LoadWorkModel("KVQFiles\\KVQToKMX.KTB");
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->inUpdate());
    IKTBTable *floors = model->findTable("Business", "Floor");
    ASSERT_NE(floors, nullptr);
    EXPECT_EQ(floors->recordCount(), 4);
    floors->Release();
    model->Release();
    // A missing work model gives null, unlike a missing engine library, which raises.
    EXPECT_EQ(storage->LoadWorkModel("KVQFiles\\ETLResult.KTB"), nullptr);
    // Bytes that are no model, or no bytes, give null and no exception. The civil manager relies
    // on this to report such a package as not opened.
    EXPECT_EQ(storage->LoadModelFromStream("not a model"), nullptr);
    EXPECT_EQ(storage->LoadModelFromStream(QByteArray()), nullptr);
    IKTBModel *fromStream = storage->LoadModelFromStream(ProjectModel(true, 1));
    ASSERT_NE(fromStream, nullptr);
    fromStream->Release();
    EXPECT_TRUE(storage->EngineUsed());

    // Freeing the storage releases the engine library it loaded through the loader.
    const QString engine = storage->EngineLibraryPath();
    // The engine path was copied beforehand, because the storage pointer must not be used after
    // this call. UnloadEngine then raises, since the loader no longer has that library.
    TKMXDataStorage::FreeInstance();
    EXPECT_THROW(UnloadEngine(engine), EKTBEngine);
}

// The counterpart of the end of the test above: here the engine is loaded by a direct GetEngine
// call and the storage loads no model.
TEST(ExtractorStorageModels, FreeingWithoutModelsLeavesTheLoaderAlone)
{
    ModuleLayout layout;
    const QString engine = TKMXDataStorage::Instance()->EngineLibraryPath();
    // Releasing the engine object does not unload its library, so UnloadEngine still finds it
    // below.
    GetEngine(engine)->Release();
    TKMXDataStorage::FreeInstance();
    EXPECT_NO_THROW(UnloadEngine(engine));
}

TEST(ExtractorStorageModels, AMissingEngineLibraryIsTheLoadersError)
{
    // A bare directory takes the place of a ModuleLayout, so that no engine library lies in the
    // module folder.
    QTemporaryDir empty;
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    storage->SetModuleFolder(empty.path());
    qunsetenv("KTBEngine");
    try {
        storage->LoadWorkModel("KVQFiles\\KVQToKMX.KTB");
        // Without this line a call that did not raise would pass unnoticed. The try block is used
        // because the message is checked, not just the type.
        ADD_FAILURE() << "no error";
    } catch (const EKTBEngine &e) {
        EXPECT_EQ(e.message(), QStringLiteral("平台引擎文件 %1/libKTBEngine.so 不存在").arg(empty.path()));
    }
    // The instance is process-wide and would otherwise keep pointing at a folder that is deleted
    // when this test ends.
    TKMXDataStorage::FreeInstance();
}

} // namespace kmxpackagefiles_test
