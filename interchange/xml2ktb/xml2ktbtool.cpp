// The library's two exports. Texts arrive as GBK; nothing thrown inside leaves the library.
#include "kjx4xmltransfer.h"
#include "ktboperator.h"
#include "text/kgbkcodec.h"
#include <cstdint>
#include <cstring>

#define XML2KTB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// A null argument becomes a null QString, because strlen must not be given a null pointer.
QString text(const char *gbk) { return gbk ? kgbk::decode(gbk, int(std::strlen(gbk))) : QString(); }

} // namespace

XML2KTB_EXPORT int32_t gDoXMLFileToKTB(const char *xmlFileName, const char *outputFolder)
{
    try {
        TKJX4XMLTransfer transfer;
        // The result of Execute goes to the caller unchanged; an exception is reported as 1.
        return transfer.Execute(text(xmlFileName), text(outputFolder));
    } catch (...) {
        return 1;
    }
}

XML2KTB_EXPORT int32_t gExportKTBToXML(const char *modelFolder, const char *xmlFileName, const char *bidRuleFile, const char *subRuleFile)
{
    try {
        TKCE4KCE2XMLTransfer transfer(text(modelFolder));
        // Every nonzero result of Export is folded into 1, so a caller can tell only success from
        // failure.
        return transfer.Export(text(xmlFileName), text(bidRuleFile), text(subRuleFile), true) == 0 ? 0 : 1;
    } catch (...) {
        return 1;
    }
}
