// The index template reply reader on arbitrary bodies, for a job and for a comparison step, with
// two unit projects to receive template ids.
#include "compare/kcomparedatasource.h"
#include "service/ktemplatefetch.h"

#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <cstddef>
#include <cstdint>

namespace {

// Adds two nodes that differ in every field but bqEstiStyle: "0" has normDbId 10 and estiType 1,
// "1" has 11 and 2. The map is keyed by the node's own uuid, and the query is given raw pointers
// that are not deleted here.
void addNodes(KQueryKCEData *query)
{
    for (int i = 0; i < 2; ++i) {
        auto *node = new KBidnodeRecord;
        node->uuid = QString::number(i);
        node->normDbId = 10 + i;
        node->bqEstiStyle = 3;
        node->estiType = 1 + i;
        query->bidNodeRecords.insert(node->uuid, node);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Ranges over 0 to 2, so a first byte of 5 gives 2. Both halves below use the same type and
    // the same reply.
    const int projectType = data[0] % 3;
    const kwebreq::Reply reply =
        kwebreq::Reply::ok(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    {
        // The job is declared before the fetch that points to it, so it outlives it.
        KThreadData job;
        auto *file = new KKCEFileData;
        file->estiType = projectType;
        job.fileDatas.insert(QStringLiteral("a"), file);
        addNodes(job.queryData);
        KGetProjTempletPar fetch(QStringLiteral("job"), &job);
        // The reply is read only when prepare() accepts the job; otherwise the body goes unused in
        // this half.
        if (fetch.prepare())
            fetch.evaluate(reply);
    }
    {
        KCompareDataSource source;
        source.getFileData()->estiType = projectType;
        addNodes(source.getQueryData());
        KGetKCETemplete step(&source);
        if (step.prepare())
            step.evaluate(reply);
    }
    return 0;
}
