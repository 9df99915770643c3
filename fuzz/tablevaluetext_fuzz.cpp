// Reads the fuzzer's bytes as the text of a table value (Base64 of the zlib image of a
// temporary-table document) and, when it loads, shows it as text again. Bad text may raise
// KVNException but must never crash, hang or grow without bound.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodeldata.h"
#include "kzlibdevice.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        setZlibExpansionCap(16 << 20);
        return e;
    }();
    (void)engine;
    CKXPTableData *value = new CKXPTableData;
    value->AddRef();
    try {
        value->setAsString(QString::fromLatin1(reinterpret_cast<const char *>(data), int(size)));
        value->asString();
    } catch (const KVNException &) {
    }
    value->Release();
    return 0;
}
