#pragma once
// Merges equal bars of a floor: the bars in a stable order over the sort fields, then each one
// equal to the last kept one adds its count to it.
#include "krbedopagemanager.h"
#include <QString>
#include <vector>

class TKRBMergeSameBarRecord {
public:
    static const char *const kSortFields; // "OwnerID;DiameterID;BarLevel;BarType;SingleLength;BarPicID;Params"

    TKRBMergeSameBarRecord() { SetSortFields(QString::fromLatin1(kSortFields)); }
    // Field names of the bar record separated by ";", ascending; unknown names raise.
    void SetSortFields(const QString &fields);
    std::vector<TKRBBarQtyRecord> Merge(const std::vector<TKRBBarQtyRecord> &bars) const;

    static bool SameBar(const TKRBBarQtyRecord &a, const TKRBBarQtyRecord &b);

private:
    std::vector<int> m_sortFields;
};
