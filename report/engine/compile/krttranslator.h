#pragma once
// The report compiler of one run: table regions written into column-1 expressions, every
// expression of the design grid compiled, the list cells ordered by their dependencies,
// extended over the records into an extended grid, and every extended cell calculated.
#include "com/kcombase.h"
#include "krtcomptr.h"
#include "krtprogressevent.h"
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct IKRTDataStore;
struct IKRTMetaData;
struct IKRTParameters;
class CKRTDataStore;
class CKRTDesignCell;
class CKRTDesignMatrix;
class CKRTExtendCell;
class CKRTExtendMatrix;
class CKRTParameters;
class CKRTTableDesignMatrix;
class CKRTTableRegion;

namespace krtrun {
// Set from any thread to stop a compile and extension between steps.
bool translatorCanceled();
void setTranslatorCanceled(bool value);
// True while the page builder extends a grid for paging: most calculation moves to paging.
bool pagingExtend();
void setPagingExtend(bool value);
} // namespace krtrun

class CKRTCellJobQueue;

class CKRTTranslator {
public:
    CKRTTranslator(IKRTDataStore *dataStore, IKRTParameters *parameters, IKRTMetaData *metaData);
    virtual ~CKRTTranslator();
    CKRTTranslator(const CKRTTranslator &) = delete;
    CKRTTranslator &operator=(const CKRTTranslator &) = delete;

    // The whole run: translate, compile and extend. A table grid is given back without its
    // generated column-1 settings on every exit, except when the grid is extended for paging:
    // then they stay until restoreTemplate or the translator's end. On failure `out` is null
    // and the error passes.
    bool translate(CKRTDesignMatrix *design, KComPtr<CKRTExtendMatrix> &out);
    // Puts back a table grid that translate left translated for paging.
    void restoreTemplate();
    // 0 for a grid without rows or columns; otherwise the answer carries nothing.
    int compile(CKRTDesignMatrix *design, bool buildIndexes);
    // A new extended grid, or null for an empty grid or a cancelled run.
    KComPtr<CKRTExtendMatrix> extend(CKRTDesignMatrix *design);

    void buildCompilePlan(CKRTExtendMatrix *matrix);
    void extendCells(CKRTExtendMatrix *matrix);

    // The calculation phases, in the order `extend` runs them.
    void prepareFormats(CKRTDesignMatrix *design);
    void calculateValues(CKRTExtendMatrix *matrix);
    void calculateRowInfo(CKRTExtendMatrix *matrix);
    void calculateOptions(CKRTExtendMatrix *matrix);
    void recalculateLateCells(CKRTExtendMatrix *matrix);
    void calculateVisibleLevels(CKRTExtendMatrix *matrix);
    void calculateFormats(CKRTExtendMatrix *matrix);
    void finishLayout(CKRTExtendMatrix *matrix);
    void clearListNumberFlags(CKRTExtendMatrix *matrix);

    // The list cells to extend, in dependency order (first to extend first).
    const std::vector<CKRTExtendCell *> &compilePlan() const { return m_plan; }
    bool hasLateCells() const { return m_lateCells; }

    IKRTProgressEvent *progressSink = nullptr;

private:
    void report(const QString &message, int number = 0);
    void bindExpressionContexts(CKRTDesignMatrix *design, CKRTExtendMatrix *matrix);
    void compileValues(CKRTDesignMatrix *design);
    void compileDisplayAndFormats(CKRTDesignMatrix *design);
    void compileOptions(CKRTDesignMatrix *design);
    void compileRowColProperties(CKRTDesignMatrix *design);
    void classifyCells(CKRTDesignMatrix *design);

    struct TableSnapshot;
    std::unique_ptr<TableSnapshot> m_pending;
    CKRTDesignMatrix *m_pendingDesign = nullptr;
    IKRTDataStore *m_dataStore;
    IKRTParameters *m_parameters;
    IKRTMetaData *m_metaData;
    std::vector<CKRTExtendCell *> m_plan;
    bool m_lateCells = false;
};

// Whether a cell's value or display expression names a macro that depends on the final layout.
bool krtNeedsLateCalculation(CKRTDesignCell *cell);

// Per row, for the calculation thread of paging.
void krtCalculateRowValues(int row, CKRTExtendMatrix *matrix);
void krtCalculateRowFormats(IKRTProgressEvent *sink, CKRTExtendMatrix *matrix, IKRTMetaData *metaData, int row);

// Table regions into column-1 settings, and back.
void krtTranslateTableRegions(CKRTTableDesignMatrix *matrix, CKRTDataStore *store);
void krtClearTableTranslation(CKRTDesignMatrix *matrix, CKRTDataStore *store);
// The pieces of a region's expansion text.
QString krtRegionFilterText(CKRTTableRegion *region, CKRTDataStore *store);
QString krtRegionSortText(CKRTTableRegion *region, CKRTDataStore *store);
