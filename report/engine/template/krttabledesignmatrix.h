#pragma once
// The design grids of table and cross-tab report items. A table grid divides its rows into
// table regions, lays them out over the rows, keeps their names unique and stores them.
#include "krtdesignmatrix.h"
#include "krtregions.h"
#include <QString>
#include <vector>

class CKRTCrossDesignMatrix : public CKRTDesignMatrix {
public:
    using CKRTDesignMatrix::CKRTDesignMatrix;
};

class CKRTTableDesignMatrix : public CKRTDesignMatrix {
public:
    CKRTTableDesignMatrix();
    CKRTTableDesignMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount, int rowCount);
    ~CKRTTableDesignMatrix() override;

    int regionCount() const { return int(m_regions.size()); }
    // std::out_of_range outside the list.
    CKRTRegion *regionAt(int index) const { return m_regions.at(size_t(index)); }
    CKRTRegion *regionByName(const QString &name) const;
    // The matrix takes the region.
    void addRegion(CKRTRegion *region);
    // A table region leaves with its nested tables, and they are destroyed; a part is dropped
    // by its table.
    void removeRegion(CKRTRegion *region);
    void layoutRegions();
    CKRTRegion *regionAtRow(int row) const;
    QString regionPath(CKRTRegion *region) const;
    bool isRegionNameUnique(CKRTRegion *region) const;
    void makeRegionNamesUnique();

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    bool ownsRegions = true;

private:
    void clearRegions();

    std::vector<CKRTRegion *> m_regions;
};
