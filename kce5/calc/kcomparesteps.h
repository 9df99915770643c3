#pragma once
// The index steps of a compared project, written once: the controller's calculation step reads
// them from a comparison data source, the comparison file job from the job data. A source gives
// the records, templates and match result and takes the progress; the options carry what the
// two forms do differently.
#include "kdokce5file_global.h"
#include "global/ktemplatetable.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class KQueryKCEData;
class KSingleTemplateData;
class KMatchResult;
class KKCEFileData;
class KPbElementRecord;
class KBQItemRecord;

namespace kce5 {

class KDOKCE5FILE_EXPORT KCompareSource {
public:
    virtual ~KCompareSource();
    virtual KQueryKCEData *queryData() const = 0;
    // The templates of an index kind by model id; null when the kind is absent.
    virtual KTemplateTable *templates(int kind) const = 0;
    virtual KMatchResult *matchResult() const = 0;
    virtual KKCEFileData *fileData() const = 0;
    virtual QString projectId() const = 0;
    virtual void progress(int percent) = 0;
};

struct KCompareOptions {
    // The log lines of the main-material and labour steps (the job-data form).
    bool log = false;
};

class KDOKCE5FILE_EXPORT KCompareSteps {
public:
    KCompareSteps(KCompareSource &source, const KCompareOptions &options);

    // Each returns 6 without a match result or query data, else 0.
    int calcKind5Indices();
    int calcKind9Indices();
    int calcKind6Indices();
    int calcKind7Indices();
    int calMainMaterial();
    int calRGGR();
    int fillProjectSummary(int valuationFlag, const QString &province);

private:
    using Totals = QHash<QString, double>;
    bool ready() const;
    QString perUnitOfArea() const;
    QStringList nodeList(int kind, const QString &modelId) const;
    void appendResult(KPbElementRecord *element, double value, int type, Totals &totals);
    void calcPercent(const Totals &totals, int type);
    // Takes the bills it sums out of taken, when given.
    double sumBillAmount(KPbElementRecord *element, const QStringList &nodes, QSet<QString> *taken = nullptr) const;
    double sumFeeAmount(KPbElementRecord *element, const QStringList &nodes) const;
    void addOtherQuantityRows(const QList<KPbElementRecord *> &withKeys, const QList<KPbElementRecord *> &withoutKeys,
                              const QList<const KBQItemRecord *> &bills, const QSet<QString> &measured, QStringList &groups,
                              const std::function<void(const QString &)> &joinGroup);
    void addOtherQuantityRow(const KBQItemRecord *item, const QString &code, int number);
    void addOtherCodeResults(const QList<KPbElementRecord *> &elements, Totals &totals, QSet<QString> &remaining);
    void log(const QStringList &lines) const;

    KCompareSource &m_source;
    KCompareOptions m_options;
    KQueryKCEData *m_query = nullptr;
    KMatchResult *m_match = nullptr;
};

// A quantity in unit from converted to unit to: the same text needs no factor, otherwise the
// lower-cased "from-to" entry of g_mapUnitConversion; 0 without one.
KDOKCE5FILE_EXPORT double convertQuantity(double quantity, const QString &from, const QString &to);
// Whether convertQuantity has a factor other than 0 for the two units.
KDOKCE5FILE_EXPORT bool convertsTo(const QString &from, const QString &to);
// The unit before its last "/" (the whole unit without one).
KDOKCE5FILE_EXPORT QString unitBeforeLastSlash(const QString &unit);

} // namespace kce5
