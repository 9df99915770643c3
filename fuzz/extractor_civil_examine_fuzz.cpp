// Reads the fuzzer's bytes as the civil-works service's reply to the check request. Only a JSON
// object that says success, and no error page, accepts the data.
#include "civil/kvqdatauploader.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    if (TKVQDataUploder::ExamineAccepted(reply) && (reply.isEmpty() || reply.contains("<html>")))
        abort();
    return 0;
}
