/*
 * Turns a template, a data store and parameters into result pages. execute takes an extended
 * matrix from the caller or has a translator build one, lets CKRTPageSplitter page it, then
 * announces the container and reports progress. The run flag, the cancel flag, the page cap and
 * the current translator are process-wide, so a cancel from elsewhere reaches the extending step
 * through the translator slot. Guard objects take these marks back on leaving, also by exception.
 * The builder holds its own reference to the matrix and cuts the result cells' links into it
 * before the last reference goes.
 */
#include "krtpagebuilder.h"
#include "krtattribs.h"
#include "krtbands.h"
#include "krtreportitem.h"
#include "krtdatastore.h"
#include "krterrors.h"
#include "krtextendmatrix.h"
#include "krtmetadata.h"
#include "krtpagecontainer.h"
#include "krtprevmatrix.h"
#include "krtpagesplitter.h"
#include "krtparameters.h"
#include <QString>

namespace krtpaging {

std::atomic<bool> &cancelFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<int> &pageCap()
{
    static std::atomic<int> cap{0};
    return cap;
}

namespace {
std::atomic<IKRTRunTranslator *> &currentSlot()
{
    static std::atomic<IKRTRunTranslator *> slot{nullptr};
    return slot;
}
// One report run per process.
std::atomic<bool> &runningFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

IKRTRunTranslator *currentTranslator() { return currentSlot(); }

// The flag is what translators made later copy; the one extending now has to be told separately,
// as its steps test a flag of their own. Passing false takes a cancel back in both places.
void setCanceled(bool value)
{
    cancelFlag() = value;
    if (IKRTRunTranslator *t = currentSlot())
        t->setCanceled(value);
}

namespace {
// The report compiler of the engine behind the builder's seam.
class CompilerTranslator : public IKRTRunTranslator {
public:
    CompilerTranslator(CKRTDataStore *store, CKRTParameters *params, CKRTMetaData *meta, IKRTProgressEvent *sink)
        : m_translator(store, params, meta ? static_cast<IKRTMetaData2 *>(meta) : nullptr)
    {
        m_translator.progressSink = sink;
    }
    KComPtr<CKRTExtendMatrix> translate(CKRTDesignMatrix *design) override
    {
        KComPtr<CKRTExtendMatrix> out;
        m_translator.translate(design, out);
        return out;
    }
    void restoreTemplate() override { m_translator.restoreTemplate(); }
    void compile(CKRTDesignMatrix *design, bool buildIndexes) override { m_translator.compile(design, buildIndexes); }
    void setCanceled(bool value) override { krtrun::setTranslatorCanceled(value); }

private:
    CKRTTranslator m_translator;
};
} // namespace

// The defaults are built on the first call. The reference returned is to the one shared object, so
// assigning to a member replaces that step for the whole process.
KRTCompilerHooks &compilerHooks()
{
    static KRTCompilerHooks hooks = [] {
        KRTCompilerHooks h;
        h.createTranslator = [](CKRTDataStore *store, CKRTParameters *params, CKRTMetaData *meta, IKRTProgressEvent *sink) {
            return std::unique_ptr<IKRTRunTranslator>(new CompilerTranslator(store, params, meta, sink));
        };
        h.calculateRow = [](IKRTProgressEvent *sink, CKRTExtendMatrix *matrix, CKRTMetaData *meta, int row) {
            krtCalculateRowValues(row, matrix);
            krtCalculateRowFormats(sink, matrix, meta ? static_cast<IKRTMetaData2 *>(meta) : nullptr, row);
        };
        return h;
    }();
    return hooks;
}

CurrentTranslator::CurrentTranslator(CKRTDataStore *store, CKRTParameters *params, CKRTMetaData *meta,
                                     IKRTProgressEvent *sink, bool makeCurrent)
    : m_current(makeCurrent)
{
    if (!compilerHooks().createTranslator)
        krtError(QStringLiteral("the report compiler is not available"), -1);
    m_translator = compilerHooks().createTranslator(store, params, meta, sink);
    if (!m_translator)
        krtError(QStringLiteral("the report compiler is not available"), -1);
    // The compiler's flag follows the run's, so a cancel left from an earlier run stops none.
    m_translator->setCanceled(cancelFlag());
    if (m_current)
        currentSlot() = m_translator.get();
}

// This body runs before m_translator is destroyed, so the slot is emptied while the object it
// names still lives.
CurrentTranslator::~CurrentTranslator() { leaveCurrent(); }

void CurrentTranslator::leaveCurrent()
{
    // Clears the slot only while it still names this translator; one made current later keeps its
    // place. With m_current false a second call, such as the destructor's after an explicit leave,
    // does nothing.
    if (m_current && currentSlot() == m_translator.get())
        currentSlot() = nullptr;
    m_current = false;
}

} // namespace krtpaging

namespace {

// A value that is null or not an Impl empties the slot. The new reference is taken before the old
// one is dropped: storing the object already held, at count 1, goes 1, 2, 1, where the reverse
// order would destroy it at 0.
template <class Impl, class Intf> void builderStore(Impl *&slot, Intf *value)
{
    Impl *impl = dynamic_cast<Impl *>(value);
    if (impl)
        impl->AddRef();
    if (slot)
        slot->Release();
    slot = impl;
}

// The pointer returned carries a reference of its own, which the caller has to release.
template <class Intf, class Impl> Intf *builderHand(Impl *held)
{
    if (!held)
        return nullptr;
    held->AddRef();
    return static_cast<Intf *>(held);
}

// Clears the run flag however execute leaves.
class RunGuard {
public:
    explicit RunGuard(std::atomic<bool> &flag) : m_flag(flag)
    {
        // exchange sets the flag and tells its old value in one step, so two threads cannot both
        // start. When it was already set the constructor throws, the destructor does not run, and
        // the flag of the run in progress stays set.
        if (m_flag.exchange(true))
            krtError(QString::fromUtf8("另一个报表正在生成，不能同时生成两个报表"), -1);
    }
    ~RunGuard() { m_flag = false; }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

private:
    std::atomic<bool> &m_flag;
};

// Marks an extension as one made for paging and takes the mark back even when translate throws, so
// a later plain extend does not inherit it.
class PagingExtendGuard {
public:
    PagingExtendGuard() { krtrun::setPagingExtend(true); }
    ~PagingExtendGuard() { krtrun::setPagingExtend(false); }
    PagingExtendGuard(const PagingExtendGuard &) = delete;
    PagingExtendGuard &operator=(const PagingExtendGuard &) = delete;
};

} // namespace

// Cancellation is process-wide, so a cancel left by another builder is cleared here, both in the
// flag and in a translator that is current.
CKRTPageBuilder::CKRTPageBuilder() : m_attribs(new CKRTPageBuilderAttribs)
{
    krtpaging::cancelFlag() = false;
    if (IKRTRunTranslator *t = krtpaging::currentTranslator())
        t->setCanceled(false);
}

CKRTPageBuilder::~CKRTPageBuilder()
{
    // Has to come while m_container is still held: dropMatrix walks its pages to cut the links
    // into the matrix.
    dropMatrix();
    builderStore<CKRTMetaData, IKRTMetaData>(m_meta, nullptr);
    builderStore<CKRTDataStore, IKRTDataStore>(m_store, nullptr);
    builderStore<CKRTParameters, IKRTParameters>(m_params, nullptr);
    builderStore<CKRTPageContainer, IKRTPageContainer>(m_container, nullptr);
}

HRESULT CKRTPageBuilder::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageBuilder) {
        *out = static_cast<IKRTPageBuilder *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKRTAttribs *CKRTPageBuilder::attribs()
{
    if (!m_attribs)
        return nullptr;
    m_attribs->AddRef();
    return m_attribs.get();
}

IKRTDataStore *CKRTPageBuilder::dataStore() { return builderHand<IKRTDataStore>(m_store); }
IKRTMetaData *CKRTPageBuilder::metaData() { return m_meta ? builderHand<IKRTMetaData2>(m_meta) : nullptr; }
IKRTPageContainer *CKRTPageBuilder::pageContainer() { return builderHand<IKRTPageContainer>(m_container); }
IKRTParameters *CKRTPageBuilder::parameters() { return builderHand<IKRTParameters>(m_params); }
IKRTExtendMatrix *CKRTPageBuilder::extendMatrixEx() { return builderHand<IKRTExtendMatrix2>(m_matrix); }

void CKRTPageBuilder::setDataStore(IKRTDataStore *store) { builderStore(m_store, store); }
void CKRTPageBuilder::setMetaData(IKRTMetaData *meta) { builderStore(m_meta, meta); }
void CKRTPageBuilder::setPageContainer(IKRTPageContainer *container) { builderStore(m_container, container); }
void CKRTPageBuilder::setParameters(IKRTParameters *params) { builderStore(m_params, params); }

// The release at the end destroys the matrix only if the builder holds the last reference, so the
// container's cells are searched at count 1 alone. At a higher count the matrix lives on and the
// links into it stay usable.
void CKRTPageBuilder::dropMatrix()
{
    CKRTExtendMatrix *old = m_matrix;
    // Result cells must not outlive the extended cells they link to.
    if (old && m_container && old->refCount() == 1)
        for (int k = 0; k < m_container->pageCount(); ++k) {
            CKRTPage *page = m_container->pageAt(k);
            for (int g = 0; g < page->gridCount(); ++g) {
                CKRTPrevMatrix *grid = page->gridAt(g);
                for (int r = 0; r < grid->rowCount(); ++r)
                    for (int c = 0; c < grid->colCount(); ++c) {
                        CKRTPrevCell *cell = grid->cellAt(c, r);
                        auto *source = static_cast<CKRTExtendCell *>(cell->sourceCell());
                        if (source && source->extendOwner() == old)
                            cell->setSourceCell(nullptr);
                    }
            }
        }
    m_matrix = nullptr;
    m_ownsMatrix = false;
    if (old)
        old->Release();
}

void CKRTPageBuilder::dropMatrixIfOwned()
{
    if (m_ownsMatrix)
        dropMatrix();
}

// The container is not tested, as extend and compile work without one; execute tests it itself.
void CKRTPageBuilder::checkInputs() const
{
    if (!m_store)
        krtError(QString::fromUtf8("DataStore不能为空"), -1);
    if (!m_params)
        krtError(QString::fromUtf8("Parameters不能为空"), -1);
    if (!m_meta)
        krtError(QString::fromUtf8("MetaData不能为空"), -1);
}

// Reads m_meta unchecked, so checkInputs has to come first.
CKRTDesignMatrix *CKRTPageBuilder::bodyDesign() const
{
    CKRTDetailBand *body = m_meta->detailBandObj();
    CKRTDesignMatrix *design = body ? body->designMatrixObj() : nullptr;
    if (!design)
        krtError(QString::fromUtf8("报表主体没有表格"), -1);
    return design;
}

void CKRTPageBuilder::extend(IKRTExtendMatrix **out)
{
    checkInputs();
    CKRTDesignMatrix *design = bodyDesign();
    KComPtr<CKRTExtendMatrix> built;
    {
        // The scope ends the translator, and with it its place in the slot, before the matrix is
        // handed out.
        krtpaging::CurrentTranslator translator(m_store, m_params, m_meta, m_progress);
        built = translator->translate(design);
    }
    CKRTExtendMatrix *matrix = built.Detach();
    // Handed out holding no reference: the caller's wrapper takes the first.
    if (matrix)
        matrix->doRelease();
    if (out)
        *out = matrix ? static_cast<IKRTExtendMatrix2 *>(matrix) : nullptr;
    if (matrix && m_progress)
        m_progress->progress(QString::fromUtf8("报表扩展完成..."), matrix->rowCount(), 0, true);
}

void CKRTPageBuilder::compile(IKRTMetaData *meta)
{
    checkInputs();
    auto *target = dynamic_cast<CKRTMetaData *>(meta);
    if (!target)
        krtError(QString::fromUtf8("MetaData不能为空"), -1);
    CKRTDetailBand *body = target->detailBandObj();
    CKRTDesignMatrix *design = body ? body->designMatrixObj() : nullptr;
    // A template without a body table has nothing to compile and is accepted, whereas extend
    // raises an error for it.
    if (!design)
        return;
    // Works with the builder's store and parameters but on the template passed in. The false keeps
    // this translator out of the slot.
    krtpaging::CurrentTranslator translator(m_store, m_params, target, m_progress, false);
    translator->compile(design, true);
}

bool CKRTPageBuilder::execute(IKRTExtendMatrix *given)
{
    RunGuard running(krtpaging::runningFlag());
    if (!m_container)
        krtError(QString::fromUtf8("PageContainer不能为空"), -1);
    // The translator of a matrix built here outlives paging: paging calculates from the
    // template as the translator left it, and the translator puts it back at its end.
    std::unique_ptr<krtpaging::CurrentTranslator> translator;
    if (given) {
        auto *matrix = dynamic_cast<CKRTExtendMatrix *>(given);
        if (!matrix)
            krtError(QString::fromUtf8("扩展矩阵不是本引擎的对象"), -1);
        // Held with a reference of its own, so the caller's release cannot leave it dangling.
        matrix->AddRef();
        // Comes after AddRef on purpose: if the caller passes the matrix already held, the count
        // is at least 2 here, so dropMatrix neither destroys it nor cuts the cells' links. It also
        // resets m_ownsMatrix to false.
        dropMatrix();
        m_matrix = matrix;
    } else {
        checkInputs();
        CKRTDesignMatrix *design = bodyDesign();
        KComPtr<CKRTExtendMatrix> built;
        translator.reset(new krtpaging::CurrentTranslator(m_store, m_params, m_meta, m_progress));
        {
            PagingExtendGuard extending;
            built = (*translator)->translate(design);
        }
        translator->leaveCurrent();
        // A null matrix counts as cancelled only if the flag is set; otherwise it is a failure. In
        // both cases the matrix of an earlier run is still held, since dropMatrix comes later.
        if (!built && krtpaging::cancelFlag()) {
            // Cancelled while extending: nothing to page.
            m_completed = false;
            if (m_progress)
                m_progress->progress(QString::fromUtf8("报表完成..."), 0, m_container->pageCount(), true);
            return false;
        }
        if (!built)
            krtError(QString::fromUtf8("报表扩展失败"), -1);
        dropMatrix();
        m_matrix = built.Detach();
        m_ownsMatrix = true;
    }
    // Taken before paging, so the final progress report does not depend on m_matrix still being
    // held.
    const int rows = m_matrix->rowCount();
    bool completed;
    {
        // The scope destroys the splitter before restoreTemplate puts the template back.
        CKRTPageSplitter splitter(this);
        completed = splitter.run(m_indents);
    }
    if (translator)
        (*translator)->restoreTemplate();
    // Whoever shows the container (a preview) takes the pages made, all or so far.
    m_container->notifyAllocNewPaper();
    if (m_progress)
        m_progress->progress(QString::fromUtf8("报表完成..."), rows, m_container->pageCount(), true);
    return completed;
}
