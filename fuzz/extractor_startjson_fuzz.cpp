// Reads the fuzzer's bytes as the StartExtractor text: the parser, the thread's reading of its
// members against a registered task state, and the extractor's reading of the project facts.
#include "tasks/kmxexports.h"
#include "tasks/kmxtasks.h"
#include "tasks/kmxwork.h"
#include "vasto/vastoerror.h"

#include <QJsonObject>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool initialised = [] {
        kmxtasks::Initialize();
        return true;
    }();
    (void)initialised;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    QJsonObject params;
    if (!kmxexports::ParseStartJson(text, params))
        return 0;
    const QByteArray id = JsonText(params.value(QStringLiteral("projid")));
    kmxtasks::Add(std::make_shared<TTaskInfo>(id, "KRB"));
    {
        // Constructed, never started: what the thread reads before it runs.
        TKMXStartExtractor thread(params);
        (void)thread.CategoryCode();
    }
    kmxtasks::Remove(id);
    TKMXProjectFacts facts;
    try {
        facts.Read(params);
    } catch (const EVastoError &) {
        // A floor id given twice.
    }
    for (int id : {0, 1, -1, 2147483647})
        (void)facts.AreaOfFloor(id);
    return 0;
}
