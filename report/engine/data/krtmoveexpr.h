#pragma once
// Which extended instance a cell reference means: by default the instance sharing the computed
// cell's masters, or, with an offset list in braces (A1{+1}, A1{B1:2;-1}), the instance reached
// by moving along the master chains. The move expression parses, writes back and applies the
// offset list; the locator holds the master instances the instance is sought under.
#include "ikrtmatrix.h"
#include "ikrtnavigation.h"
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class CKRTCellVar;

struct KRTOffsetItem {
    enum Kind : int32_t { Absolute = 0, Relative = 1, None = 2 };
    int32_t offset = 0;
    int32_t kind = None;
    IKRTDesignCell *cell = nullptr;
};

class CKRTCellVariant {
public:
    CKRTCellVariant() = default;
    CKRTCellVariant(IKRTExtendCell *currentCell, IKRTDesignCell *designCell, IKRTExtendMatrix *extendMatrix);
    virtual ~CKRTCellVariant() = default;
    void computeEntries();

    IKRTExtendCell *currentCell = nullptr;
    IKRTDesignCell *designCell = nullptr;
    IKRTExtendCell *leftEntry = nullptr;
    IKRTExtendCell *topEntry = nullptr;
    IKRTExtendMatrix *extendMatrix = nullptr;
};

class CKRTMoveExpr {
public:
    CKRTMoveExpr() = default;
    CKRTMoveExpr(IKRTDesignMatrix *designMatrix, IKRTDesignCell *designCell);
    explicit CKRTMoveExpr(const QString &text);
    virtual ~CKRTMoveExpr() = default;

    void parse(const QString &text);
    QString text() const;
    void apply(CKRTCellVariant &locator);

    void setCurrentCell(IKRTExtendCell *cell) { m_currentCell = cell; }
    void setDesignMatrix(IKRTDesignMatrix *matrix) { m_designMatrix = matrix; }
    void setDesignCell(IKRTDesignCell *cell) { m_designCell = cell; }
    void setExtendMatrix(IKRTExtendMatrix *matrix) { m_extendMatrix = matrix; }
    const std::vector<KRTOffsetItem> &xItems() const { return m_xItems; }
    const std::vector<KRTOffsetItem> &yItems() const { return m_yItems; }

private:
    KRTOffsetItem parseItem(const QString &piece) const;
    // False when no instance is reached; the locator is then cleared.
    bool move(std::vector<KRTOffsetItem> &items, bool rows, IKRTExtendCell *&entry);

    IKRTExtendCell *m_currentCell = nullptr;
    IKRTDesignMatrix *m_designMatrix = nullptr;
    IKRTDesignCell *m_designCell = nullptr;
    IKRTExtendMatrix *m_extendMatrix = nullptr;
    std::vector<KRTOffsetItem> m_xItems;
    QString m_text;
    std::vector<KRTOffsetItem> m_yItems;
};

// The navigation of an extend matrix, or null when it answers none.
IKRTExtendNavigation *krtNavigationOf(IKRTExtendMatrix *matrix);
// Whether master is in cell's left (top) master chain, the cell itself excluded. A cyclic chain
// raises.
bool krtIsLeftMasterOf(IKRTDesignCell *master, IKRTDesignCell *cell);
bool krtIsTopMasterOf(IKRTDesignCell *master, IKRTDesignCell *cell);
IKRTExtendCell *krtFindInstance(const CKRTCellVariant &locator);
void krtCollectInstances(const CKRTCellVariant &locator, QList<IKRTExtendCell *> &out);
// Every instance the locator means whose row the window holds, in the same order.
void krtCollectInstancesIn(const CKRTCellVariant &locator, const KRTRowWindow &window, QList<IKRTExtendCell *> &out);
// Fills the locator for the cell variable in its parser's current context.
void krtLocate(CKRTCellVar *cellVar, const QString &offsetText, CKRTCellVariant &locator);
