#include "kcompareprogressviewktbdata.h"

#include "kdiffdatasource.h"

KCompareProgressViewKtbData::KCompareProgressViewKtbData(QObject *parent)
    : QObject(parent)
{
}

void KCompareProgressViewKtbData::init(KDiffDataSource *source)
{
    m_source = source;
    m_model = source ? source->model() : KTBModel();
    m_table = m_model.findTable(QStringLiteral("DB"), QStringLiteral("OpenFiles"));
}

KTBRecord KCompareProgressViewKtbData::record(int row)
{
    // A row outside the table reads as a null record instead of raising.
    if (m_table.isNull() || row < 0 || row >= m_table.recordCount())
        return KTBRecord();
    return m_table.records(row);
}

int KCompareProgressViewKtbData::count() { return m_table.recordCount(); }

QString KCompareProgressViewKtbData::name(int row) { return record(row).asString(QStringLiteral("Name")); }

int KCompareProgressViewKtbData::percent(int row) { return record(row).asInteger(QStringLiteral("percent")); }

bool KCompareProgressViewKtbData::isError(int row) { return record(row).asInteger(QStringLiteral("IsError")) != 0; }

QString KCompareProgressViewKtbData::errorText(int row)
{
    // A file that could not be read whole is damaged, not one of another kind (codes of
    // KCompareExtractor::result).
    switch (record(row).asInteger(QStringLiteral("IsError"))) {
    case 1:
    case 3:
    case 17:
        return QStringLiteral("工程文件已损坏或不完整，无法打开，请检查文件后重试");
    default:
        return QStringLiteral("软件暂支持对比清单计价工程，其他类型文件的对比功能后续改进，敬请期待！");
    }
}

QString KCompareProgressViewKtbData::filePath(int row) { return record(row).asString(QStringLiteral("FilePath")); }

QString KCompareProgressViewKtbData::uuid(int row) { return record(row).asString(QStringLiteral("uuid")); }

void KCompareProgressViewKtbData::setPercent(int row, int value) { record(row).setAsInteger(QStringLiteral("percent"), value); }

void KCompareProgressViewKtbData::setUuid(int row, const QString &id) { record(row).setAsString(QStringLiteral("uuid"), id); }

void KCompareProgressViewKtbData::setFinished(int row, bool finished)
{
    record(row).setAsBoolean(QStringLiteral("isFinished"), finished);
}

void KCompareProgressViewKtbData::setError(int row, int code) { record(row).setAsInteger(QStringLiteral("IsError"), code); }

int KCompareProgressViewKtbData::indexOfUuid(const QString &id)
{
    for (int i = 0; i < count(); ++i)
        if (uuid(i) == id)
            return i;
    return -1;
}

bool KCompareProgressViewKtbData::isAllFinished()
{
    for (int i = 0; i < count(); ++i)
        if (!record(i).asBoolean(QStringLiteral("isFinished")))
            return false;
    return true;
}
