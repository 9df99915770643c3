// The data-service stand-in as a client loads it: class object, factory, service, packets.
#include "ikrbdatasvr.h"
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <dlfcn.h>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace krbdatasvr_test {

namespace {

// Walks a client's load path: library, exported entry, class factory, service. A failed step
// leaves the later pointers null, so a test must assert on a pointer before using it.
struct Service {
    // RTLD_NOW resolves every symbol here, so a missing one shows as a null library instead of
    // failing in a later call.
    void *library = dlopen(KRB_DATASVR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    IKRBBarInfoDataSvr *service = nullptr;
    TDllGetClassObject getClassObject = nullptr;
    Service()
    {
        if (!library)
            return;
        getClassObject = reinterpret_cast<TDllGetClassObject>(dlsym(library, "DllGetClassObject"));
        IClassFactory *factory = nullptr;
        if (getClassObject &&
            getClassObject(krbdatasvr::CLSID_BarInfoDataSvr, IID_IClassFactory, reinterpret_cast<void **>(&factory)) == S_OK) {
            factory->CreateInstance(nullptr, krbdatasvr::IID_IKRBBarInfoDataSvr, reinterpret_cast<void **>(&service));
            // The service was created with a reference of its own, so the factory can go now.
            factory->Release();
        }
    }
    ~Service()
    {
        // The service's code lies in the library, so its last reference must go before dlclose.
        if (service)
            service->Release();
        if (library)
            dlclose(library);
    }
};

} // namespace

TEST(KRBDataSvrStandIn, AnswersTheTwoPacketsFromItsDataFile)
{
    Service s;
    ASSERT_NE(s.library, nullptr) << dlerror();
    ASSERT_NE(s.service, nullptr);
    QVariant packet;
    EXPECT_EQ(s.service->GetDiameterData(&packet), E_UNEXPECTED); // not open yet

    QTemporaryDir dir;
    // Only BarInfo.json is put in the folder, yet the path opened below ends in BarInfo.mdb: the
    // service has to find its data under the other extension.
    ASSERT_TRUE(QFile::copy(KRB_DATA_FILE, dir.path() + "/BarInfo.json"));
    const std::u16string path = (dir.path() + "/BarInfo.mdb").toStdU16String();
    const std::u16string missing = (dir.path() + "/Other.mdb").toStdU16String();
    // Trying the missing file first also shows that a failed open does not stop the next one.
    EXPECT_EQ(s.service->OpenDatabase(missing.c_str()), static_cast<HRESULT>(0x80030002u));
    ASSERT_EQ(s.service->OpenDatabase(path.c_str()), S_OK);

    ASSERT_EQ(s.service->GetDiameterData(&packet), S_OK);
    QVariantMap map = packet.toMap();
    EXPECT_EQ(map.value("fields").toStringList(), (QStringList{"DiamID", "Diameter", "Description"}));
    // A row lists its values in the order of "fields", so value(1) is the Diameter. An absent row
    // gives default values and failed expectations, not a crash.
    QVariantList first = map.value("rows").toList().value(0).toList();
    EXPECT_EQ(first.value(0).toInt(), 1);
    EXPECT_EQ(first.value(1).toDouble(), 6.0);
    EXPECT_EQ(first.value(2).toString(), QString::fromUtf8("Φ6"));

    ASSERT_EQ(s.service->GetDiamGradeData(&packet), S_OK);
    map = packet.toMap();
    EXPECT_EQ(map.value("fields").toStringList(), (QStringList{"DiamID", "BarLevel"}));
    EXPECT_GT(map.value("rows").toList().size(), 10);
    EXPECT_EQ(s.service->Reserved03(), E_NOTIMPL);
}

TEST(KRBDataSvrStandIn, OffersOnlyTheBarInformationClass)
{
    Service s;
    ASSERT_NE(s.getClassObject, nullptr);
    void *object = nullptr;
    EXPECT_EQ(s.getClassObject(krbdatasvr::CLSID_CalcRuleDataSvr, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    // The pointer started as null, so this shows that the refusal stored nothing in it.
    EXPECT_EQ(object, nullptr);
    IClassFactory *factory = nullptr;
    ASSERT_EQ(s.getClassObject(krbdatasvr::CLSID_BarInfoDataSvr, IID_IClassFactory, reinterpret_cast<void **>(&factory)), S_OK);
    // The factory serves merely as some non-null outer object; any such object asks for
    // aggregation.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown *>(factory), krbdatasvr::IID_IKRBBarInfoDataSvr, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory->CreateInstance(nullptr, krbdatasvr::IID_IKRBCalcRuleDataSvr, &object), E_NOINTERFACE);
    factory->Release();
}

} // namespace krbdatasvr_test
