/*
 * Creates the data service and the diameter dictionary on first use. Asking for the dictionary
 * asks for the service, which asks for the factory, and each step is guarded by its own once-flag.
 * Later calls return the stored pointers. The destructor takes the chain down in the opposite
 * order.
 */
#include "krbsysdatasvr.h"
#include "kqtyerrors.h"
#include "krbclientdataset.h"
#include "lib/klibraryname.h"
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

// The caller owns the reference it gets. The untyped result must be cast to the interface that iid
// names, since the cast itself checks nothing.
void *TKRBNoRegDataSvrFactory::Create(REFCLSID clsid, REFIID iid)
{
    void *object = nullptr;
    krb::oleCheck(m_loader.CreateObject(clsid, iid, &object));
    // Success without an object is refused too, so callers need no null check.
    KQTY_ASSERT(object != nullptr);
    return object;
}

// Every COM interface begins with the methods of IUnknown, so the pointer to the specific
// interface can serve as one.
IUnknown *TKRBNoRegDataSvrFactory::CreateCalcRuleDataSvr()
{
    return static_cast<IUnknown *>(Create(krbdatasvr::CLSID_CalcRuleDataSvr, krbdatasvr::IID_IKRBCalcRuleDataSvr));
}
IUnknown *TKRBNoRegDataSvrFactory::CreateDataSvr2()
{
    return static_cast<IUnknown *>(Create(krbdatasvr::CLSID_DataSvr2, krbdatasvr::IID_DataSvr2));
}
IUnknown *TKRBNoRegDataSvrFactory::CreateDataSvr3()
{
    return static_cast<IUnknown *>(Create(krbdatasvr::CLSID_DataSvr3, krbdatasvr::IID_DataSvr3));
}
IUnknown *TKRBNoRegDataSvrFactory::CreateDataSvr4()
{
    return static_cast<IUnknown *>(Create(krbdatasvr::CLSID_DataSvr4, krbdatasvr::IID_DataSvr4));
}
IKRBBarInfoDataSvr *TKRBNoRegDataSvrFactory::CreateBarInfoDataSvr()
{
    return static_cast<IKRBBarInfoDataSvr *>(Create(krbdatasvr::CLSID_BarInfoDataSvr, krbdatasvr::IID_IKRBBarInfoDataSvr));
}

TKRBSysDataSvr &TKRBSysDataSvr::Instance()
{
    // Built by the first call; the language makes concurrent first calls wait for it.
    static TKRBSysDataSvr instance;
    return instance;
}

// Released when the adapter library unloads: the service first, then the factory, which unloads
// the outside library.
TKRBSysDataSvr::~TKRBSysDataSvr()
{
    // Dropped explicitly, because members are destroyed only after this body, when the outside
    // library is already gone.
    m_dicts.reset();
    // Null when the service was never asked for or its database did not open.
    if (m_service)
        m_service->Release();
    if (m_factory)
        m_factory->Release();
}

QString TKRBSysDataSvr::ProgramFolder()
{
    // Resolves the link to the running executable; the unresolved path would give the folder
    // "/proc/self".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString TKRBSysDataSvr::DataFolder()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KTBSuite"), QStringLiteral("KRBAdapter"));
    // A missing setting and an empty one both read as an empty text and lead to the default.
    QString folder = settings.value(QStringLiteral("KRBAdapter/DataFolder")).toString();
    if (folder.isEmpty())
        folder = ProgramFolder() + QStringLiteral("/KRBData");
    // Callers append a file name directly: "/srv/data" becomes "/srv/data/", then
    // "/srv/data/BarInfo.mdb".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

TKRBNoRegDataSvrFactory *TKRBSysDataSvr::Factory()
{
    // An exception leaves the flag unset, so the next call tries again. The same holds for the two
    // below.
    std::call_once(m_factoryOnce, [this] {
        m_factory = new TKRBNoRegDataSvrFactory(ProgramFolder() + QLatin1Char('/') +
                                                klib::platformLibraryName(QStringLiteral("KRBDataSvr.dll")));
    });
    return m_factory;
}

IKRBBarInfoDataSvr *TKRBSysDataSvr::BarInfoDataService()
{
    std::call_once(m_serviceOnce, [this] {
        IKRBBarInfoDataSvr *service = Factory()->CreateBarInfoDataSvr();
        const std::u16string path = (DataFolder() + QStringLiteral("BarInfo.mdb")).toStdU16String();
        const HRESULT opened = service->OpenDatabase(path.c_str());
        if (FAILED(opened)) {
            // Not stored yet, so nobody else would release it.
            service->Release();
            krb::raiseOleError(opened);
        }
        // Set only after the database is open, so no caller receives an unopened service.
        m_service = service;
    });
    return m_service;
}

IKRBDiamDicts *TKRBSysDataSvr::DiamDicts()
{
    std::call_once(m_dictsOnce, [this] {
        IKRBBarInfoDataSvr *service = BarInfoDataService();
        QVariant diameterPacket, gradePacket;
        krb::oleCheck(service->GetDiameterData(&diameterPacket));
        krb::oleCheck(service->GetDiamGradeData(&gradePacket));
        // Needed only while the dictionary is built; it keeps items of its own and no pointer to
        // the data sets.
        TKRBClientDataSet diameters, grades;
        diameters.LoadFromPacket(diameterPacket);
        grades.LoadFromPacket(gradePacket);
        m_dicts.reset(new TKRBDiamDicts(&diameters, &grades));
    });
    return m_dicts.get();
}
