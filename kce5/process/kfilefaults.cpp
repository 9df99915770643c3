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
        return {kFaultRebarFile, QStringLiteral("文件中是钢筋算量工程的数据（PROJDATA.KTB 和钢筋汇总结果）")};
    case karchive::KProjectKind::Civil:
        return {kFaultCivilFile, QStringLiteral("文件中是土建算量工程的数据（ProjData.KTB 和工程量数据）")};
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
    const QString file = modelPath.isEmpty() ? QString() : QFileInfo(modelPath).fileName();
    if (unitName.trimmed().isEmpty())
        return file;
    return file.isEmpty() ? unitName.trimmed() : QStringLiteral("%1（%2）").arg(unitName.trimmed(), file);
}

QString tableLabel(const QString &table)
{
    const QString name = tableNames().value(table);
    const QString full = QStringLiteral("BusinessDB.") + table;
    return name.isEmpty() ? full : QStringLiteral("%1（%2）").arg(name, full);
}

QString KMissingData::text() const
{
    if (m_field.isEmpty())
        return QStringLiteral("缺少") + tableLabel(m_table);
    return QStringLiteral("%1缺少字段 %2").arg(tableLabel(m_table), m_field);
}

void needField(const KTBTable &t, const char *table, int column, const char *field)
{
    if (column < 0 && !t.isNull() && t.recordCount() > 0)
        throw KMissingData(QString::fromLatin1(table), QString::fromLatin1(field));
}

namespace {

// "单位工程 " + the unit + what follows; a label that ends in its file's name in brackets needs no
// blank before it.
QString ofUnit(const QString &unit, const QString &rest)
{
    const QString gap = unit.endsWith(QStringLiteral("）")) ? QString() : QStringLiteral(" ");
    return QStringLiteral("单位工程 ") + unit + gap + rest;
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

QString modelDamagedDetail(const QString &modelPath)
{
    return QStringLiteral("工程数据 %1 已损坏，无法读取").arg(QFileInfo(modelPath).fileName());
}

QString modelLacksDetail(const QString &modelPath, const KMissingData &missing)
{
    return QStringLiteral("工程数据 %1 %2%3")
        .arg(QFileInfo(modelPath).fileName(), missing.field().isEmpty() ? QString() : QStringLiteral("的"), missing.text());
}

QString modelUnreadableDetail(const QString &modelPath, const QString &table)
{
    const QString file = QFileInfo(modelPath).fileName();
    if (table.isEmpty())
        return QStringLiteral("工程数据 %1 中有读取不了的数据").arg(file);
    return QStringLiteral("工程数据 %1 的%2中有读取不了的数据").arg(file, tableLabel(table));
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
