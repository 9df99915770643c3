#pragma once
// The page builder: the engine object that turns a template, a data store and parameters into
// result pages. It has the report compiler build the extended matrix and pages it into the page
// container; cancellation and the compiler of the current run are process-wide.
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include "krttranslator.h"
#include <atomic>
#include <functional>
#include <memory>

class CKRTDataStore;
class CKRTDesignMatrix;
class CKRTExtendMatrix;
class CKRTMetaData;
class CKRTPageBuilderAttribs;
class CKRTPageContainer;
class CKRTParameters;
struct IKRTTreeIndentCalculator;

// The report compiler as one run needs it.
class IKRTRunTranslator {
public:
    virtual ~IKRTRunTranslator() = default;
    // A new extended matrix of the design matrix, compiled, extended and calculated; null when
    // the run was cancelled. Extended for paging, a table template may stay translated until
    // restoreTemplate or the translator's end.
    virtual KComPtr<CKRTExtendMatrix> translate(CKRTDesignMatrix *design) = 0;
    virtual void restoreTemplate() {}
    virtual void compile(CKRTDesignMatrix *design, bool buildIndexes) = 0;
    // The translator's own cancel flag, tested between its steps.
    virtual void setCanceled(bool value) = 0;
};

// Where the builder finds the compiler: a factory of translators and the per-row calculation
// the paging thread runs.
struct KRTCompilerHooks {
    std::function<std::unique_ptr<IKRTRunTranslator>(CKRTDataStore *, CKRTParameters *, CKRTMetaData *,
                                                      IKRTProgressEvent *)>
        createTranslator;
    std::function<void(IKRTProgressEvent *, CKRTExtendMatrix *, CKRTMetaData *, int row)> calculateRow;
};

namespace krtpaging {
// The process-wide state of report runs; the compiler's own flags are krtrun's.
std::atomic<bool> &cancelFlag();
// The translator extending a matrix for a builder, or null.
IKRTRunTranslator *currentTranslator();
void setCanceled(bool value);
KRTCompilerHooks &compilerHooks();
// Largest number of pages one run may make; 0 is no limit.
std::atomic<int> &pageCap();

// A translator over the builder's inputs that is the current one while it lives.
class CurrentTranslator {
public:
    CurrentTranslator(CKRTDataStore *store, CKRTParameters *params, CKRTMetaData *meta, IKRTProgressEvent *sink,
                      bool makeCurrent = true);
    ~CurrentTranslator();
    CurrentTranslator(const CurrentTranslator &) = delete;
    CurrentTranslator &operator=(const CurrentTranslator &) = delete;
    IKRTRunTranslator *operator->() const { return m_translator.get(); }
    // No longer the current translator; it lives on for what it still holds.
    void leaveCurrent();

private:
    std::unique_ptr<IKRTRunTranslator> m_translator;
    bool m_current;
};
} // namespace krtpaging

class CKRTPageBuilder : public KInterfaceObject, public IKRTPageBuilder {
public:
    CKRTPageBuilder();
    ~CKRTPageBuilder() override;
    CKRTPageBuilder(const CKRTPageBuilder &) = delete;
    CKRTPageBuilder &operator=(const CKRTPageBuilder &) = delete;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTAttribs *attribs() override;
    IKRTDataStore *dataStore() override;
    IKRTMetaData *metaData() override;
    IKRTProgressEvent *onProgress() override { return m_progress; }
    IKRTPageContainer *pageContainer() override;
    IKRTParameters *parameters() override;
    IKRTExtendMatrix *extendMatrixEx() override;
    // The completed flag: true before the first run and after one that was not cancelled.
    bool canceled() override { return m_completed; }
    void setDataStore(IKRTDataStore *store) override;
    void setMetaData(IKRTMetaData *meta) override;
    void setOnProgress(IKRTProgressEvent *sink) override { m_progress = sink; }
    void setPageContainer(IKRTPageContainer *container) override;
    void setParameters(IKRTParameters *params) override;
    void setCanceled(bool value) override { krtpaging::setCanceled(value); }
    bool execute(IKRTExtendMatrix *matrix) override;
    // The matrix goes to the caller without a reference: the caller takes the first.
    void extend(IKRTExtendMatrix **out) override;
    void compile(IKRTMetaData *meta) override;
    void setTreeIndentCalculator(IKRTTreeIndentCalculator *calc) override { m_indents = calc; }

    CKRTMetaData *metaDataObj() const { return m_meta; }
    CKRTDataStore *dataStoreObj() const { return m_store; }
    CKRTParameters *parametersObj() const { return m_params; }
    CKRTPageContainer *pageContainerObj() const { return m_container; }
    CKRTPageBuilderAttribs *attribsObj() const { return m_attribs.get(); }
    CKRTExtendMatrix *matrixObj() const { return m_matrix; }
    bool ownsMatrix() const { return m_ownsMatrix; }
    void setCompleted(bool value) { m_completed = value; }
    // Lets go of the matrix held.
    void dropMatrix();
    // Destroys the matrix when the builder built it.
    void dropMatrixIfOwned();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void checkInputs() const;
    CKRTDesignMatrix *bodyDesign() const;

    bool m_ownsMatrix = false;
    CKRTMetaData *m_meta = nullptr;
    CKRTDataStore *m_store = nullptr;
    CKRTParameters *m_params = nullptr;
    // Held with one reference, whether built here or the caller's.
    CKRTExtendMatrix *m_matrix = nullptr;
    CKRTPageContainer *m_container = nullptr;
    std::unique_ptr<CKRTPageBuilderAttribs> m_attribs;
    IKRTProgressEvent *m_progress = nullptr;
    bool m_completed = true;
    IKRTTreeIndentCalculator *m_indents = nullptr;
};
