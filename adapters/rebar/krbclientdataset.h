#pragma once
// A small in-memory data set loaded from a data packet of the data service (a QVariantMap of
// "fields" and "rows"): fields by name, rows in order, and an equality filter "Field = value".
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class TKRBClientDataSet {
public:
    // Raises on a packet without fields or with rows of another width.
    void LoadFromPacket(const QVariant &packet);
    bool Active() const { return m_active; }
    int FieldIndex(const QString &name) const; // -1 when absent (letter case ignored)
    int RecordCount() const { return int(m_visible.size()); }
    // Field value of the i-th row that passes the filter; raises for an unknown field.
    QVariant Value(int row, const QString &field) const;
    // "Field = value" (blanks around "=" optional); an empty text removes the filter.
    void SetFilter(const QString &filter);

private:
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    std::vector<int> m_visible;
    bool m_active = false;
};
