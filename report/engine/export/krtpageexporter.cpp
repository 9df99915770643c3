/*
 * Turns a report into an exported file chosen by a text of key=value pairs.
 * CKRTPageExporter::execute parses that text into a CKRTExportContext, finds the registered class
 * whose exporter answers to the provider, picks the pages and runs a fresh exporter on them. The
 * pages are the container set beforehand or, for the option "single", a new one paged from the
 * metadata, data store and parameters onto one large sheet and trimmed to its content. Containers,
 * metadata and builders are reference counted by hand, so each path, exceptions included, has to
 * give back what it took. The page builder, its factory and the desktop opener can be replaced
 * through process-wide slots.
 */
#include "krtexport.h"
#include "ikrtmatrix.h"
#include "krtdatastore.h"
#include "krttranslator.h"
#include "krterrors.h"
#include "krtmetadata.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtparameters.h"
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Built on first use and empty until setPageBuilder fills it; buildSinglePageContainer tests for
// that emptiness before calling it. The other two slots work alike.
krtexport::PageBuilder &builderSlot()
{
    static krtexport::PageBuilder builder;
    return builder;
}

krtexport::DesktopOpener &openerSlot()
{
    static krtexport::DesktopOpener opener;
    return opener;
}

krtexport::PageBuilderFactory &factorySlot()
{
    static krtexport::PageBuilderFactory factory;
    return factory;
}

// These class objects hold no state: each call makes a new exporter, which the caller owns and
// deletes.
class CKRTExcelExporterClass : public IKRTExportClass {
public:
    CKRTBaseExport *createExporter(CKRTPageContainer *c, CKRTExportContext *x) override { return new CKRTExcelExporter(c, x); }
};
class CKRTHtmlExporterClass : public IKRTExportClass {
public:
    CKRTBaseExport *createExporter(CKRTPageContainer *c, CKRTExportContext *x) override { return new CKRTHtmlExporter(c, x); }
};
class CKRTPdfWriterClass : public IKRTExportClass {
public:
    CKRTBaseExport *createExporter(CKRTPageContainer *c, CKRTExportContext *x) override { return new CKRTPdfWriter(c, x); }
};

// Owns the registered class objects until the library goes.
struct ExportClasses {
    std::vector<IKRTExportClass *> list;
    ~ExportClasses()
    {
        for (IKRTExportClass *c : list)
            delete c;
    }
};

// An exporter's provider name is known only to an instance, so each class builds a throwaway one
// to ask. Constructors of exporters therefore run during the search too, and must cope with a null
// container. The first match in registration order wins, whatever the case of the letters.
IKRTExportClass *findExportClass(CKRTPageContainer *container, CKRTExportContext *context)
{
    for (IKRTExportClass *c : exportClassList()) {
        std::unique_ptr<CKRTBaseExport> probe(c->createExporter(container, context));
        if (QString::compare(probe->providerName(), context->provider(), Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

template <class T>
void hold(T *&slot, T *value)
{
    // The new value is referenced before the old one is released: when both are the same object,
    // the reverse order could destroy it while it is being stored.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

} // namespace

namespace krtexport {
void setPageBuilder(PageBuilder builder) { builderSlot() = std::move(builder); }
void setDesktopOpener(DesktopOpener opener) { openerSlot() = std::move(opener); }
void openWithDesktop(const QString &path)
{
    if (openerSlot())
        openerSlot()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
void setPageBuilderFactory(PageBuilderFactory factory) { factorySlot() = std::move(factory); }

// Pages the report anew with the given builder. The caller receives a container carrying one
// reference, or null when the builder yields no matrix or its execute reports failure; an
// exception leaves with nothing kept.
CKRTPageContainer *repage(IKRTPageBuilder *builder, CKRTMetaData *metaData, CKRTDataStore *dataStore, CKRTParameters *parameters)
{
    auto *container = new CKRTPageContainer;
    container->AddRef();
    IKRTExtendMatrix *matrix = nullptr;
    bool ok = false;
    try {
        builder->setMetaData(static_cast<IKRTMetaData2 *>(metaData));
        builder->setDataStore(dataStore);
        builder->setParameters(parameters);
        builder->setPageContainer(container);
        // The flag lives outside this call, so it is cleared on success and on an exception alike;
        // left on, it would affect work that has nothing to do with this paging.
        krtrun::setPagingExtend(true);
        try {
            builder->extend(&matrix);
        } catch (...) {
            krtrun::setPagingExtend(false);
            throw;
        }
        krtrun::setPagingExtend(false);
        // The builder hands the matrix out without a reference: this call takes the first.
        if (matrix)
            matrix->AddRef();
        if (matrix) {
            // Has to come after extend, which creates the rows, and before execute, which pages
            // them: no row may carry a page break of its own into the paging.
            for (int r = 0; r < matrix->rowCount(); ++r)
                matrix->setRowPageBreaks(r, false);
            ok = builder->execute(matrix);
        }
    } catch (...) {
        kSafeRelease(matrix);
        container->Release();
        throw;
    }
    // Released here, or every re-paging would leak the whole extended matrix.
    kSafeRelease(matrix);
    if (!ok) {
        container->Release();
        return nullptr;
    }
    return container;
}

// Pixels at 96 to the inch become tenths of a millimetre, 254 to the inch: 960 pixels would give
// 960 * 254 / 96 = 2540. The product is taken in 64 bits so that a large cap can't overflow, and
// the division rounds down.
int singlePageCapTenthsMm() { return int(qint64(singlePageCap) * 254 / 96); }

CKRTMetaData *singlePageTemplate(CKRTMetaData *metaData)
{
    if (!metaData)
        return nullptr;
    auto *copy = new CKRTMetaData;
    copy->AddRef();
    // The copy goes through the XML, so the changes below stay out of the caller's template. The
    // result carries one reference for the caller.
    copy->setXML(metaData->xML());
    IKRTOptions *options = copy->options();
    options->items(otFullPaper)->setAsBoolean(false);
    options->items(otAutoFitLastPage)->setAsBoolean(false);
    IKRTOption *fit = options->items(otAutoFitToPage);
    // With the value 1 just the side along the paging direction grows: the height in portrait, the
    // width in landscape. The other side keeps its size, since the content is fitted to it. With
    // another value the option is set to 0 and both sides grow to the cap.
    const bool fitToPage = fit->asInteger() == 1;
    if (!fitToPage)
        fit->setAsInteger(0);
    // The paper grows to a bounded size, never the largest integer: the builder lays the
    // content out in it and the page is then cut to the content.
    const int cap = singlePageCapTenthsMm();
    IKRTPageSetting *setting = copy->pageSetting();
    if (setting->orientation() == poPortrait) {
        setting->setPaperHeight(cap);
        if (!fitToPage)
            setting->setPaperWidth(cap);
    } else if (setting->orientation() == poLandscape) {
        setting->setPaperWidth(cap);
        if (!fitToPage)
            setting->setPaperHeight(cap);
    }
    return copy;
}
} // namespace krtexport

std::vector<IKRTExportClass *> &exportClassList()
{
    static ExportClasses classes;
    return classes.list;
}

// The list takes ownership. Adding the same pointer twice is ignored, otherwise it would be
// deleted twice at exit; two objects of one class still count as different.
void registerExportClass(IKRTExportClass *exportClass)
{
    auto &list = exportClassList();
    if (std::find(list.begin(), list.end(), exportClass) == list.end())
        list.push_back(exportClass);
}

CKRTExportContext::CKRTExportContext(const QString &providerText)
    : m_empty(CKRTStrAttribClass().create())
{
    QString lines = providerText;
    // Semicolons and line ends both separate pairs, so a value can't contain a semicolon. In
    // "path=a=b; type=new" the split is at the first equals sign, giving path "a=b" and type
    // "new". A piece without one becomes a key with an empty value, and a repeated key keeps its
    // last value.
    lines.replace(QLatin1Char(';'), QLatin1String("\r\n"));
    for (const QString &piece : lines.split(QLatin1String("\r\n"))) {
        const int p = piece.indexOf(QLatin1Char('='));
        const QString key = (p < 0 ? piece : piece.left(p)).trimmed();
        const QString value = p < 0 ? QString() : piece.mid(p + 1).trimmed();
        // Keys are exact: "Provider" is another key than "provider".
        CKRTAttrib *found = nullptr;
        for (const auto &a : m_attribs)
            if (a->name() == key)
                found = a.get();
        if (!found) {
            m_attribs.emplace_back(CKRTStrAttribClass().create());
            found = m_attribs.back().get();
            found->setName(key);
        }
        found->setAsString(value);
    }
}

CKRTExportContext::~CKRTExportContext() = default;

IKRTAttrib *CKRTExportContext::attribute(const QString &key) const
{
    for (const auto &a : m_attribs)
        if (a->name() == key)
            return a.get();
    // An unknown key gets the shared empty attribute instead of null, which lets text() use the
    // result unchecked. The context owns what is returned.
    return m_empty.get();
}

QString CKRTExportContext::text(const QString &key) const { return attribute(key)->asString(); }

CKRTBaseExport::CKRTBaseExport(CKRTPageContainer *container, CKRTExportContext *context)
    : m_container(container)
    , m_context(context)
{
}

CKRTBaseExport::~CKRTBaseExport() = default;

CKRTPageExporter::CKRTPageExporter() = default;

CKRTPageExporter::~CKRTPageExporter()
{
    kSafeRelease(m_metaData);
    kSafeRelease(m_dataStore);
    kSafeRelease(m_parameters);
    kSafeRelease(m_container);
}

HRESULT CKRTPageExporter::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageExporter) {
        *out = static_cast<IKRTPageExporter *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// The getters add a reference when there is an object, and the caller must release it.
IKRTPageContainer *CKRTPageExporter::pageContainer()
{
    if (m_container)
        m_container->AddRef();
    return m_container;
}

IKRTDataStore *CKRTPageExporter::dataStore()
{
    if (m_dataStore)
        m_dataStore->AddRef();
    return m_dataStore;
}

IKRTMetaData *CKRTPageExporter::metaData()
{
    if (m_metaData)
        m_metaData->AddRef();
    return static_cast<IKRTMetaData2 *>(m_metaData);
}

IKRTParameters *CKRTPageExporter::parameters()
{
    if (m_parameters)
        m_parameters->AddRef();
    return m_parameters;
}

// An object of another implementation fails the cast and arrives as null, so the setter then
// clears the slot and drops the object held before.
void CKRTPageExporter::setPageContainer(IKRTPageContainer *container) { hold(m_container, dynamic_cast<CKRTPageContainer *>(container)); }
void CKRTPageExporter::setDataStore(IKRTDataStore *dataStore) { hold(m_dataStore, dynamic_cast<CKRTDataStore *>(dataStore)); }
void CKRTPageExporter::setMetaData(IKRTMetaData *metaData) { hold(m_metaData, dynamic_cast<CKRTMetaData *>(metaData)); }
void CKRTPageExporter::setParameters(IKRTParameters *parameters) { hold(m_parameters, dynamic_cast<CKRTParameters *>(parameters)); }

// Returns a container with one reference, or null without metadata or when nothing was built. A
// set page builder takes precedence over the factory, and the factory over CKRTPageBuilder.
CKRTPageContainer *CKRTPageExporter::buildSinglePageContainer()
{
    CKRTMetaData *copy = krtexport::singlePageTemplate(m_metaData);
    if (!copy)
        return nullptr;
    CKRTPageContainer *built = nullptr;
    try {
        if (builderSlot()) {
            // The result is released later by execute, so a replacement builder must return it
            // with a reference already taken.
            built = builderSlot()(copy, m_dataStore, m_parameters);
        } else {
            IKRTPageBuilder *builder = nullptr;
            if (factorySlot()) {
                // Released below like the default builder, so a factory has to hand over a
                // reference as well.
                builder = factorySlot()();
            } else {
                builder = new CKRTPageBuilder;
                builder->AddRef();
            }
            if (builder) {
                try {
                    built = krtexport::repage(builder, copy, m_dataStore, m_parameters);
                } catch (...) {
                    builder->Release();
                    throw;
                }
                builder->Release();
            }
        }
    } catch (...) {
        copy->Release();
        throw;
    }
    copy->Release();
    if (!built)
        return nullptr;
    // A report longer than the cap does not fit one page: say so rather than cut it.
    if (built->pageCount() != 1) {
        built->Release();
        krtError(QStringLiteral("报表内容超出单页可容纳的最大尺寸（%1 像素），无法导出为单页！").arg(krtexport::singlePageCap));
    }
    // The page ends where its content does (and its margin after it), not at the capped paper.
    CKRTPage *page = built->pageAt(0);
    CKRTPageSetting &setting = page->pageSetting();
    // Finds the far edges over all grids. A grid at left 40 and 500 wide with a right margin of 40
    // gives a width of 580. qMin only ever shrinks the paper, and a page without content keeps its
    // size.
    int right = 0, bottom = 0;
    for (int g = 0; g < page->gridCount(); ++g) {
        CKRTPrevMatrix *grid = page->gridAt(g);
        right = qMax(right, grid->left() + grid->totalSize(0));
        bottom = qMax(bottom, grid->top() + grid->totalSize(1));
    }
    if (right > 0)
        setting.setPaperWidth(qMin(setting.paperWidth(), right + setting.rightMargin()));
    if (bottom > 0)
        setting.setPaperHeight(qMin(setting.paperHeight(), bottom + setting.bottomMargin()));
    return built;
}

bool CKRTPageExporter::execute(const QString &providerText)
{
    static std::once_flag registered;
    // Once per process: each call would create new objects, which the duplicate check in the list
    // can't recognise.
    std::call_once(registered, [] {
        registerExportClass(new CKRTExcelExporterClass);
        registerExportClass(new CKRTHtmlExporterClass);
        registerExportClass(new CKRTPdfWriterClass);
    });
    CKRTExportContext context(providerText);
    IKRTExportClass *exportClass = findExportClass(m_container, &context);
    if (!exportClass)
        return false;
    CKRTPageContainer *pages = nullptr;
    if (QString::compare(context.option(), QLatin1String("single"), Qt::CaseInsensitive) == 0) {
        pages = buildSinglePageContainer();
    } else if (m_container) {
        pages = m_container;
        // Matches the reference that buildSinglePageContainer returns, so the one Release below
        // suits both branches.
        pages->AddRef();
    }
    if (!pages)
        return false;
    // Declared before the exporter and hence destroyed after it: the pages outlive the exporter
    // using them, also when run throws.
    struct Release {
        CKRTPageContainer *p;
        ~Release() { p->Release(); }
    } release{pages};
    std::unique_ptr<CKRTBaseExport> exporter(exportClass->createExporter(pages, &context));
    return exporter->run();
}

QString CKRTExcelExporter::description()
{
    return QStringLiteral("provider=excelwriter; path={%s}; option={ignore|single|multi|general}; type={append|new|open|safelyappend}; "
                          "method={nexcel|xlsrw}");
}

bool CKRTExcelExporter::write(int defaultType)
{
    const QString path = m_context->path();
    // Only the suffix xlsx, in any case, selects the newer format. "a.XLSX" gives false; "a.xls",
    // "a.htm" and a path without a suffix give true.
    const bool xls = QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) != 0;
    CKRTXLSWriter writer(m_container, xls);
    writer.setOption(m_context->option());
    writer.setType(m_context->text(QStringLiteral("type")), defaultType);
    return writer.execute(path);
}

bool CKRTExcelExporter::execute() { return write(CKRTXLSWriter::typeOpen); }

QString CKRTHtmlExporter::description()
{
    return QStringLiteral("provider=htmlwriter; path={%s}; option={ignore|single|multi|general}; type={htm|ole}; method={nexcel|xlsrw}");
}

// HTML goes through the same writer as Excel and differs in the default type it passes.
bool CKRTHtmlExporter::execute() { return write(CKRTXLSWriter::typeHtm); }
