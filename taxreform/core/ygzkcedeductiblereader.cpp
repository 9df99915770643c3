#include "ygzkcedeductiblereader.h"
#include "kvncommon/kvnfiguretext.h"
#include "ygzkcereader.h"
#include "ygzproject.h"
#include <QHash>

YGZKCEDeductibleReader::YGZKCEDeductibleReader(QObject *parent) : QObject(parent) {}

YGZKCEDeductibleReader::~YGZKCEDeductibleReader() { m_model = KTBModel(); }

void YGZKCEDeductibleReader::setProject(YGZProject *project)
{
    m_project = project;
    m_model = project ? project->ygzModel() : KTBModel();
}

void YGZKCEDeductibleReader::read()
{
    if (m_model.isNull())
        return;
    readFbfx();
    readCsxm();
}

void YGZKCEDeductibleReader::readFbfx() { readDetails(QStringLiteral("FBFX_LMMDetail"), 0, true); }

void YGZKCEDeductibleReader::readCsxm() { readDetails(QStringLiteral("CSXM_LMMDetail"), 1, false); }

namespace {
// The four fields a material is told apart by; a row with any of them null matches no material,
// as a null never equals a constant.
struct MaterialKey {
    int dbid;
    int dbItemID;
    QString code;
    QString description;
    bool operator==(const MaterialKey &o) const
    {
        return dbid == o.dbid && dbItemID == o.dbItemID && code == o.code && description == o.description;
    }
};

uint qHash(const MaterialKey &k, uint seed = 0)
{
    return ::qHash(k.description, ::qHash(k.code, seed ^ uint(k.dbid) ^ (uint(k.dbItemID) << 7)));
}

// The market amounts of a detail table summed per material and per description, in table order
// (so each sum adds the same values in the same order as a filtered sum would), in one pass
// instead of one scan of the whole table per material.
struct DetailSums {
    QHash<MaterialKey, FigureTotal> byMaterial;
    QHash<QString, double> byDescription;
    QHash<QString, FigureTotal> descriptionTotals; // each description's amount gathered as one total

    // The per-description sums only for the pass that falls back to them.
    DetailSums(const KTBTable &details, bool withDescriptions)
    {
        const QString dbidName = QStringLiteral("DBID"), itemName = QStringLiteral("DBItemID"),
                      codeName = QStringLiteral("Code"), descriptionName = QStringLiteral("Description"),
                      amountName = QStringLiteral("MarketAmount");
        const int n = details.isNull() ? 0 : details.recordCount();
        for (int i = 0; i < n; ++i) {
            const KTBRecord row = details.records(i);
            if (row.isNull(descriptionName))
                continue;
            const QString description = row.asString(descriptionName);
            const double amount = row.isNull(amountName) ? 0.0 : row.asFloat(amountName);
            if (withDescriptions) {
                FigureTotal &total = descriptionTotals[description];
                total += amount;
                byDescription[description] = total.value();
            }
            if (row.isNull(dbidName) || row.isNull(itemName) || row.isNull(codeName))
                continue;
            FigureTotal &sum = byMaterial[MaterialKey{row.asInteger(dbidName), row.asInteger(itemName), row.asString(codeName), description}];
            sum += amount;
        }
    }
};
} // namespace

void YGZKCEDeductibleReader::readDetails(const QString &table, int origin, bool byDescription)
{
    const KTBTable target = m_model.findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    const KTBTable materials = m_model.executeSQL(
        QStringLiteral("select distinct DBID, DBItemID, Code, Description FROM %1 where CostTypeID in [2,4,5]").arg(table),
        false);
    const int count = materials.isNull() || target.isNull() ? 0 : materials.recordCount();
    if (count == 0)
        return;
    const YGZMaterialRates rates(m_model);
    const DetailSums sums(m_model.findTable(QStringLiteral("DB"), table), byDescription);
    for (int i = 0; i < count; ++i) {
        const KTBRecord material = materials.records(i);
        const int dbid = material.asInteger(QStringLiteral("DBID"));
        const int dbItemID = material.asInteger(QStringLiteral("DBItemID"));
        const QString code = material.asString(QStringLiteral("Code"));
        const QString description = material.asString(QStringLiteral("Description"));
        double rate = 0;
        bool deductible = true;
        rates.lookup(dbid, dbItemID, code, &rate, &deductible, description);
        if (deductible)
            continue;
        double amount = sums.byMaterial.value(MaterialKey{dbid, dbItemID, code, description}).value();
        if (amount == 0 && byDescription)
            amount = sums.byDescription.value(description);
        // The rate is read in single precision, and enters by the float's own digits: 3 % is 0.03,
        // not 0.0299999993, whose quotient put 84,500 at 82,038.84 where the figure is 82,038.83.
        const double singleRate = figureOf(float(rate));
        KTBRecord row = target.newRecord();
        row.setAsInteger(QStringLiteral("DBID"), dbid);
        row.setAsInteger(QStringLiteral("DBItemID"), dbItemID);
        row.setAsString(QStringLiteral("Code"), code);
        row.setAsString(QStringLiteral("Description"), description);
        row.setAsFloat(QStringLiteral("Amount_Sales"), amount);
        row.setAsFloat(QStringLiteral("Amount_Added"), amount / figureSum(singleRate, 1));
        row.setAsInteger(QStringLiteral("CLLY"), origin);
        target.append(row);
    }
}
