#include "functions/kce42dkeyvaluearrayfunctions.h"

#include "kconvert.h"
#include "kfiguretext.h"
#include "knumeric.h"
#include "model/kce4mergedsum.h"
#include "model/kce4modelutils.h"
#include "shared/ktbutils.h"
#include "vasto/vastoerror.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

bool Is2dTextArg(uint8_t t) { return t == edtString || t == edtStringProvider; }
bool Is2dTextList(uint8_t t) { return t == edtStringList || t == edtStringProviderList; }
bool Is2dFloatArg(uint8_t t) { return t == edtFloat || t == edtFloatProvider; }
bool Is2dFloatList(uint8_t t) { return t == edtFloatList || t == edtFloatProviderList; }
bool Is2dIntArg(uint8_t t) { return t == edtInteger || t == edtIntegerProvider; }

TIntf<IKXPListData> ListOf2d(IKXPNode *node)
{
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(node->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    return TIntf<IKXPListData>::Adopt(static_cast<IKXPListData *>(list));
}

QString Key2dOf(const QString &code, const QString &type)
{
    return code + QLatin1Char(',') + type;
}

// The code,type keys of two string lists, pairwise up to the shorter one.
QStringList ListKeys(IKXPNode *codes, IKXPNode *types)
{
    TIntf<IKXPListData> c = ListOf2d(codes);
    TIntf<IKXPListData> t = ListOf2d(types);
    QStringList keys;
    for (int i = 0, n = (c && t) ? qMin(c->count(), t->count()) : 0; i < n; ++i)
        keys << Key2dOf(c->stringValues(i), t->stringValues(i));
    return keys;
}

} // namespace

QVector<QPair<QString, double>> TKCE4StrKeyDoubleValueHash::Entries(const QString &text)
{
    QVector<QPair<QString, double>> entries;
    for (const QString &piece : KTBUtils::SplitText(text, QLatin1Char('|'))) {
        const QStringList parts = KTBUtils::SplitText(piece, QLatin1Char(';'));
        if (parts.size() == 2)
            entries.append({parts[0], strToFloatDef(parts[1], 0.0)});
    }
    return entries;
}

TKCE4StrKeyDoubleValueHash::TKCE4StrKeyDoubleValueHash(const QString &text)
{
    for (const auto &entry : Entries(text))
        AddKey(entry.first) = entry.second;
}

double &TKCE4StrKeyDoubleValueHash::AddKey(const QString &key)
{
    const QString folded = Folded(key);
    if (m_values.contains(folded))
        throw EVastoError(QStringLiteral("键[%1]对应的节点已存在").arg(key));
    QPair<QString, double> &entry = m_values[folded];
    entry = {key, 0.0};
    return entry.second;
}

double *TKCE4StrKeyDoubleValueHash::Find(const QString &key)
{
    auto it = m_values.find(Folded(key));
    return it == m_values.end() ? nullptr : &it.value().second;
}

// Each value added is read as the figure it holds (kce4mergedsum.h) and the figures add as their
// decimals combine (MergedSum), a value that holds none as the double it is; a text merged into
// itself doubles each figure. A value is kept as read until it is added, so a text written whole
// reads back as it.
void TKCE4StrKeyDoubleValueHash::MergeText(const QString &text)
{
    for (const auto &entry : Entries(text)) {
        if (double *value = Find(entry.first))
            *value = MergedSum(*value, entry.second);
        else
            AddKey(entry.first) = entry.second;
    }
}

void TKCE4StrKeyDoubleValueHash::Scale(int digits, double factor)
{
    for (auto &entry : m_values)
        entry.second = RoundValue(digits, 1e-12, entry.second * factor);
}

QStringList TKCE4StrKeyDoubleValueHash::SortedKeys() const
{
    QStringList keys;
    for (const auto &entry : m_values)
        keys << entry.first;
    std::sort(keys.begin(), keys.end(),
              [](const QString &a, const QString &b) { return QString::localeAwareCompare(a, b) < 0; });
    return keys;
}

QString TKCE4StrKeyDoubleValueHash::ToText() const
{
    QString text;
    for (const QString &key : SortedKeys())
        // A figure as its digits (at most 15), any other value in the digits that read back as
        // it: a sum past 15 digits reads back as the value merged.
        text += key + QLatin1Char(';') + floatToExactStr(Value(key)) + QLatin1Char('|');
    return text;
}

QString TKCE4KCE42dKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "二维数组");
}

uint8_t TKCE4KCE42dKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count == 3 && Is2dTextList(ParamType(params, 0)) && Is2dTextList(ParamType(params, 1)) &&
        Is2dFloatList(ParamType(params, 2)))
        return 1;
    if (count < 3)
        return 0;
    for (int32_t i = 0; i + 2 < count; i += 3)
        if (!Is2dTextArg(ParamType(params, i)) || !Is2dTextArg(ParamType(params, i + 1)) ||
            !Is2dFloatArg(ParamType(params, i + 2)))
            return 0;
    return 1;
}

void TKCE4KCE42dKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TKCE4StrKeyDoubleValueHash hash;
    if (count == 3 && Is2dTextList(ParamType(params, 0))) {
        TIntf<IKXPListData> codes = ListOf2d(ParamNode(params, 0).get());
        TIntf<IKXPListData> types = ListOf2d(ParamNode(params, 1).get());
        TIntf<IKXPListData> values = ListOf2d(ParamNode(params, 2).get());
        const int n = (codes && types && values) ? qMin(qMin(codes->count(), types->count()), values->count()) : 0;
        for (int i = 0; i < n; ++i)
            hash.AddKey(Key2dOf(codes->stringValues(i), types->stringValues(i))) = HeldFigure(values->floatValues(i));
    } else {
        for (int32_t i = 0; i + 2 < count; i += 3) {
            TIntf<IKXPNode> code = ParamNode(params, i);
            TIntf<IKXPNode> type = ParamNode(params, i + 1);
            TIntf<IKXPNode> value = ParamNode(params, i + 2);
            if (code->isNull() || type->isNull() || value->isNull())
                continue;
            hash.AddKey(Key2dOf(code->asString(), type->asString())) = HeldFigure(value->asFloat());
        }
    }
    result->setAsString(hash.ToText());
}

QString TKCE4Multi2dKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "二维数组乘系数");
}

uint8_t TKCE4Multi2dKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count != 3)
        return 0;
    const uint8_t digits = ParamType(params, 2);
    return Is2dTextArg(ParamType(params, 0)) && Is2dFloatArg(ParamType(params, 1)) &&
                   (Is2dIntArg(digits) || Is2dFloatArg(digits))
               ? 1
               : 0;
}

void TKCE4Multi2dKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TKCE4StrKeyDoubleValueHash hash(ParamNode(params, 0)->asString());
    if (hash.Count() == 0) {
        result->setAsString(QString());
        return;
    }
    // Halves to even, as the platform rounds a real to an integer.
    const int digits = DigitsArgument(ParamNode(params, 2)->asFloat());
    hash.Scale(digits, ParamNode(params, 1)->asFloat());
    result->setAsString(hash.ToText());
}

QString TKCE4Sum2dKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "二维数组汇总");
}

uint8_t TKCE4Sum2dKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count == 1)
        return ParamType(params, 0) == edtStringProviderList || ParamType(params, 0) == edtStringList ? 1 : 0;
    return count >= 2 && Is2dTextArg(ParamType(params, 0)) ? 1 : 0;
}

void TKCE4Sum2dKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TKCE4StrKeyDoubleValueHash hash;
    if (count == 1) {
        TIntf<IKXPListData> list = ListOf2d(ParamNode(params, 0).get());
        const int n = list ? list->count() : 0;
        if (n > 0)
            hash = TKCE4StrKeyDoubleValueHash(list->stringValues(0));
        for (int i = 1; i < n; ++i)
            hash.MergeText(list->stringValues(i));
    } else {
        hash = TKCE4StrKeyDoubleValueHash(ParamNode(params, 0)->asString());
        for (int32_t i = 1; i < count; ++i)
            hash.MergeText(ParamNode(params, i)->asString());
    }
    result->setAsString(hash.ToText());
}

QString TKCE4Exclude2dKeyValueArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "删除二维数组中特定项");
}

uint8_t TKCE4Exclude2dKeyValueArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count == 3)
        return Is2dTextList(ParamType(params, 0)) && Is2dTextList(ParamType(params, 1)) &&
                       Is2dTextArg(ParamType(params, 2))
                   ? 1
                   : 0;
    if (count == 2)
        return Is2dTextArg(ParamType(params, 0)) && Is2dTextArg(ParamType(params, 1)) ? 1 : 0;
    return 0;
}

void TKCE4Exclude2dKeyValueArrayFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    TKCE4StrKeyDoubleValueHash source;
    TKCE4StrKeyDoubleValueHash excluded;
    if (count == 3) {
        source = TKCE4StrKeyDoubleValueHash(ParamNode(params, 2)->asString());
        for (const QString &key : ListKeys(ParamNode(params, 0).get(), ParamNode(params, 1).get()))
            excluded.AddKey(key);
    } else if (count == 2) {
        source = TKCE4StrKeyDoubleValueHash(ParamNode(params, 0)->asString());
        excluded = TKCE4StrKeyDoubleValueHash(ParamNode(params, 1)->asString());
    } else {
        return;
    }
    for (const QString &key : excluded.SortedKeys())
        source.Remove(key);
    result->setAsString(source.ToText());
}

QString TKCE4ValueBy2dKeyFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "二维数组按Key取值(Code, Type, DynKeyValue)");
}

uint8_t TKCE4ValueBy2dKeyFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 3 && Is2dTextArg(ParamType(params, 0)) && Is2dTextArg(ParamType(params, 1)) &&
                   Is2dTextArg(ParamType(params, 2))
               ? 1
               : 0;
}

void TKCE4ValueBy2dKeyFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    TKCE4CustomFunc::Execute(count, params, result);
    result->setAsFloat(0.0);
    QString array = ParamNode(params, 2)->asString();
    if (array.trimmed().isEmpty())
        return;
    if (!array.startsWith(QLatin1Char('|')))
        array.prepend(QLatin1Char('|'));
    const QString pattern = QLatin1Char('|') + Key2dOf(ParamNode(params, 0)->asString(), ParamNode(params, 1)->asString()) +
                            QLatin1Char(';');
    const int at = array.indexOf(pattern);
    if (at < 0)
        return;
    const int from = at + pattern.size();
    const int end = array.indexOf(QLatin1Char('|'), from);
    const QString value = array.mid(from, end < 0 ? -1 : end - from).trimmed();
    result->setAsFloat(strToFloatDef(value, 0.0));
}
