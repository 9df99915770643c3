/*
 * Serves the progress list from the OpenFiles table and lets its owner write progress back.
 * Getters and setters fetch the row's record anew and touch one field, so a change in the table
 * shows at the next read. init binds the table and has to run before rows are read. The uuid field
 * ties a row to its controller, which supplies the detail for the error text.
 */
#include "kcompareprogressviewktbdata.h"

#include "kdiffdatasource.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "process/kfilefaults.h"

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
    // Each file by its own reason (codes of KCompareExtractor::result, the detail its data source
    // keeps): damaged, of another kind, or whole but without data the comparison reads.
    const int code = record(row).asInteger(QStringLiteral("IsError"));
    // Stays empty without a source, or when no controller is filed under the row's uuid; the
    // sentence then rests on the code alone.
    QString detail;
    if (m_source)
        if (KCompareController *controller = m_source->controllers().value(uuid(row)))
            detail = controller->dataSource()->faultDetail();
    // A readable bill-less project: the comparison takes bill pricing only.
    if (code == 2 && detail.isEmpty())
        return kce5::notBillPricedSentence();
    if ((code == 1 || code == 3 || code == 17) && detail.isEmpty())
        return QStringLiteral("工程文件已损坏或不完整，无法打开，请检查文件后重试");
    // Reached by codes 1, 2, 3 and 17 only when there is a detail, and by other codes with or
    // without one.
    return kce5::faultSentence(code, detail);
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
    // Only the isFinished mark counts, not the percent or the error code: a row at 100 without the
    // mark still makes the answer false.
    for (int i = 0; i < count(); ++i)
        if (!record(i).asBoolean(QStringLiteral("isFinished")))
            return false;
    return true;
}
