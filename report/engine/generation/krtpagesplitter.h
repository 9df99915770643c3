#pragma once
// One paging run: the extended matrix of a report cut into result pages with repeated titles,
// breaks, column bands, page totals, page headers and footers and fill rows. A calculation
// thread evaluates the rows ahead of the paging loop and hands each over through its semaphore.
#include "krtcomptr.h"
#include <QList>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

class CKRTContainerHelper;
class CKRTDataStore;
class CKRTExtendMatrix;
class CKRTMetaData;
class CKRTPageBuilder;
class CKRTPageBuilderAttribs;
class CKRTPageContainer;
class CKRTPagePatterns;
class CKRTParameters;
class CKRTPrevMatrix;
struct IKRTProgressEvent;
struct IKRTTreeIndentCalculator;

namespace krtpaging {
// Held while expressions are evaluated: the calculation thread takes it per row, the paging
// thread while it works on a row it was handed, so no two evaluations ever overlap.
QMutex &evaluationLock();
} // namespace krtpaging

class CKRTCalcExprThread : public QThread {
public:
    CKRTCalcExprThread(CKRTExtendMatrix *matrix, CKRTMetaData *meta);
    ~CKRTCalcExprThread() override;
    // Ends the work after the current row; every row still waiting is released.
    void stop() { m_stop = true; }
    // The first failure of a row's evaluation; read after the row's semaphore.
    std::exception_ptr error() const { return m_error; }

protected:
    void run() override;

private:
    CKRTExtendMatrix *m_matrix;
    CKRTMetaData *m_meta;
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_error;
};

class CKRTPageSplitter {
public:
    explicit CKRTPageSplitter(CKRTPageBuilder *builder);
    // Stops and joins the calculation thread before anything it reads can go.
    ~CKRTPageSplitter();
    CKRTPageSplitter(const CKRTPageSplitter &) = delete;
    CKRTPageSplitter &operator=(const CKRTPageSplitter &) = delete;

    // True when the run completed, false when it was cancelled.
    bool run(IKRTTreeIndentCalculator *indents);

    CKRTContainerHelper *helper() const { return m_helper.get(); }
    CKRTPagePatterns *patterns() const { return m_patterns.get(); }

private:
    void extendPageBands();
    CKRTExtendMatrix *bandMatrix(bool header, int pageRow) const;
    // False when the run stopped early (cancelled or a single page row).
    void splitBody(IKRTTreeIndentCalculator *indents);
    void makeReady(int row, QMutexLocker *held);
    void startPageRow();
    void finishPageRow(int from, int to);
    void fillWithEmptyRows();
    void applyRims();
    void placePages();
    void moveTotalRowsDown();
    void evaluatePageCells();
    int rowKind(CKRTPrevMatrix *grid, int gridRow, int *sourceRow) const;
    void stopThread();
    // Result cells of this run's pages let go of the extended cells of matrices about to go.
    void clearSourceLinks(bool bodyGrids);
    void progress(const QString &text, int pages, bool final) const;
    CKRTPrevMatrix *currentBodyGrid(int band) const;

    CKRTMetaData *m_meta;
    CKRTDataStore *m_store;
    CKRTParameters *m_params;
    CKRTPageBuilder *m_builder;
    std::unique_ptr<CKRTContainerHelper> m_helper;
    CKRTPageContainer *m_container;
    std::unique_ptr<CKRTPagePatterns> m_patterns;
    std::vector<KComPtr<CKRTExtendMatrix>> m_headers;
    std::vector<KComPtr<CKRTExtendMatrix>> m_footers;
    CKRTExtendMatrix *m_matrix;
    CKRTPageBuilderAttribs *m_attribs;
    IKRTProgressEvent *m_progress;
    IKRTTreeIndentCalculator *m_indents = nullptr;
    std::unique_ptr<CKRTCalcExprThread> m_thread;

    // The paging loop.
    QVector<int> m_titleRows;
    int m_blockStart = 0;
    int m_firstTotalRow = 0;
    bool m_firstRowOnPage = true;
    bool m_breakPending = false;
    int m_firstPage = 0;
    int m_bodyGrid = 0;
    int m_firstNewPage = 0;
    enum class Stop { None, Cancelled, SinglePageRow } m_stopped = Stop::None;
};
