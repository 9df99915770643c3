#include "civil/kvqdataloader.h"

#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"
#include "vasto/vastostrutils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool replyObject(const QByteArray &reply, QJsonObject &object)
{
    const QJsonDocument doc = QJsonDocument::fromJson(kgbk::decode(reply).toUtf8());
    if (!doc.isObject())
        return false;
    object = doc.object();
    return true;
}

QString memberText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15); // no figure rounded: a reply value's 15 digits, as typed
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

QByteArray memberBytes(const QJsonValue &value) { return kgbk::encode(memberText(value)); }

} // namespace

bool KVQListHolds(const TKVQTextList &list, const QByteArray &text)
{
    for (const QByteArray &item : list) {
        if (vastohash::SameText(item, text))
            return true;
    }
    return false;
}

void TKVQDataLoader::CopyRows(const QByteArray &reply, const char *member, IKTBModel *model, const char *table)
{
    QJsonObject object;
    if (!replyObject(reply, object) || !object.contains(QLatin1String(member)))
        return;
    TIntf<IKTBTable> target =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("Business"), QString::fromLatin1(table)));
    if (!target)
        throw EVastoError(QStringLiteral("工作模型缺少表 %1").arg(QString::fromLatin1(table)));
    for (const QJsonValue &item : object.value(QLatin1String(member)).toArray()) {
        const QJsonObject row = item.toObject();
        TIntf<IKTBRecord> record = TIntf<IKTBRecord>::Adopt(target->newRecord());
        for (int i = 0; i < record->fieldCount(); ++i) {
            TIntf<IKTBField> field = TIntf<IKTBField>::Adopt(record->fields(i));
            if (!field || field->fieldKind() == fkPrimaryKey)
                continue;
            // Members are named by the column in lower case, exactly.
            field->setAsString(memberText(row.value(field->fieldName().toLower())));
        }
        target->append(record.get());
    }
}

void TKVQDataLoader::CollectPairs(const QByteArray &reply, const char *member, const TKVQTextList &elementTypes,
                                  TKVQTextList &pairs)
{
    QJsonObject object;
    if (!replyObject(reply, object) || !object.contains(QLatin1String(member)))
        return;
    for (const QJsonValue &item : object.value(QLatin1String(member)).toArray()) {
        const QJsonObject pair = item.toObject();
        const QByteArray key = memberBytes(pair.value(QStringLiteral("key")));
        if (!KVQListHolds(elementTypes, key))
            continue;
        for (const QByteArray &name : SplitDelimited(memberBytes(pair.value(QStringLiteral("value"))), ',')) {
            const QByteArray entry = key + name;
            if (!KVQListHolds(pairs, entry))
                pairs.append(entry);
        }
    }
}

namespace {
// The reply of a rules request, or empty when the service gave none it can be read as.
QByteArray rulesReply(const char *path, int *status)
{
    int answered = 0;
    const QByteArray reply = TKMXDataStorage::Instance()->ServerGet(path, QByteArray(), {}, &answered);
    if (status)
        *status = answered;
    QJsonObject object;
    return replyObject(reply, object) ? reply : QByteArray();
}
} // namespace

bool TKVQDataLoader::LoadQtyModel(IKTBModel *model, int *status)
{
    const QByteArray reply = rulesReply("api/read-table!readQtyModel.do", status);
    if (reply.isEmpty())
        return false;
    CopyRows(reply, "group", model, "tb_elementtypedict");
    CopyRows(reply, "scope", model, "tb_etlcondition");
    return true;
}

bool TKVQDataLoader::LoadQtyElements(IKTBModel *model, int *status)
{
    const QByteArray reply = rulesReply("api/read-table!readQtyElement.do", status);
    if (reply.isEmpty())
        return false;
    CopyRows(reply, "qtymodel", model, "tb_qtymodel");
    CopyRows(reply, "qtyelement", model, "tb_qtyelement");
    CopyRows(reply, "floorqtycode", model, "tb_floorqtycode");
    return true;
}

bool TKVQDataLoader::LoadScopeConditions(const TKVQTextList &elementTypes, TKVQTextList &scopes,
                                         TKVQTextList &conditions, int *status)
{
    const QByteArray reply = rulesReply("qty/qty-model!loadScopeCondition.do?", status);
    if (reply.isEmpty())
        return false;
    CollectPairs(reply, "Scope", elementTypes, scopes);
    CollectPairs(reply, "Condition", elementTypes, conditions);
    return true;
}
