// The report engine library. Its one export hands out the process-wide engine object, which
// creates everything else the library offers. The library takes the static core whole, so every
// class of the core links and resolves here.
#include "ikrtengine.h"
#include "kinterfaceobject.h"
#include "krtdatastore.h"
#include "krterrors.h"
#include "krtexport.h"
#include "krtexprparser.h"
#include "krtmetadata.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtparameters.h"
#include "krtpreview.h"
#include "krtregistration.h"
#include <QString>


class KRTEngineSvr : public KInterfaceObject, public IKRTEngine {
public:
    KRTEngineSvr();
    ~KRTEngineSvr() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTDataStore *createDataStore() override { return new CKRTDataStore; }
    IKRTDesigner *createDesigner() override { return nullptr; }
    IKRTMetaData *createMetaData(KRTReportItemType type) override
    {
        return static_cast<IKRTMetaData2 *>(new CKRTMetaData(type));
    }
    IKRTPageBuilder *createPageBuilder() override { return new CKRTPageBuilder; }
    IKRTPageContainer *createPageContainer() override { return new CKRTPageContainer; }
    IKRTPageExporter *createPageExporter() override { return new CKRTPageExporter; }
    IKRTParameters *createParameters() override { return new CKRTParameters; }
    // The parent is the host's window; the preview widget is made under it.
    IKRTPreview *createPreview(quintptr parent) override
    {
        return static_cast<IKRTPreview *>(new CKRTPreviewImpl(reinterpret_cast<QWidget *>(parent)));
    }
    IKRTExprParser *createExprParser() override { return static_cast<IKRTExprParser2 *>(new CKRTExprParser); }
    IKRTExprEditor *createExprEditor() override { return nullptr; }
    // The process's engine, alive for the process; no reference is added.
    IKXPEngine *getKXPEngine() override { return reportExprEngine().intf(); }
    IKRTVectorDrawHandlerFactory *vectorDrawHandlerFactory() override { return nullptr; }
    void setVectorDrawHandlerFactory(IKRTVectorDrawHandlerFactory *) override {}

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IKRTEngine) {
            *out = static_cast<IKRTEngine *>(this);
            AddRef();
            return S_OK;
        }
        return KInterfaceObject::_QueryInterface(iid, out);
    }
};

namespace {
// Cleared when the engine goes, so a later call makes a new one instead of handing out a
// destroyed object.
KRTEngineSvr *g_engine = nullptr;
} // namespace

KRTEngineSvr::KRTEngineSvr() = default;
KRTEngineSvr::~KRTEngineSvr()
{
    if (g_engine == this)
        g_engine = nullptr;
}

// The one export. C linkage under its plain name: the ELF symbol table has no decorated
// standard-call form.
extern "C" __attribute__((visibility("default"))) int32_t _GetKRTEngine(IKRTEngine **out)
{
    if (!g_engine)
        g_engine = new KRTEngineSvr;
    g_engine->AddRef();
    if (out)
        *out = g_engine;
    return 0;
}
