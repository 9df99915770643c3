// Text and data helpers: files, JSON escaping, compression, links, category captions, error
// texts, the floor data of a project check and fresh ids.
#include "kglobalfuncs.h"
#include "kglobalrecords.h"
#include "kglobalvars.h"

#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QRandomGenerator>
#include <QUuid>

#include <zlib.h>

namespace {

QString numberText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15); // no figure rounded: a value's 15 digits, as typed
    return QString();
}

int integer(const QJsonValue &value, int fallback)
{
    if (value.isDouble())
        return value.toInt(fallback);
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

} // namespace

QStringList readTxtFile(const QString &path)
{
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

QString readAllTxtFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString changeHttpCode(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            // "&", "+", "%" and "=" would split or decode the form field that carries the JSON.
            if (u < 0x20 || u == '&' || u == '+' || u == '%' || u == '=')
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QByteArray zipData(const QByteArray &data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        return QByteArray();
    out.resize(int(size));
    return out;
}

QString getPopNewLink(const QString &path)
{
    QString base = g_strZbUrl;
    if (base.endsWith(QLatin1Char('/')) && path.startsWith(QLatin1Char('/')))
        base.chop(1);
    else if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + path;
}

QString geteElidedText(const QFont &font, const QString &text, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, width));
}

QString categoryInfo(const QString &code, QString &unit)
{
    const QStringList entry = g_mapProjTypeUint.value(code);
    if (entry.isEmpty()) {
        unit = QStringLiteral("m2");
        return QStringLiteral("建筑面积");
    }
    unit = entry.value(1);
    return entry.value(0);
}

QString getErrorCode2String(int code)
{
    switch (code) {
    case 1: return QStringLiteral("计价文件无法打开\n请确认文件完整后重新选择");
    case 2: return QStringLiteral("计价文件中没有找到工程数据\n请确认选择的是正确的计价文件");
    case 3: return QStringLiteral("工程数据读取失败\n请检查计价文件是否损坏");
    case 4: return QStringLiteral("您同时选择了不同计价规则的文件\n暂时无法计算，请您重新选择计价文件");
    case 5: return QStringLiteral("读取服务器模板失败\n请检查网络连接后重试");
    case 6: return QStringLiteral("计算所需的工程数据缺失\n请重新打开计价文件后再试");
    case 7: return QStringLiteral("指标计算失败\n请重新打开计价文件后再试");
    case 8: return QStringLiteral("指标数据上传失败\n请检查网络连接后重试");
    case 9: return QStringLiteral("服务器检查工程失败\n请检查网络连接后重试");
    case 10: return QStringLiteral("网络连接失败\n请检查网络连接后重试");
    case 11: return QStringLiteral("08和13清单文件不能同时导入\n请您重新选择计价文件");
    case 12: return QStringLiteral("读取服务器数据失败\n请检查网络连接后重试");
    case 13: return QStringLiteral("工程数据上传失败\n请检查网络连接后重试");
    case 14: return QStringLiteral("这不是计价文件\n请重新选择计价软件保存的计价文件");
    case 15: return QStringLiteral("计价文件是空的\n请确认文件完整后重新选择");
    case 16: return QStringLiteral("计价文件不完整或已损坏，无法解压\n请确认文件完整后重新选择");
    case 17: return QStringLiteral("模型文件无法打开\n请检查计价文件是否损坏");
    case 18: return QStringLiteral("这是钢筋算量工程文件，不是计价文件\n请在钢筋指标计算中打开它，或重新选择计价文件");
    case 19: return QStringLiteral("这是土建算量工程文件，不是计价文件\n请在土建指标计算中打开它，或重新选择计价文件");
    case 20: return QStringLiteral("计价文件中有工程数据已损坏，无法读取\n请检查计价文件是否损坏，修复后重新选择");
    case 21: return QStringLiteral("计价文件缺少指标计算所需的数据\n请确认选择的是完整的清单或定额计价工程后重新选择");
    case 22: return QStringLiteral("没有适用于这个计价文件的指标模板，没有计算出指标\n请重新选择其他定额库或专业的计价文件");
    default: return QStringLiteral("计算过程中发生未知错误（错误代码 %1）\n请联系客服").arg(code);
    }
}

QString getExtractorErrorCode2String(int code)
{
    switch (code) {
    case 1: return QStringLiteral("非法文件\n请确认选择的是完整的工程文件");
    case 2: return QStringLiteral("钢筋算量工程没有汇总计算\n请在钢筋算量软件中汇总计算后重试");
    case 3: return QStringLiteral("网络连接失败\n请检查网络连接后重试");
    case 4: return QStringLiteral("土建算量工程没有汇总计算\n请在土建算量软件中汇总计算后重试");
    case 5: return QStringLiteral("工程文件已损坏，无法读取\n请确认文件完整后重新选择");
    case 6: return QStringLiteral("这不是土建算量工程文件\n请重新选择土建算量工程文件");
    case 7: return QStringLiteral("这不是钢筋算量工程文件\n请重新选择钢筋算量工程文件");
    case 8: return QStringLiteral("工程文件缺少指标计算所需的数据\n请在算量软件中检查工程后重新选择");
    case 9: return QStringLiteral("工程文件是空的\n请确认文件完整后重新选择");
    case 10: return QStringLiteral("登录已过期\n请重新登录后继续");
    case 99: return QStringLiteral("未知计算错误\n请联系客服");
    default: return QStringLiteral("未知计算错误（错误代码 %1）\n请联系客服").arg(code);
    }
}

QString setFloorInfos(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QString();
    const QJsonObject object = doc.object();
    const QString projId = object.value(QLatin1String("projid")).toString();
    if (projId.isEmpty())
        return QString();

    auto *data = new KFloorFromExtractor;
    data->m_strProjId = projId;
    data->m_strProjName = object.value(QLatin1String("name")).toString();
    data->m_strFloorArea = numberText(object.value(QLatin1String("floorarea")));
    data->m_strUnderArea = numberText(object.value(QLatin1String("underarea")));
    const QJsonArray floors = object.value(QLatin1String("floor")).toArray();
    for (int i = 0; i < floors.size(); ++i) {
        if (!floors.at(i).isObject())
            continue;
        const QJsonObject f = floors.at(i).toObject();
        KFloorRecord floor;
        floor.m_nOrder = integer(f.value(QLatin1String("Order")), i);
        floor.m_nID = integer(f.value(QLatin1String("ID")), 0);
        floor.m_strName = f.value(QLatin1String("floorname")).toString();
        floor.m_strArea = numberText(f.value(QLatin1String("area")));
        floor.m_nPos = integer(f.value(QLatin1String("pos")), 1);
        floor.m_strKey = QString::number(floor.m_nOrder);
        data->m_lstFloors.append(floor);
    }

    // Swapped in one step, so two reports of one project leave one record and free the other.
    KFloorFromExtractor *previous = nullptr;
    g_mapFloorFromExtractor.update(projId, [&](KFloorFromExtractor *&slot) {
        previous = slot;
        slot = data;
    });
    delete previous;
    return projId;
}

QString setUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// A random (version 4) uuid. The ids must be unique, not secret: QUuid::createUuid asks the
// system source, a slow hardware instruction per word, and a pricing job makes hundreds of
// thousands of them. So each thread draws from a generator seeded once from the system source.
QUuid jobUuid()
{
    static thread_local QRandomGenerator64 generator = [] {
        quint32 seed[16];
        QRandomGenerator::system()->fillRange(seed);
        return QRandomGenerator64(seed);
    }();
    quint64 words[2];
    generator.fillRange(words);
    QUuid id;
    id.data1 = uint(words[0] >> 32);
    id.data2 = ushort(words[0] >> 16);
    id.data3 = ushort((words[0] & 0x0fff) | 0x4000);
    for (int i = 0; i < 8; ++i)
        id.data4[i] = uchar(words[1] >> (56 - 8 * i));
    id.data4[0] = uchar((id.data4[0] & 0x3f) | 0x80);
    return id;
}

} // namespace

// QUuid::toString(QUuid::WithoutBraces), written straight into the text: a pricing job makes one
// for each of its hundreds of thousands of records, and the general form was most of the cost.
QString setCommonUuid()
{
    const QUuid id = jobUuid();
    static const char digits[] = "0123456789abcdef";
    QString text(36, Qt::Uninitialized);
    QChar *out = text.data();
    auto put = [&out](uint value, int count) {
        for (int i = count - 1; i >= 0; --i, value >>= 4)
            out[i] = QLatin1Char(digits[value & 15]);
        out += count;
    };
    const QLatin1Char dash('-');
    put(id.data1, 8);
    *out++ = dash;
    put(id.data2, 4);
    *out++ = dash;
    put(id.data3, 4);
    *out++ = dash;
    put(uint(id.data4[0]) << 8 | id.data4[1], 4);
    *out++ = dash;
    for (int i = 2; i < 8; ++i)
        put(id.data4[i], 2);
    return text;
}
