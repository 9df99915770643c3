/*
 * Turns a header pick into the band's design matrix and reads or writes one row's or column's
 * property there. columnMatrix and rowMatrix choose the matrix from the select type, going through
 * pageMatrix for page headers and footers, and the stored index then picks the line inside it. If
 * the pick is of the other kind, or the template or band is absent, they give a null matrix: the
 * getters answer with a fallback and the setters do nothing. The report's own properties skip the
 * matrix and need only the meta data.
 */
#include "krtreportdesignselectdata.h"

KRTReportDesignSelectData::KRTReportDesignSelectData() = default;

KRTReportDesignSelectData::KRTReportDesignSelectData(const KRTReportDesignSelectData &other) = default;

// Goes through setMetaData for the template, so assigning a record of the same template leaves the
// held wrapper untouched.
KRTReportDesignSelectData &KRTReportDesignSelectData::operator=(const KRTReportDesignSelectData &other)
{
    if (this == &other)
        return *this;
    m_type = other.m_type;
    m_row = other.m_row;
    m_column = other.m_column;
    m_extensionGrid = other.m_extensionGrid;
    setMetaData(other.m_metaData);
    return *this;
}

KRTReportDesignSelectData::~KRTReportDesignSelectData() = default;

void KRTReportDesignSelectData::setMetaData(const KRTMetaData &metaData)
{
    // Compares the interface pointers inside the wrappers, not the templates' contents: two
    // templates with equal contents still count as different.
    if (static_cast<IKRTMetaData *>(m_metaData) != static_cast<IKRTMetaData *>(metaData))
        m_metaData = metaData;
}

void KRTReportDesignSelectData::setSelectType(KRTReportDesignSelectType type, int row, int column, bool extensionGrid)
{
    // The indexes are stored unchecked. A column pick later reads only m_column and a row pick
    // only m_row; m_extensionGrid counts for header and footer picks alone.
    m_type = type;
    m_row = row;
    m_column = column;
    m_extensionGrid = extensionGrid;
}

QString KRTReportDesignSelectData::reportName() const { return m_metaData.isNull() ? QString() : m_metaData.name(); }

void KRTReportDesignSelectData::setReportName(const QString &name)
{
    if (!m_metaData.isNull())
        m_metaData.setName(name);
}

KRTHorzAlignment KRTReportDesignSelectData::horzAlignment() const
{
    return m_metaData.isNull() ? haGeneral : m_metaData.horzAlignment();
}

void KRTReportDesignSelectData::setHorzAlignment(KRTHorzAlignment alignment)
{
    if (!m_metaData.isNull())
        m_metaData.setHorzAlignment(alignment);
}

bool KRTReportDesignSelectData::canSort() const { return !m_metaData.isNull() && m_metaData.canSort(); }

void KRTReportDesignSelectData::setCanSort(bool value)
{
    if (!m_metaData.isNull())
        m_metaData.setCanSort(value);
}

// The band the picked grid shows, by the group's display type: the lower grid shows the
// same-page, odd-page or other-pages band, the upper one the even-page or first-page band.
KRTDesignMatrix KRTReportDesignSelectData::pageMatrix(bool footer) const
{
    // Uses m_metaData without a null check, so callers test it first, as columnMatrix and
    // rowMatrix do.
    KRTPageBands bands = m_metaData.pageBands();
    if (bands.isNull())
        return KRTDesignMatrix();
    KRTPageBandGroup group = footer ? bands.pageFooter() : bands.pageHeader();
    if (group.isNull())
        return KRTDesignMatrix();
    KRTPageBandType band = pbtSamePage;
    // With pdtOddEven, a pick from the upper grid gives pbtEvenPage and one from the lower grid
    // pbtOddPage. With pdtFirstOnly and in the default case the grid flag changes nothing.
    switch (group.displayType()) {
    case pdtOddEven: band = m_extensionGrid ? pbtEvenPage : pbtOddPage; break;
    case pdtFirstOthers: band = m_extensionGrid ? pbtFirstPage : pbtOthersPage; break;
    case pdtFirstOnly: band = pbtFirstPage; break;
    default: band = pbtSamePage; break;
    }
    KRTPageBand page = group.pageBand(band);
    return page.isNull() ? KRTDesignMatrix() : page.designMatrix();
}

// A row pick falls to the default case and gives a null matrix, which keeps the column setters
// from touching a matrix while a row is picked.
KRTDesignMatrix KRTReportDesignSelectData::columnMatrix() const
{
    if (m_metaData.isNull())
        return KRTDesignMatrix();
    switch (m_type) {
    case rdstFooterColumn: return pageMatrix(true);
    case rdstHeaderColumn: return pageMatrix(false);
    case rdstDetailColumn: {
        KRTDetailBand band = m_metaData.detailBand();
        return band.isNull() ? KRTDesignMatrix() : band.designMatrix();
    }
    default: return KRTDesignMatrix();
    }
}

// The mirror of columnMatrix: only the row types match, so a column pick gives null here.
KRTDesignMatrix KRTReportDesignSelectData::rowMatrix() const
{
    if (m_metaData.isNull())
        return KRTDesignMatrix();
    switch (m_type) {
    case rdstFooterRow: return pageMatrix(true);
    case rdstHeaderRow: return pageMatrix(false);
    case rdstDetailRow: {
        KRTDetailBand band = m_metaData.detailBand();
        return band.isNull() ? KRTDesignMatrix() : band.designMatrix();
    }
    default: return KRTDesignMatrix();
    }
}

int KRTReportDesignSelectData::columnWidth() const
{
    KRTDesignMatrix m = columnMatrix();
    // -1 stands for no picked column, because 0 is a width a column can really have.
    return m.isNull() ? -1 : m.colWidths(m_column);
}

void KRTReportDesignSelectData::setColumnWidth(int width)
{
    // Writes straight into the matrix; no undo command is pushed and no model is notified from
    // here.
    if (KRTDesignMatrix m = columnMatrix(); !m.isNull())
        m.setColWidths(m_column, width);
}

bool KRTReportDesignSelectData::colIsPageTotal() const
{
    KRTDesignMatrix m = columnMatrix();
    return !m.isNull() && m.colIsPageTotals(m_column);
}

void KRTReportDesignSelectData::setColIsPageTotal(bool value)
{
    if (KRTDesignMatrix m = columnMatrix(); !m.isNull())
        m.setColIsPageTotals(m_column, value);
}

int KRTReportDesignSelectData::rowHeight() const
{
    KRTDesignMatrix m = rowMatrix();
    return m.isNull() ? -1 : m.rowHeights(m_row);
}

void KRTReportDesignSelectData::setRowHeight(int height)
{
    if (KRTDesignMatrix m = rowMatrix(); !m.isNull())
        m.setRowHeights(m_row, height);
}

int KRTReportDesignSelectData::rowLevel() const
{
    KRTDesignMatrix m = rowMatrix();
    return m.isNull() ? -1 : m.rowLevels(m_row);
}

void KRTReportDesignSelectData::setRowLevel(int level)
{
    if (KRTDesignMatrix m = rowMatrix(); !m.isNull())
        m.setRowLevels(m_row, level);
}

QString KRTReportDesignSelectData::rowLevelExpr() const
{
    KRTDesignMatrix m = rowMatrix();
    return m.isNull() ? QString() : m.rowLevelExpr(m_row);
}

void KRTReportDesignSelectData::setRowLevelExpr(const QString &text)
{
    if (KRTDesignMatrix m = rowMatrix(); !m.isNull())
        m.setRowLevelExpr(m_row, text);
}

KRTRowType KRTReportDesignSelectData::rowType() const
{
    KRTDesignMatrix m = rowMatrix();
    // KRTRowType(0) is also the answer when no row is picked, so a caller that must tell the cases
    // apart asks selectType().
    return m.isNull() ? KRTRowType(0) : m.rowType(m_row);
}

void KRTReportDesignSelectData::setRowType(KRTRowType type)
{
    if (KRTDesignMatrix m = rowMatrix(); !m.isNull())
        m.setRowType(m_row, type);
}

QString KRTReportDesignSelectData::rowExpand() const
{
    KRTDesignMatrix m = rowMatrix();
    return m.isNull() ? QString() : m.rowExpandExpr(m_row);
}

void KRTReportDesignSelectData::setRowExpand(const QString &text)
{
    if (KRTDesignMatrix m = rowMatrix(); !m.isNull())
        m.setRowExpandExpr(m_row, text);
}
