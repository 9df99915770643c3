#include "krbclientdataset.h"
#include "kqtyerrors.h"

void TKRBClientDataSet::LoadFromPacket(const QVariant &packet)
{
    const QVariantMap map = packet.toMap();
    m_fields = map.value(QStringLiteral("fields")).toStringList();
    m_rows.clear();
    m_visible.clear();
    m_active = false;
    if (m_fields.isEmpty())
        kqty::raise("数据包没有字段");
    for (const QVariant &row : map.value(QStringLiteral("rows")).toList()) {
        QVariantList values = row.toList();
        if (values.size() != m_fields.size())
            kqty::raise("数据包的记录与字段数不符");
        m_rows.push_back(std::move(values));
    }
    SetFilter(QString());
    m_active = true;
}

int TKRBClientDataSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TKRBClientDataSet::Value(int row, const QString &field) const
{
    const int column = FieldIndex(field);
    if (column < 0)
        kqty::raise("字段 " + field.toStdString() + " 不存在");
    KQTY_ASSERT(row >= 0 && row < RecordCount());
    return m_rows[size_t(m_visible[size_t(row)])].value(column);
}

void TKRBClientDataSet::SetFilter(const QString &filter)
{
    m_visible.clear();
    if (filter.trimmed().isEmpty()) {
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_visible.push_back(int(i));
        return;
    }
    const int equals = filter.indexOf(QLatin1Char('='));
    const int column = equals > 0 ? FieldIndex(filter.left(equals).trimmed()) : -1;
    if (column < 0)
        kqty::raise("过滤条件 " + filter.toStdString() + " 无效");
    const QString wanted = filter.mid(equals + 1).trimmed();
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value(column).toString() == wanted)
            m_visible.push_back(int(i));
}
