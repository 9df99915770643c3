#include "krbdiamdict.h"
#include "kqtyerrors.h"
#include "krbclientdataset.h"
#include <algorithm>
#include <cmath>

TKRBDiamDicts::TKRBDiamDicts(TKRBClientDataSet *diameters, TKRBClientDataSet *grades)
{
    KQTY_ASSERT(diameters != nullptr && diameters->Active());
    KQTY_ASSERT(grades != nullptr && grades->Active());
    for (int row = 0; row < diameters->RecordCount(); ++row) {
        const int32_t id = diameters->Value(row, QStringLiteral("DiamID")).toInt();
        const double diameter = diameters->Value(row, QStringLiteral("Diameter")).toDouble();
        const QString description = diameters->Value(row, QStringLiteral("Description")).toString();
        grades->SetFilter(QStringLiteral("DiamID = %1").arg(id));
        uint32_t mask = 0;
        for (int g = 0; g < grades->RecordCount(); ++g) {
            const int level = grades->Value(g, QStringLiteral("BarLevel")).toInt();
            if (level >= 0 && level < 32)
                mask |= uint32_t(1) << level;
        }
        grades->SetFilter(QString());
        m_items.emplace_back(new TKRBDiamDict(id, float(diameter), mask, description));
    }
}

IKRBDiamDict *TKRBDiamDicts::ItemByIndex(int32_t index)
{
    KQTY_ASSERT(index >= 0 && index < Count());
    return m_items[size_t(index)].get();
}

IKRBDiamDict *TKRBDiamDicts::ItemByID(int32_t id)
{
    for (const auto &item : m_items)
        if (item->DiamID() == id)
            return item.get();
    return nullptr;
}

bool TKRBDiamDicts::SameDiameter(float a, float b)
{
    const float tolerance = std::max(std::min(std::fabs(a), std::fabs(b)) * 0.0001f, 0.0001f);
    return std::fabs(a - b) <= tolerance; // no figure summed: a tolerance comparison
}

int32_t TKRBDiamDicts::IDByDiameter(float diameter)
{
    for (const auto &item : m_items)
        if (SameDiameter(item->Diameter(), diameter))
            return item->DiamID();
    return -1;
}

int32_t TKRBDiamDicts::IDByDescription(const QString &description)
{
    for (const auto &item : m_items)
        if (item->Description().compare(description, Qt::CaseInsensitive) == 0)
            return item->DiamID();
    return -1;
}
