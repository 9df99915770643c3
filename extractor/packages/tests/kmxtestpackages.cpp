#include "kmxtestpackages.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "ktbmodelinterfaces.h"
#include "ktestsupport.h"
#include "storage/kmxdatastorage.h"
#include "storage/kmxmemorystream.h"
#include "vasto/vastofileutils.h"
#include "zip/vastozipfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kmxtest {

QByteArray ProjectModel(bool withFloorTable, int floors)
{
    IKTBEngine *engine = GetEngine(QStringLiteral(KMX_ENGINE_LIBRARY));
    IKTBModel *model = engine->createModel(false, nullptr);
    engine->Release();
    QByteArray bytes;
    try {
        IKTBDatabase *database = model->New(QStringLiteral("Business"), QString());
        model->add(database);
        database->Release();
        model->setMode(mOperating);
        model->executeSQL(QStringLiteral("create table Business.ProjInfo (ID:[FieldKind=fkPrimaryKey; DataType=dtLongInt], "
                                         "description:[FieldKind=fkNormalData; DataType=dtString; StrLength=100])"),
                          false);
        if (withFloorTable) {
            model->executeSQL(
                QStringLiteral("create table Business.Floor (ID:[FieldKind=fkPrimaryKey; DataType=dtLongInt], "
                               "FloorID:[FieldKind=fkNormalData; DataType=dtLongInt], "
                               "description:[FieldKind=fkNormalData; DataType=dtString; StrLength=50], "
                               "StartFloorNo:[FieldKind=fkNormalData; DataType=dtLongInt], "
                               "FloorArea:[FieldKind=fkNormalData; DataType=dtDouble])"),
                false);
            for (int i = 0; i < floors; ++i) {
                model->executeSQL(QStringLiteral("insert into Business.Floor (FloorID, description, StartFloorNo, FloorArea) "
                                                 "values (%1, '第%1层', %1, 100.5)")
                                      .arg(i + 1),
                                  false);
            }
        }
        IKTBModelPersistent *persistent = nullptr;
        model->QueryInterface(IID_IKTBModelPersistent, reinterpret_cast<void **>(&persistent));
        auto *stream = new TKMXMemoryStream;
        persistent->saveToStream(stream, false);
        bytes = stream->Bytes();
        stream->Release();
        persistent->Release();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the test model could not be made: " << e.what();
    }
    model->Release();
    return bytes;
}

void WritePackage(const QString &path, const Entries &entries)
{
    TIntf<IZipFile> zip = CreateZipFile();
    for (const auto &entry : entries)
        zip->Add(entry.first)->SetData(entry.second);
    zip->SaveToFile(path);
}

ModuleLayout::ModuleLayout()
{
    EXPECT_TRUE(QFile::link(QStringLiteral(KMX_ENGINE_LIBRARY), Folder() + "libKTBEngine.so"));
    TKMXDataStorage::Instance()->SetModuleFolder(Folder());
}

ModuleLayout::~ModuleLayout()
{
    TKMXDataStorage::Instance()->SetModuleFolder(ModuleFolder());
}

void ModuleLayout::Place(const QString &variant, const QString &relativePath)
{
    const QString target = Folder() + relativePath;
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_TEST_ADAPTERS) + "/libkmxtestadapter_" + variant + ".so", target))
        << variant.toStdString() << " to " << target.toStdString();
}

void ModuleLayout::PlaceJunk(const QString &relativePath)
{
    const QString target = Folder() + relativePath;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
}

} // namespace kmxtest

namespace {
class QtApplication : public ::testing::Environment {
public:
    void SetUp() override { ktest::application<QCoreApplication>("extractor_packages_tests"); }
};
::testing::Environment *const g_qt = ::testing::AddGlobalTestEnvironment(new QtApplication);
} // namespace
