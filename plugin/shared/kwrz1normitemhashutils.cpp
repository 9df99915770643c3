#include "shared/kwrz1normitemhashutils.h"

#include "knumeric.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "shared/kqshash.h"
#include "shared/textutils.h"
#include "shared/vastoxmlconvert.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QBuffer>
#include <algorithm>

namespace {

constexpr size_t kMaxNormItemDepth = 256;

template <class T>
TIntf<T> OwnNH(T *p)
{
    return TIntf<T>::Adopt(p);
}

TIntf<IKTBTable> PrefixedTable(IKTBRecord *normItem, const QString &name)
{
    TIntf<IKTBTable> table = TableOf(normItem);
    TIntf<IKTBDatabase> db = OwnNH(table->database());
    return db ? OwnNH(db->findTable(table->nameSpace() + QLatin1Char(':') + name)) : TIntf<IKTBTable>();
}

double FloatOrZero(IKTBRecord *record, int index)
{
    return index >= 0 && !record->isNullOf(index) ? record->asFloatOf(index) : 0.0;
}

void AppendNumber(QByteArray &key, const void *value, size_t size)
{
    key.append(static_cast<const char *>(value), int(size));
}

// The sorted subtree as bytes: children with equal item and usage are ordered by it.
QByteArray ContentKey(const TNormItemEntity &entity)
{
    QByteArray key;
    for (const auto &d : entity.LMMDetails) {
        key += d->RootCode;
        key += '\0';
        AppendNumber(key, &d->CostType, sizeof d->CostType);
        AppendNumber(key, &d->Usage, sizeof d->Usage);
        AppendNumber(key, &d->BudgetRate, sizeof d->BudgetRate);
    }
    for (const auto &c : entity.Children) {
        key += '(';
        AppendNumber(key, &c->DBItemID, sizeof c->DBItemID);
        AppendNumber(key, &c->Usage, sizeof c->Usage);
        key += ContentKey(*c);
        key += ')';
    }
    return key;
}

void WriteEntity(IXMLNode *node, const TNormItemEntity &entity, bool root)
{
    if (!root) {
        TIntf<IXMLNodeAttributes> attributes = node->Attributes();
        attributes->Add("Usage")->SetAsFloat(entity.Usage);
        attributes->Add("DBItemID")->SetAsInteger(entity.DBItemID);
    }
    for (const auto &d : entity.LMMDetails) {
        XMLNodePtr child = node->AddChild("LMMDetail");
        TIntf<IXMLNodeAttributes> attributes = child->Attributes();
        attributes->Add("RootCode")->SetAsString(d->RootCode);
        attributes->Add("Usage")->SetAsFloat(d->Usage);
        attributes->Add("CostType")->SetAsInteger(d->CostType);
        attributes->Add("BudgetRate")->SetAsFloat(d->BudgetRate);
    }
    for (const auto &c : entity.Children)
        WriteEntity(node->AddChild("NormItem").get(), *c, false);
}

} // namespace

QByteArray TKCE4NormHashUtils::StripAtSuffix(const QByteArray &text)
{
    const int at = TextUtils::DBCSPos("@", text, 1);
    return at > 0 ? text.left(at - 1) : text;
}

void TKCE4NormHashUtils::Build(TNormItemEntity &entity, IKTBRecord *normItem, const TKCE4UsageCallback &usage,
                               const TKCE4CodeCallback &code, const QString &rateFieldName, bool root)
{
    m_usage = usage;
    m_code = code;
    m_rateField = rateFieldName;
    std::vector<int32_t> path;
    BuildItem(entity, normItem, root, path);
}

void TKCE4NormHashUtils::BuildItem(TNormItemEntity &entity, IKTBRecord *normItem, bool root, std::vector<int32_t> &path)
{
    if (std::find(path.begin(), path.end(), normItem->id()) != path.end())
        throw EVastoError(QStringLiteral("norm item %1 of %2 is its own ancestor through PID")
                              .arg(normItem->id())
                              .arg(TableOf(normItem)->fullName()));
    // The tree's depth is the data's: a chain deeper than any real one ends with an error, not
    // with the stack.
    if (path.size() >= kMaxNormItemDepth)
        throw EVastoError(QStringLiteral("norm item %1 of %2 lies more than %3 levels deep")
                              .arg(normItem->id())
                              .arg(TableOf(normItem)->fullName())
                              .arg(kMaxNormItemDepth));
    path.push_back(normItem->id());
    TIntf<IKTBTable> items = TableOf(normItem);
    TIntf<IKTBTable> lmm = PrefixedTable(normItem, QStringLiteral("LMMDetail"));
    if (!root) {
        entity.Usage = normItem->asFloat(QStringLiteral("Usage"));
        entity.DBItemID = normItem->asInteger(QStringLiteral("DBItemID"));
    }
    // Children take the code mapping and the rate field, not the usage hook.
    const TKCE4UsageCallback usage = m_usage;
    m_usage = nullptr;
    for (const TIntf<IKTBRecord> &child : RecordsWhere(items.get(), QStringLiteral("PID"), QVariant(normItem->id()))) {
        auto childEntity = std::make_unique<TNormItemEntity>();
        BuildItem(*childEntity, child.get(), false, path);
        entity.Children.push_back(std::move(childEntity));
    }
    m_usage = usage;
    path.pop_back();

    const TKCE4Records lines =
        lmm ? RecordsWhere(lmm.get(), QStringLiteral("NormItemID"), QVariant(normItem->id())) : TKCE4Records();
    if (lines.empty())
        return;
    const int resField = FieldIndexOf(lmm.get(), QStringLiteral("ResID"));
    TIntf<IKTBTable> locked = PrefixedTable(normItem, QStringLiteral("LockedLMMDetailDict"));
    const int digits = GetUsagePrecision(ModelOf(normItem).get());
    TIntf<IKTBTable> resources;
    int codeField = -1, costField = -1, rateField = -1;
    for (const TIntf<IKTBRecord> &line : lines) {
        TIntf<IKTBRecord> resource = RefRecordOf(line.get(), resField);
        if (!resource)
            continue;
        if (!resources) {
            resources = TableOf(resource.get());
            TKCE4FieldPositions positions(resources.get());
            codeField = positions(QStringLiteral("Code"));
            costField = positions(QStringLiteral("CostTypeID"));
            rateField = positions(m_rateField);
        }
        const QByteArray code = kgbk::encode(resource->asStringOf(codeField));
        const int costType = resource->asIntegerOf(costField);
        if (code.isEmpty() || costType == 4 || costType == 5)
            continue;
        auto detail = std::make_unique<TLMMDetailEntity>();
        detail->RootCode = StripAtSuffix(code);
        if (m_code) {
            QByteArray mapped = detail->RootCode;
            m_code(detail->RootCode, mapped);
            detail->RootCode = mapped;
        }
        detail->CostType = costType;
        detail->BudgetRate = FloatOrZero(resource.get(), rateField);
        TIntf<IKTBRecord> lock =
            locked ? OwnNH(locked->locate(QStringLiteral("LMMDetailID"), QVariant(line->id()))) : TIntf<IKTBRecord>();
        detail->Usage = RoundValue(digits, 1e-12, CalcUsage(line.get(), lock.get()));
        TLMMDetailEntity *added = detail.get();
        entity.LMMDetails.push_back(std::move(detail));
        OnLMMDetailEntity(line.get(), added);
    }
}

double TKCE4NormHashUtils::CalcUsage(IKTBRecord *line, IKTBRecord *locked)
{
    TKCE4FieldPositions positions(TableOf(line).get());
    const int original = positions(QStringLiteral("OriginalUsage"));
    double usage = (1 + FloatOrZero(line, positions(QStringLiteral("WastageRatio"))) / 100) *
                   FloatOrZero(line, positions(QStringLiteral("Factor1")));
    if (original >= 0 && !line->isNullOf(original))
        usage *= line->asFloatOf(original);
    if (locked) {
        TIntf<IKTBRecord> item = RefRecordOf(line, positions(QStringLiteral("NormItemID")));
        const double lockedQuantity = locked->asFloat(QStringLiteral("LockedQuantity"));
        const double quantity = item ? item->asFloat(QStringLiteral("Quantity")) : 0.0;
        const double markup = FloatOrZero(line, positions(QStringLiteral("MarkupFactor")));
        // A markup of 0 has no usage that gives the locked quantity: the computed one stays.
        if (!sameValue(quantity * usage * markup, lockedQuantity, 0.0) && markup != 0)
            usage = quantity == 0 ? lockedQuantity / markup : lockedQuantity / (markup * quantity);
    }
    if (m_usage)
        m_usage(line, usage);
    return usage;
}

void TKWRZ1NormItemHashHandler::SortEntity(TNormItemEntity &entity)
{
    std::stable_sort(entity.LMMDetails.begin(), entity.LMMDetails.end(), [](const auto &a, const auto &b) {
        if (a->RootCode != b->RootCode)
            return a->RootCode < b->RootCode; // bytes, case-sensitive
        if (a->CostType != b->CostType)
            return a->CostType < b->CostType;
        if (a->Usage != b->Usage)
            return a->Usage < b->Usage;
        return a->BudgetRate < b->BudgetRate;
    });
    for (auto &child : entity.Children)
        SortEntity(*child);
    std::vector<std::pair<QByteArray, std::unique_ptr<TNormItemEntity>>> keyed;
    keyed.reserve(entity.Children.size());
    for (auto &child : entity.Children) {
        QByteArray key = ContentKey(*child);
        keyed.emplace_back(std::move(key), std::move(child));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.second->DBItemID != b.second->DBItemID)
            return a.second->DBItemID < b.second->DBItemID;
        if (a.second->Usage != b.second->Usage)
            return a.second->Usage < b.second->Usage;
        return a.first < b.first;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        entity.Children[i] = std::move(keyed[i].second);
}

QByteArray TKWRZ1NormItemHashHandler::HashXML(TNormItemEntity &entity)
{
    SortEntity(entity);
    TIntf<IXMLDocument> document = CreateXMLDocument(false, false);
    XMLNodePtr root = document->AddChild("NormItem");
    WriteEntity(root.get(), entity, true);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    document->SaveToStream(&buffer);
    return buffer.data();
}

QString TKWRZ1NormItemHashHandler::CalcHashCode(TNormItemEntity &entity)
{
    if (entity.LMMDetails.empty() && entity.Children.empty())
        return QString();
    QBuffer buffer;
    buffer.setData(HashXML(entity));
    buffer.open(QIODevice::ReadOnly);
    quint8 digest[20];
    Sha1OfStream(digest, &buffer);
    // "_" and the decimal value of each byte, written in place: twenty small strings per item
    // cost more than the digest.
    QString text(20 * 4, Qt::Uninitialized);
    QChar *p = text.data();
    for (quint8 b : digest) {
        *p++ = QLatin1Char('_');
        if (b >= 100)
            *p++ = QLatin1Char(char('0' + b / 100));
        if (b >= 10)
            *p++ = QLatin1Char(char('0' + b / 10 % 10));
        *p++ = QLatin1Char(char('0' + b % 10));
    }
    text.resize(int(p - text.constData()));
    return text;
}
