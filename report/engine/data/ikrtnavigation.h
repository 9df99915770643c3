#pragma once
// How the extended grid is walked from one instance to another: the master instances of a cell,
// its place among its siblings, and the instances of a design cell under a master instance. The
// extend matrix answers it; the lookup of cell references relies on nothing else.
#include "ikrtmatrix.h"
#include <QList>

// Rows a question is limited to: those from firstRow to lastRow and the rows listed.
struct KRTRowWindow {
    int32_t firstRow = 0;
    int32_t lastRow = -1;
    QList<int32_t> rows;
    bool holds(int32_t row) const { return (row >= firstRow && row <= lastRow) || rows.contains(row); }
};

class IKRTExtendNavigation {
public:
    // The instance of the design cell in the cell's left (top) master chain, from its master on;
    // null when there is none.
    virtual IKRTExtendCell *leftMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) = 0;
    virtual IKRTExtendCell *topMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) = 0;
    // The index among its sibling instances, -1 when it has none; the sibling at an index or null.
    virtual int32_t instanceIndex(IKRTExtendCell *cell) = 0;
    virtual IKRTExtendCell *siblingAt(IKRTExtendCell *cell, int32_t index) = 0;
    // The instance of a design cell that is not one of the cell's masters, reached in the row
    // (column) direction; null when there is none.
    virtual IKRTExtendCell *instanceFromRow(IKRTExtendCell *cell, IKRTDesignCell *design) = 0;
    virtual IKRTExtendCell *instanceFromCol(IKRTExtendCell *cell, IKRTDesignCell *design) = 0;
    // The instances of the design cell extended under a left (top) master instance, in grid
    // order (row by row, each row from the left).
    virtual QList<IKRTExtendCell *> instancesUnderLeft(IKRTExtendCell *master, IKRTDesignCell *design) = 0;
    virtual QList<IKRTExtendCell *> instancesUnderTop(IKRTExtendCell *master, IKRTDesignCell *design) = 0;
    // The same, keeping only the instances whose row the window holds.
    virtual QList<IKRTExtendCell *> instancesUnderLeftIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                         const KRTRowWindow &window) = 0;
    virtual QList<IKRTExtendCell *> instancesUnderTopIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                        const KRTRowWindow &window) = 0;

protected:
    ~IKRTExtendNavigation() = default;
};
