#pragma once
// The rebar product's data service as the adapter uses it: the library loaded without
// registration from the running program's folder, its bar-information service opened on the
// database in the data folder, and the diameter dictionary built from it. Each is created once,
// on first use, and kept until the adapter library unloads.
#include "comloader.h"
#include "krbdiamdict.h"
#include "krbdatasvr/ikrbdatasvr.h"
#include <atomic>
#include <memory>
#include <mutex>

// Creates the library's five services by class and interface ID; only the last is used.
class TKRBNoRegDataSvrFactory {
public:
    explicit TKRBNoRegDataSvrFactory(const QString &libraryPath) : m_loader(libraryPath) {}
    void AddRef() { ++m_count; }
    void Release()
    {
        if (--m_count == 0)
            delete this;
    }

    IUnknown *CreateCalcRuleDataSvr();
    IUnknown *CreateDataSvr2();
    IUnknown *CreateDataSvr3();
    IUnknown *CreateDataSvr4();
    IKRBBarInfoDataSvr *CreateBarInfoDataSvr();

private:
    ~TKRBNoRegDataSvrFactory() = default;
    void *Create(REFCLSID clsid, REFIID iid);
    TComObjectLoader m_loader;
    std::atomic<int32_t> m_count{1};
};

class TKRBSysDataSvr {
public:
    static TKRBSysDataSvr &Instance();
    ~TKRBSysDataSvr();

    IKRBBarInfoDataSvr *BarInfoDataService();
    IKRBDiamDicts *DiamDicts();

    // The folder of the running program; the library "KRBDataSvr.dll" is looked for there.
    static QString ProgramFolder();
    // The application's data folder with its closing "/": the setting "KRBAdapter/DataFolder" of
    // the ini file "KTBSuite/KRBAdapter.ini" in the user's configuration folder, by default the
    // folder "KRBData" beside the running program.
    static QString DataFolder();

private:
    TKRBSysDataSvr() = default;
    TKRBNoRegDataSvrFactory *Factory();

    std::once_flag m_factoryOnce, m_serviceOnce, m_dictsOnce;
    TKRBNoRegDataSvrFactory *m_factory = nullptr;
    IKRBBarInfoDataSvr *m_service = nullptr;
    std::unique_ptr<TKRBDiamDicts> m_dicts;
};
