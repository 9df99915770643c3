/*
 * Turns a data source into an xlsx workbook. exportExcel gets a path from the hook or the save
 * dialog and hands it to exportTo, which pulls the sheets, cells, formats and sizes out of the
 * source one by one and saves the book. The hook is shared by all exporters of the process and
 * guarded by a mutex. A source must be set before either export, or both return false.
 */
#include "compare/kexportcompareresult.h"

#include "service/kservicesettings.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include "kxlsxbook.h"
#include "modal/kmodal.h"

#include <QMutex>

#include <cmath>

namespace {

QMutex g_hookMutex;
KExportCompareResult::SaveFileHook g_hook;

QString askForFile(const QString &title, const QString &name, const QString &filter)
{
    KExportCompareResult::SaveFileHook hook;
    {
        // Only the copy is made under the lock: the mutex is not recursive, so a hook that itself
        // called setSaveFileHook would deadlock if it ran inside.
        QMutexLocker lock(&g_hookMutex);
        hook = g_hook;
    }
    if (hook)
        return hook(title, name, filter);
    // The suite's own dialog, over the window that asked for the export.
    return kmodal::getSaveFileName(nullptr, title, name, filter);
}

} // namespace

KExcelDatasource::~KExcelDatasource() = default;

bool KExcelDatasource::cellNumber(int, int, int, double *)
{
    return false;
}

KExportCompareResult::KExportCompareResult(QObject *parent, bool owning)
    : QObject(parent)
    , m_bOwning(owning)
{
}

KExportCompareResult::~KExportCompareResult() = default;

void KExportCompareResult::setSaveFileHook(SaveFileHook hook)
{
    QMutexLocker lock(&g_hookMutex);
    g_hook = std::move(hook);
}

void KExportCompareResult::setDatasource(KExcelDatasource *datasource)
{
    // Setting the current source again must not delete it, since the same pointer is stored right
    // after.
    if (m_pDatasource && m_bOwning && m_pDatasource != datasource)
        delete m_pDatasource;
    m_pDatasource = datasource;
}

bool KExportCompareResult::exportExcel()
{
    if (!m_pDatasource)
        return false;
    const QString path = askForFile(QStringLiteral("导出指标表"), m_pDatasource->getExcelName(), QStringLiteral("*.xlsx"));
    if (path.isEmpty())
        return true;
    return exportTo(path);
}

bool KExportCompareResult::exportTo(const QString &chosen)
{
    if (!m_pDatasource)
        return false;
    QString path = chosen;
    // The user's "x.xlsx" stays "x.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QLatin1String(".xlsx");
    // Kept before anything is written, so lastPath names the target of a failed export too.
    m_strLastPath = path;
    KExcelDatasource *d = m_pDatasource;
    KXlsxBook book(path);
    bool ok = book.isValid();
    for (int s = 0; ok && s < d->sheetCount(); ++s) {
        KXlsxSheet *sheet = book.addSheet(d->sheetName(s));
        if (!sheet) {
            ok = false;
            break;
        }
        for (int c = 0; c < d->colCount(s); ++c) {
            for (int r = 0; r < d->rowCount(s); ++r) {
                // The source counts rows and columns from 0, the sheet from 1: its cell (0, 0)
                // lands in row 1, column 1.
                sheet->setRowHeight(r + 1, d->rowHeight(s, r));
                KXlsxFormat *format = book.addFormat();
                KXlsxFont *font = book.addFont();
                format->setFont(font);
                d->cellFormat(format, font, s, r, c);
                double value = 0;
                // NaN and infinity have no number form in a workbook cell, so they fall back to
                // the source's text.
                if (d->cellNumber(s, r, c, &value) && std::isfinite(value))
                    sheet->writeNumber(r + 1, c + 1, value, format);
                else
                    sheet->writeString(r + 1, c + 1, d->getCellData(s, r, c), format);
            }
            sheet->setColumnWidth(c + 1, d->colWidth(s, c));
        }
        sheet->showGridLines();
        sheet->centerOnPage();
        // With 5 rows the table fills rows 1 to 5, row 6 stays empty and the footer stands in row
        // 7.
        const int footer = d->rowCount(s) + 2;
        sheet->writeString(footer, 4, QStringLiteral("欢迎访问科尔万指标信息平台"));
        sheet->writeString(footer, 6, kce5settings::siteUrl());
    }
    // save() comes first so that it runs even after a sheet failed; the earlier failure still
    // decides the result.
    ok = book.save() && ok;
    if (!ok) {
        writeTxtFile(g_strLogPathFileName,
                     QStringList{QStringLiteral("KExportCompareResult::exportExcel failed: ") + path + QStringLiteral(" ")
                                 + book.errorText()});
    }
    return ok;
}
