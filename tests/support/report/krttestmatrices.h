#pragma once
// Counted stand-ins for the matrices and the parameter list of a template: every operation
// answers nothing; they exist to be held, handed on and counted.
#include "ikrtmatrix.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QRect>
#include <QString>
#include <QVariant>

// An extended grid.
class KRTTestExtendMatrix : public KInterfaceObject, public IKRTExtendMatrix {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    int32_t colCount() override { return 0; }
    int32_t colTags(int32_t) override { return 0; }
    int32_t colWidths(int32_t) override { return 0; }
    int32_t rowCount() override { return 0; }
    int32_t rowHeights(int32_t) override { return 0; }
    int32_t rowLevels(int32_t) override { return 0; }
    int32_t rowTags(int32_t) override { return 0; }
    void setColTags(int32_t, int32_t) override {}
    void setRowLevels(int32_t, int32_t) override {}
    void setRowTags(int32_t, int32_t) override {}
    void deleteCol(int32_t) override {}
    void deleteCols(int32_t, int32_t) override {}
    void deleteRow(int32_t) override {}
    void deleteRows(int32_t, int32_t) override {}
    void insertCol(int32_t) override {}
    void insertCols(int32_t, int32_t) override {}
    void insertRow(int32_t) override {}
    void insertRows(int32_t, int32_t) override {}
    void merge(int32_t, int32_t, int32_t, int32_t) override {}
    void setColCount(int32_t) override {}
    void setColWidths(int32_t, int32_t) override {}
    void setRowCount(int32_t) override {}
    void setRowHeights(int32_t, int32_t) override {}
    void unMerge(int32_t, int32_t, int32_t, int32_t) override {}
    void moveRow(int32_t, int32_t) override {}
    void moveCol(int32_t, int32_t) override {}
    int32_t fixedCols() override { return 0; }
    int32_t fixedRows() override { return 0; }
    void setFixedCols(int32_t) override {}
    void setFixedRows(int32_t) override {}
    IKRTExtendCell *cells(int32_t, int32_t) override { return nullptr; }
    IKRTExtendCell *cellsByNotation(const QString &) override { return nullptr; }
    bool colVisibles(int32_t) override { return false; }
    IKRTDesignMatrix *designMatrix() override { return nullptr; }
    IKRTExtendCell *mergedCells(int32_t, int32_t) override { return nullptr; }
    int32_t rowVisibleLevels(int32_t) override { return 0; }
    bool rowVisibles(int32_t) override { return false; }
    bool rowExpanded(int32_t) override { return false; }
    void setRowExpanded(int32_t, bool) override {}
    void setCells(int32_t, int32_t, IKRTExtendCell *) override {}
    void setColVisibles(int32_t, bool) override {}
    void setRowVisibleLevels(int32_t, int32_t) override {}
    void setRowVisibles(int32_t, bool) override {}
    bool rowPageBreaks(int32_t) override { return false; }
    void setRowPageBreaks(int32_t, bool) override {}
    bool colPageBreaks(int32_t) override { return false; }
    void setColPageBreaks(int32_t, bool) override {}
    void calcDependedCell(IKRTExtendCell *) override {}
    bool isPageTotalRows(int32_t) override { return false; }
    int32_t designColWidth(int32_t) override { return 0; }
    int32_t designRowHeigh(int32_t) override { return 0; }
    int32_t designRows(int32_t) override { return 0; }
    void setDesignColWidth(int32_t, int32_t) override {}
    void setDesignRowHeigh(int32_t, int32_t) override {}
    void calcAndAdjustColWidth(int32_t) override {}
    void calcAndAdjustRowHeight(int32_t) override {}
    bool canSort() override { return false; }
};

// A design grid.
class KRTTestDesignMatrix : public KInterfaceObject, public IKRTDesignMatrix {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    int32_t colCount() override { return 0; }
    int32_t colTags(int32_t) override { return 0; }
    int32_t colWidths(int32_t) override { return 0; }
    int32_t rowCount() override { return 0; }
    int32_t rowHeights(int32_t) override { return 0; }
    int32_t rowLevels(int32_t) override { return 0; }
    int32_t rowTags(int32_t) override { return 0; }
    void setColTags(int32_t, int32_t) override {}
    void setRowLevels(int32_t, int32_t) override {}
    void setRowTags(int32_t, int32_t) override {}
    void deleteCol(int32_t) override {}
    void deleteCols(int32_t, int32_t) override {}
    void deleteRow(int32_t) override {}
    void deleteRows(int32_t, int32_t) override {}
    void insertCol(int32_t) override {}
    void insertCols(int32_t, int32_t) override {}
    void insertRow(int32_t) override {}
    void insertRows(int32_t, int32_t) override {}
    void merge(int32_t, int32_t, int32_t, int32_t) override {}
    void setColCount(int32_t) override {}
    void setColWidths(int32_t, int32_t) override {}
    void setRowCount(int32_t) override {}
    void setRowHeights(int32_t, int32_t) override {}
    void unMerge(int32_t, int32_t, int32_t, int32_t) override {}
    void moveRow(int32_t, int32_t) override {}
    void moveCol(int32_t, int32_t) override {}
    int32_t fixedCols() override { return 0; }
    int32_t fixedRows() override { return 0; }
    void setFixedCols(int32_t) override {}
    void setFixedRows(int32_t) override {}
    IKRTDesignCell *cells(int32_t, int32_t) override { return nullptr; }
    IKRTDesignCell *cellsByNotation(const QString &) override { return nullptr; }
    bool colIsPageTotals(int32_t) override { return false; }
    IKRTExprParser *exprParser() override { return nullptr; }
    IKRTDesignCell *mergedCells(int32_t, int32_t) override { return nullptr; }
    QString rowLevelExpr(int32_t) override { return QString(); }
    QString rowExpandExpr(int32_t) override { return QString(); }
    KRTRowType rowType(int32_t) override { return KRTRowType(0); }
    void setCells(int32_t, int32_t, IKRTDesignCell *) override {}
    void setColIsPageTotals(int32_t, bool) override {}
    void setRowLevelExpr(int32_t, const QString &) override {}
    void setRowExpandExpr(int32_t, const QString &) override {}
    void setRowType(int32_t, KRTRowType) override {}
};

// A parameter list.
class KRTTestParameters : public KInterfaceObject, public IKRTParameters {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    IKRTParameter *add(const QString &, KRTDataType) override { return nullptr; }
    int32_t count() override { return 0; }
    IKRTParameter *item(int32_t) override { return nullptr; }
    IKRTParameter *itemByName(const QString &) override { return nullptr; }
    int32_t indexOf(const QString &) override { return 0; }
    void clear() override {}
    void Delete(int32_t) override {}
    QString xML() override { return QString(); }
    void setXML(const QString &) override {}
};
