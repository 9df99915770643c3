#pragma once
// A pricing job's records as the pricing-file workflow leaves them before the template and
// examination steps, registered in g_pMapThreadData while the object lives.
#include <QString>

class KThreadData;
class KBidnodeRecord;

namespace kst {

struct UnitProject {
    int normDbId;
    int bqEstiStyle;
    int estiType;
};

class Job {
public:
    // Two unit projects (norm databases 10 and 11, bill style 3, estimate types 1 and 2) and the
    // resources of databases "5" (twice) and "6"; the file's estimate type is projectType. The
    // job carries the account of g_pUserInfo as it is made.
    explicit Job(int projectType = 0);
    ~Job();
    KThreadData *data() const { return m_pData; }
    QString uuid() const;
    // The unit project of the norm database id.
    KBidnodeRecord *node(int normDbId) const;
    void addNorm(const QString &dbId, int ownerKind);
    void clearResources();

private:
    KThreadData *m_pData;
};

} // namespace kst
