/*
 * Merges equal bars by sorting a copy of them and walking it once, comparing each bar with the
 * last one kept. Field names are turned into indexes of a comparison table when the sort is set,
 * so sorting does no name lookup. As only neighbours are compared, the sort order decides which
 * equal bars meet.
 */
#include "krbmergesamebarrecord.h"
#include "kqtyerrors.h"
#include "text/kgbkcodec.h"
#include <QStringList>
#include <algorithm>
#include <cmath>

const char *const TKRBMergeSameBarRecord::kSortFields = "OwnerID;DiameterID;BarLevel;BarType;SingleLength;BarPicID;Params";

namespace {

// The bar fields a sort can name, compared as numbers or (case-sensitively) as texts.
struct TBarField {
    const char *name;
    // Negative, zero or positive, as the first bar sorts before, with or after the second.
    int (*compare)(const TKRBBarQtyRecord &, const TKRBBarQtyRecord &);
};

// Needs only "<", so one template serves numbers and texts: order(2, 5) is -1, order(5, 2) is 1.
template <class T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The name text is made from the member itself, so the two cannot drift apart. The lambda captures
// nothing and therefore converts to a plain function pointer.
#define KRB_FIELD(member)                                                                                              \
    TBarField { #member, [](const TKRBBarQtyRecord &a, const TKRBBarQtyRecord &b) { return order(a.member, b.member); } }
// A new bar field can be named in a sort only once it has an entry here.
const TBarField kBarFields[] = {
    KRB_FIELD(IsNModel),    KRB_FIELD(OwnerID),     KRB_FIELD(BarNum),      KRB_FIELD(DiameterID),  KRB_FIELD(DiameterName),
    KRB_FIELD(Diameter),    KRB_FIELD(BarLevel),    KRB_FIELD(Count),       KRB_FIELD(Joint),       KRB_FIELD(Wastage),
    KRB_FIELD(SingleWeight), KRB_FIELD(JointType),  KRB_FIELD(BarLB),       KRB_FIELD(BarType),     KRB_FIELD(EntType),
    KRB_FIELD(BarNumIndex), KRB_FIELD(PrecastType), KRB_FIELD(BarPicID),    KRB_FIELD(Params),      KRB_FIELD(SingleLength),
    KRB_FIELD(Expr),        KRB_FIELD(FloorID),     KRB_FIELD(ReportFloorID),
};
#undef KRB_FIELD

bool sameNumber(double a, double b)
{
    // Relative to the smaller figure, but at least 1e-12: for 1200 it is 1.2e-9, for 0 it is
    // 1e-12.
    const double tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= tolerance; // no figure summed: a tolerance comparison
}

} // namespace

void TKRBMergeSameBarRecord::SetSortFields(const QString &fields)
{
    m_sortFields.clear();
    // Empty parts are skipped, so a closing ";" does no harm. An empty list leaves no sort field,
    // and the bars then keep their given order.
    for (const QString &name : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        int found = -1;
        for (size_t i = 0; i < sizeof kBarFields / sizeof kBarFields[0]; ++i)
            if (name.trimmed().compare(QLatin1String(kBarFields[i].name), Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0)
            kqty::raise("字段 " + name.toStdString() + " 不存在");
        // The position in the list is the rank of the field: later ones decide only between bars
        // equal in all earlier ones.
        m_sortFields.push_back(found);
    }
}

bool TKRBMergeSameBarRecord::SameBar(const TKRBBarQtyRecord &a, const TKRBBarQtyRecord &b)
{
    // Params come last, so they are decoded only when everything else agrees. They are decoded
    // first because the second byte of a GBK character can look like an ASCII letter, which
    // ignoring case on raw bytes would confuse.
    return a.OwnerID == b.OwnerID && a.DiameterID == b.DiameterID && a.BarLevel == b.BarLevel &&
           a.BarPicID == b.BarPicID && a.JointType == b.JointType && a.BarType == b.BarType && a.Joint == b.Joint &&
           sameNumber(a.SingleLength, b.SingleLength) &&
           kgbk::decode(QByteArray::fromStdString(a.Params))
                   .compare(kgbk::decode(QByteArray::fromStdString(b.Params)), Qt::CaseInsensitive) == 0;
}

std::vector<TKRBBarQtyRecord> TKRBMergeSameBarRecord::Merge(const std::vector<TKRBBarQtyRecord> &bars) const
{
    // The code below takes the first bar, which an empty list does not have.
    if (bars.empty())
        return bars;
    std::vector<TKRBBarQtyRecord> sorted = bars;
    // Stable, because the earlier of two equal bars is the one whose remaining fields survive the
    // merge.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const TKRBBarQtyRecord &a, const TKRBBarQtyRecord &b) {
        for (int field : m_sortFields) {
            const int c = kBarFields[field].compare(a, b);
            if (c != 0)
                return c < 0;
        }
        // Equal in every sort field: neither goes first, as the sort requires of its comparison.
        return false;
    });
    static const std::string kMergedBarNum = kgbk::encode(QString::fromUtf8("钢筋")).toStdString();
    std::vector<TKRBBarQtyRecord> merged;
    merged.push_back(std::move(sorted.front()));
    for (size_t i = 1; i < sorted.size(); ++i) {
        // Taken anew in each round, since push_back may move the elements.
        TKRBBarQtyRecord &last = merged.back();
        if (SameBar(last, sorted[i])) {
            last.Count = int32_t(uint32_t(last.Count) + uint32_t(sorted[i].Count)); // wraps instead of overflowing
            // Counts 2 and 3 with indexes 7 and 9 become count 5 with index 9. SameBar looks at
            // none of the changed fields, so a third equal bar still joins.
            last.BarNumIndex = sorted[i].BarNumIndex;
            last.BarNum = kMergedBarNum;
        } else {
            merged.push_back(std::move(sorted[i]));
        }
    }
    return merged;
}
