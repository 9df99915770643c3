#include "process/kfilefaults.h"

#include "archive/kprojectfile.h"
#include "global/kglobalfuncs.h"
#include "ktb/ktbhandles.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QHash>

#include <quazip/quazip.h>

namespace kce5 {

namespace {

const QHash<QString, QString> &tableNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Option"), QStringLiteral("工程选项表")},
        {QStringLiteral("BidNode"), QStringLiteral("工程结构表")},
        {QStringLiteral("ProjectInfo"), QStringLiteral("工程信息表")},
        {QStringLiteral("Summary"), QStringLiteral("费用汇总表")},
        {QStringLiteral("TradeSummary"), QStringLiteral("专业汇总表")},
        {QStringLiteral("FBFX:BQItemTitle"), QStringLiteral("分部分项分部表")},
        {QStringLiteral("FBFX:BQItem"), QStringLiteral("分部分项清单表")},
        {QStringLiteral("CSXM:MeasureItem"), QStringLiteral("措施项目表")},
        {QStringLiteral("Resource"), QStringLiteral("人材机表")},
        {QStringLiteral("CSXM:NormItem"), QStringLiteral("措施定额表")},
        {QStringLiteral("FBFX:NormItem"), QStringLiteral("分部分项定额表")},
        {QStringLiteral("CSXM:LMMDetail"), QStringLiteral("措施人材机明细表")},
        {QStringLiteral("FBFX:LMMDetail"), QStringLiteral("分部分项人材机明细表")},
        {QStringLiteral("ProjectIndexInfo"), QStringLiteral("工程指标信息表")},
        {QStringLiteral("FBFX:NormItemTitle"), QStringLiteral("定额分部表")},
    };
    return names;
}


// What each field a road reads holds, in the user's words; a field of one table only where the
// same name holds something else elsewhere ("BidNode/Amount" is a unit's cost).
const QHash<QString, QString> &fieldNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("Region"), QStringLiteral("工程所在地区")},
        {QStringLiteral("EstiType"), QStringLiteral("计价方式（清单计价或定额计价）")},
        {QStringLiteral("NormDBID"), QStringLiteral("定额库")},
        {QStringLiteral("TradeID"), QStringLiteral("专业")},
        {QStringLiteral("BidNodeID"), QStringLiteral("工程节点的编号")},
        {QStringLiteral("PID"), QStringLiteral("上级节点")},
        {QStringLiteral("NodeName"), QStringLiteral("名称")},
        {QStringLiteral("NodeType"), QStringLiteral("节点类别（单项或单位工程）")},
        {QStringLiteral("FloorArea"), QStringLiteral("建筑面积")},
        {QStringLiteral("BidNode/Amount"), QStringLiteral("造价")},
        {QStringLiteral("Amount"), QStringLiteral("金额")},
        {QStringLiteral("GrossRateTypeID"), QStringLiteral("费用类别")},
        {QStringLiteral("BQItemTitleID"), QStringLiteral("所属分部")},
        {QStringLiteral("FBFX:BQItemTitle/BQItemTitleID"), QStringLiteral("分部的编号")},
        {QStringLiteral("BQItemID"), QStringLiteral("清单项的编号")},
        {QStringLiteral("Code"), QStringLiteral("编码")},
        {QStringLiteral("Unit"), QStringLiteral("计量单位")},
        {QStringLiteral("unit"), QStringLiteral("计量单位")},
        {QStringLiteral("Quantity"), QStringLiteral("工程量")},
        {QStringLiteral("Resource/Quantity"), QStringLiteral("数量")},
        {QStringLiteral("FBFX:LMMDetail/Quantity"), QStringLiteral("含量")},
        {QStringLiteral("CSXM:LMMDetail/Quantity"), QStringLiteral("含量")},
        {QStringLiteral("NormAmount"), QStringLiteral("定额合价")},
        {QStringLiteral("Rate"), QStringLiteral("单价")},
        {QStringLiteral("Description"), QStringLiteral("名称")},
        {QStringLiteral("MeasureItemID"), QStringLiteral("所属措施项目")},
        {QStringLiteral("CSXM:MeasureItem/MeasureItemID"), QStringLiteral("措施项目的编号")},
        {QStringLiteral("ResID"), QStringLiteral("人材机")},
        {QStringLiteral("Resource/ResID"), QStringLiteral("人材机的编号")},
        {QStringLiteral("CostTypeID"), QStringLiteral("人材机类别（人工、材料、机械）")},
        {QStringLiteral("DBID"), QStringLiteral("所属定额库")},
        {QStringLiteral("DBItemID"), QStringLiteral("在定额库中的编号")},
        {QStringLiteral("MarketRate"), QStringLiteral("市场价")},
        {QStringLiteral("NormItemID"), QStringLiteral("所属定额子目")},
        {QStringLiteral("FBFX:NormItem/NormItemID"), QStringLiteral("定额子目的编号")},
        {QStringLiteral("CSXM:NormItem/NormItemID"), QStringLiteral("定额子目的编号")},
        {QStringLiteral("NormEquipmentAmount"), QStringLiteral("设备费")},
        {QStringLiteral("NormPrimaryMaterialAmount"), QStringLiteral("主材费")},
        {QStringLiteral("NormItemTitleID"), QStringLiteral("分部的编号")},
        {QStringLiteral("Name"), QStringLiteral("指标名称")},
        {QStringLiteral("ProjectIndexInfoID"), QStringLiteral("指标的编号")},
        {QStringLiteral("Index"), QStringLiteral("指标值")},
    };
    return names;
}

} // namespace

bool isFileFault(int code)
{
    switch (code) {
    case 1: case 2: case 3: case 17:
    case kFaultNotPricing: case kFaultEmpty: case kFaultCut: case kFaultRebarFile: case kFaultCivilFile:
    case kFaultUnitDamaged: case kFaultLacksData: case kFaultNoTemplate:
        return true;
    default:
        return false;
    }
}

KFault containerFault(const QString &path)
{
    switch (karchive::fileState(path)) {
    case karchive::KFileState::Missing:
        return {1, QStringLiteral("文件不存在或无法读取")};
    case karchive::KFileState::Empty:
        return {kFaultEmpty, QStringLiteral("文件里一个字节也没有")};
    case karchive::KFileState::NotZip:
        return {kFaultNotPricing, QStringLiteral("文件内容不是计价软件保存的工程")};
    case karchive::KFileState::Cut:
        return {kFaultCut, QStringLiteral("文件在结尾之前就断了，可能只复制或下载了一部分")};
    case karchive::KFileState::Zip:
        break;
    }
    return {kFaultCut, QStringLiteral("压缩包的目录已损坏")};
}

KFault bidDocumentFault(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {1, QStringLiteral("文件不存在或无法读取")};
    if (file.size() == 0)
        return {kFaultEmpty, QStringLiteral("文件里一个字节也没有")};
    QXmlStreamReader xml(&file);
    bool element = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            element = true;
    }
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && element)
        return {1, QStringLiteral("招标文件在第 %1 行之后就断了，可能只复制或下载了一部分").arg(xml.lineNumber())};
    if (xml.hasError() && !element)
        return {kFaultNotPricing, QStringLiteral("文件内容不是招标文件的 XML 文档")};
    if (xml.hasError())
        return {1, QStringLiteral("招标文件第 %1 行的内容不是完整的 XML，无法转换").arg(xml.lineNumber())};
    return {kFaultLacksData, QStringLiteral("招标文件中没有能转换为计价工程的招标项目及其单位工程")};
}

KFault otherKindFault(const QStringList &entryNames)
{
    switch (karchive::projectKind(entryNames)) {
    case karchive::KProjectKind::Rebar:
        return {kFaultRebarFile, QStringLiteral("文件中是钢筋算量工程的数据和钢筋汇总结果")};
    case karchive::KProjectKind::Civil:
        return {kFaultCivilFile, QStringLiteral("文件中是土建算量工程的数据和工程量")};
    default:
        return {};
    }
}

KFault pricingContainerFault(const QString &path)
{
    QuaZip archive(path);
    archive.setFileNameCodec("GBK");
    if (!archive.open(QuaZip::mdUnzip))
        return containerFault(path);
    return otherKindFault(archive.getFileNameList());
}

QString unitLabel(const QString &unitName, const QString &modelPath)
{
    if (!unitName.trimmed().isEmpty())
        return unitName.trimmed();
    // A unit without a name by its number in the project, as its model file carries it
    // (KCE_1003.KTB).
    const QString base = modelPath.isEmpty() ? QString() : QFileInfo(modelPath).completeBaseName();
    if (base.startsWith(QLatin1String("KCE_"), Qt::CaseInsensitive) && base.size() > 4)
        return QStringLiteral("（编号 %1）").arg(base.mid(4));
    return QStringLiteral("（未命名）");
}

QString tableLabel(const QString &table)
{
    const QString name = tableNames().value(table);
    return name.isEmpty() ? QStringLiteral("一张计价数据表") : name;
}

QString fieldLabel(const QString &table, const QString &field)
{
    const QHash<QString, QString> &names = fieldNames();
    const auto own = names.constFind(table + QLatin1Char('/') + field);
    if (own != names.cend())
        return own.value();
    return names.value(field, QStringLiteral("一项必需的数据"));
}

QString KMissingData::text() const
{
    if (m_field.isEmpty())
        return QStringLiteral("缺少") + tableLabel(m_table);
    return QStringLiteral("%1中没有%2").arg(tableLabel(m_table), fieldLabel(m_table, m_field));
}

void needField(const KTBTable &t, const char *table, int column, const char *field)
{
    if (column < 0 && !t.isNull() && t.recordCount() > 0)
        throw KMissingData(QString::fromLatin1(table), QString::fromLatin1(field));
}

namespace {

// "单位工程 " + the unit + what follows; a label in brackets ("（编号 1003）") needs no blank on
// the side of its bracket.
QString ofUnit(const QString &unit, const QString &rest)
{
    const QString before = unit.startsWith(QStringLiteral("（")) ? QString() : QStringLiteral(" ");
    const QString gap = unit.endsWith(QStringLiteral("）")) ? QString() : QStringLiteral(" ");
    return QStringLiteral("单位工程") + before + unit + gap + rest;
}

} // namespace

QString unitDamagedDetail(const QString &unit) { return ofUnit(unit, QStringLiteral("的数据已损坏，无法读取")); }

QString unitAbsentDetail(const QString &unit) { return ofUnit(unit, QStringLiteral("的数据文件不在计价文件中")); }

QString unitLacksDetail(const QString &unit, const KMissingData &missing)
{
    return ofUnit(unit, missing.field().isEmpty() ? missing.text() : QStringLiteral("的") + missing.text());
}

QString unitUnreadableDetail(const QString &unit, const QString &table)
{
    if (table.isEmpty())
        return ofUnit(unit, QStringLiteral("中有指标计算读取不了的数据"));
    return ofUnit(unit, QStringLiteral("的%1中有指标计算读取不了的数据").arg(tableLabel(table)));
}

QString unitReadFaultDetail(const QString &unit, const QString &table)
{
    try {
        throw;
    } catch (const KMissingData &missing) {
        return unitLacksDetail(unit, missing);
    } catch (const std::exception &) {
        // A model that loaded whole but whose data the readers cannot take.
        return unitUnreadableDetail(unit, table);
    }
}

// The project's own model is the project to the user: its file name inside the container
// (Bid.KTB, KCE.KTB) says nothing to whoever chose the pricing file.
QString modelDamagedDetail(const QString &)
{
    return QStringLiteral("工程的总体数据已损坏，无法读取");
}

QString modelLacksDetail(const QString &, const KMissingData &missing)
{
    return (missing.field().isEmpty() ? QStringLiteral("工程") : QStringLiteral("工程的")) + missing.text();
}

QString modelUnreadableDetail(const QString &, const QString &table)
{
    if (table.isEmpty())
        return QStringLiteral("工程的总体数据中有读取不了的数据");
    return QStringLiteral("工程的%1中有读取不了的数据").arg(tableLabel(table));
}

QString noProjectDataDetail() { return QStringLiteral("文件中没有计价软件保存的工程数据"); }

QString notBillPricedSentence()
{
    return QStringLiteral("软件暂支持对比清单计价工程，其他类型文件的对比功能后续改进，敬请期待！");
}

QString entryDamagedDetail(const QString &entryName)
{
    const QString file = entryName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const QString base = QFileInfo(file).completeBaseName();
    if (base.compare(QLatin1String("Bid"), Qt::CaseInsensitive) == 0 || base.compare(QLatin1String("KCE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("文件中工程的总体数据已损坏");
    if (base.startsWith(QLatin1String("KCE_"), Qt::CaseInsensitive) && base.size() > 4)
        return QStringLiteral("文件中单位工程（编号 %1）的数据已损坏").arg(base.mid(4));
    return QStringLiteral("文件中的工程数据已损坏");
}

QString faultSentence(int code, const QString &detail)
{
    const QString headline = getErrorCode2String(code).section(QLatin1Char('\n'), 0, 0);
    if (detail.isEmpty())
        return headline;
    // A unit's detail says all: which unit, and that it is damaged or what it lacks.
    if (code == kFaultUnitDamaged || code == kFaultLacksData || code == kFaultNoTemplate)
        return detail;
    if (code == kFaultNotPricing || code == kFaultCut || code == 1 || code == 2)
        return headline + QStringLiteral("：") + detail;
    return headline;
}

QString unitWithoutTemplateDetail(const QString &unit, int normDbId, int tradeId)
{
    return QStringLiteral("单位工程 %1 的定额库（编号 %2）和专业（编号 %3）没有对应的指标模板")
        .arg(unit)
        .arg(normDbId)
        .arg(tradeId);
}

QStringList faultLines(int code, const QString &fileName, const QString &detail)
{
    const QStringList text = getErrorCode2String(code).split(QLatin1Char('\n'));
    if (!isFileFault(code) || fileName.isEmpty())
        return text;
    QString second = fileName;
    if (!detail.isEmpty())
        second += QStringLiteral("：") + detail;
    if (text.size() > 1)
        second += QLatin1Char('\n') + text.mid(1).join(QLatin1Char('\n'));
    return {text.value(0), second};
}

} // namespace kce5
