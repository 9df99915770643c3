/*
 * Stacks a header model's cells above rows of text taken from a data model's table, and turns what
 * a table view shows into JSON. Header cells are asked of the header model on each request, while
 * loadTable copies the body texts once, so later changes to the table show after another load. Row
 * numbers count the header first: with two header rows, body row 0 is model row 2. The JSON export
 * goes through the view's own model, so it works for other models too.
 */
#include "ktbcommondatasource.h"
#include <QJsonArray>
#include <QSet>
#include <QTableView>

namespace {

// A text with a semicolon gets two spaces for each one and a single space at its end, so "a;b"
// becomes "a  b "; other texts pass unchanged.
QString sourceCellText(const KTBRecord &record, const QString &field)
{
    QString text = record.asString(field);
    if (text.contains(QLatin1Char(';'))) {
        text.replace(QLatin1Char(';'), QStringLiteral("  "));
        text.append(QLatin1Char(' '));
    }
    return text;
}

} // namespace

KTBCommonDataSource::KTBCommonDataSource() = default;

void KTBCommonDataSource::setHeaderModel(QAbstractItemModel *header)
{
    // The header's size is part of rowCount and columnCount, so the swap needs a full reset for
    // attached views to ask for both again.
    beginResetModel();
    m_header = header;
    endResetModel();
}

int KTBCommonDataSource::headerRows() const { return m_header ? m_header->rowCount() : 0; }
int KTBCommonDataSource::headerColumns() const { return m_header ? m_header->columnCount() : 0; }

void KTBCommonDataSource::loadTable(KTBModel model, QString kind)
{
    // Every load starts afresh: a view shows one row per record of the current table only.
    beginResetModel();
    m_model = model;
    m_kind = kind;
    m_rows.clear();
    // Starting from the header's width keeps the header fully visible when no table is found.
    m_columnCount = headerColumns();
    const KTBTable table = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), kind);
    if (!table.isNull()) {
        QStringList fields;
        const KTBFieldSchemas schemas = table.tableSchema().fieldSchemas();
        // Field 0 is left out, so column c shows schema field c + 1.
        for (int i = 1; i < schemas.count(); ++i)
            fields << schemas.items(i).fieldName();
        // The wider of the two wins: 8 fields under a 6-column header give 8 columns, the last two
        // without header text.
        m_columnCount = qMax(m_columnCount, int(fields.size()));
        const int first = kind == QLatin1String("ZJBF") ? 1 : 0;
        for (int r = first; r < table.recordCount(); ++r) {
            const KTBRecord record = table.records(r);
            QStringList row;
            row.reserve(fields.size());
            for (const QString &field : fields)
                row << sourceCellText(record, field);
            m_rows.append(row);
        }
    }
    endResetModel();
}

// A table has no children: a valid parent has no rows or columns.
int KTBCommonDataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : headerRows() + m_rows.size(); }

int KTBCommonDataSource::columnCount(const QModelIndex &parent) const
{
    // The header is measured again here because it can be replaced after a load, when
    // m_columnCount still holds the earlier maximum.
    return parent.isValid() ? 0 : qMax(headerColumns(), m_columnCount);
}

QVariant KTBCommonDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const int h = headerRows();
    if (role == Qt::TextAlignmentRole) {
        if (index.row() < h)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        // Body alignment follows the kind of the last load. Columns not named below go right, so
        // "ZJBF" centres column 0, puts column 1 left and the rest right.
        const int c = index.column();
        Qt::Alignment horizontal = Qt::AlignRight;
        if (m_kind == QLatin1String("InputAnalysis")) {
            if (c == 0 || c == 1)
                horizontal = Qt::AlignHCenter;
        } else if (m_kind == QLatin1String("ZJHZ")) {
            if (c == 0)
                horizontal = Qt::AlignLeft;
        } else if (m_kind == QLatin1String("ZJBF") || m_kind == QLatin1String("ZJZC")) {
            if (c == 0)
                horizontal = Qt::AlignHCenter;
            else if (c == 1)
                horizontal = Qt::AlignLeft;
        }
        return int(horizontal | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    if (index.row() < h) {
        if (index.column() >= headerColumns())
            return QVariant();
        // m_header cannot be null here: without a header h is 0 and no row is below it.
        return m_header->data(m_header->index(index.row(), index.column()), role);
    }
    const QStringList &row = m_rows.at(index.row() - h);
    // A row has one text per table field and may be shorter than the column count when the header
    // is wider; at() must not be reached past its end.
    if (index.column() >= row.size())
        return QVariant();
    return row.at(index.column());
}

// A null view or one without a model still yields all the members, with zero sizes and empty
// arrays.
void tableViewToJson(QJsonObject &json, QTableView *view, int headerRows, const QString &tableName)
{
    QAbstractItemModel *model = view ? view->model() : nullptr;
    const int rows = model ? model->rowCount() : 0;
    const int columns = model ? model->columnCount() : 0;
    json.insert(QStringLiteral("tableName"), tableName);
    json.insert(QStringLiteral("rowCount"), rows);
    json.insert(QStringLiteral("columnCount"), columns);
    json.insert(QStringLiteral("headerRow"), headerRows);
    QJsonArray title;
    // Each header text is entered at its first cell, scanning row by row from the left. A heading
    // repeated in columns 2 and 3 under a merged cell gives one entry with colNum 2 and columnSpan
    // 2.
    QSet<QString> seen;
    for (int r = 0; r < qMin(headerRows, rows); ++r)
        for (int c = 0; c < columns; ++c) {
            const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
            QJsonObject entry;
            entry.insert(QStringLiteral("rowSpan"), view->rowSpan(r, c));
            entry.insert(QStringLiteral("columnSpan"), view->columnSpan(r, c));
            entry.insert(QStringLiteral("rowNum"), r);
            entry.insert(QStringLiteral("colNum"), c);
            entry.insert(QStringLiteral("name"), text);
            title.append(entry);
        }
    QJsonArray data;
    // Body rows keep empty cells as empty strings, so each array has exactly columnCount entries
    // and positions match the columns.
    for (int r = qMax(headerRows, 0); r < rows; ++r) {
        QJsonArray row;
        for (int c = 0; c < columns; ++c)
            row.append(model->data(model->index(r, c), Qt::DisplayRole).toString());
        data.append(row);
    }
    json.insert(QStringLiteral("title"), title);
    json.insert(QStringLiteral("data"), data);
}

QString resultTableStyleSheet()
{
    // The 20px margins at the ends of the scroll bars make room for the 20px arrow buttons, which
    // are placed in the margin; change both together. The arrow images come from the compiled-in
    // resources.
    return QStringLiteral(
        "QTableView{font: 12px \"微软雅黑\";color: rgb(102, 102, 102);border: 0px solid rgb(221, 221, 221);}"
        "QScrollBar:vertical{width: 15px;border: none;background: rgb(245, 245, 245);margin: 20px 0px 20px 0px;}"
        "QScrollBar:horizontal{height: 15px;border: none;background: rgb(245, 245, 245);margin: 0px 20px 0px 20px;}"
        "QScrollBar::handle:vertical{background: rgb(213, 213, 213);min-height: 20px;}"
        "QScrollBar::handle:horizontal{background: rgb(213, 213, 213);min-width: 20px;}"
        "QScrollBar::sub-line:vertical{height: 20px;subcontrol-position: top;subcontrol-origin: margin;border: none;}"
        "QScrollBar::add-line:vertical{height: 20px;subcontrol-position: bottom;subcontrol-origin: margin;border: none;}"
        "QScrollBar::sub-line:horizontal{width: 20px;subcontrol-position: left;subcontrol-origin: margin;border: none;}"
        "QScrollBar::add-line:horizontal{width: 20px;subcontrol-position: right;subcontrol-origin: margin;border: none;}"
        "QScrollBar::up-arrow:vertical{width: 15px;height: 15px;image: url(:/images/Resources/s-top.png);}"
        "QScrollBar::down-arrow:vertical{width: 15px;height: 15px;image: url(:/images/Resources/s-bottom.png);}"
        "QScrollBar::left-arrow:horizontal{width: 15px;height: 15px;image: url(:/images/Resources/s-left.png);}"
        "QScrollBar::right-arrow:horizontal{width: 15px;height: 15px;image: url(:/images/Resources/s-right.png);}"
        "QScrollBar::add-page, QScrollBar::sub-page{background: none;}");
}
