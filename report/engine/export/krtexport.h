#pragma once
// The page exporter: a provider text picks a writer (workbook or PDF) for the pages of a
// container. The workbook writer spreads pages over sheets; the sheet writer fills one grid in;
// the PDF writer draws each painted page as a picture, its texts in an unseen layer over it.
#include "ikrtengine.h"
#include "kinterfaceobject.h"
#include "krtattribs.h"
#include <QImage>
#include <QMap>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CKRTDataStore;
class CKRTMetaData;
class CKRTPageContainer;
class CKRTParameters;
class CKRTPrevMatrix;
class CKRTPrevCell;
class KXlsxBook;
class KXlsxFormat;
class KXlsxSheet;

namespace krtexport {
// A stored colour (red in the low byte, alpha on top) as an RGB value for Qt and workbooks.
inline quint32 qtRgb(quint32 stored) { return ((stored & 0xFF) << 16) | (stored & 0xFF00) | ((stored >> 16) & 0xFF); }

// Paints one page of a container as it is shown on paper (the preview's off-screen paper).
using PagePainter = std::function<QImage(CKRTPageContainer *container, int pageIndex)>;
// Re-pages a prepared one-page template into a new container (a counted reference), or null;
// the default runs a builder of the factory below.
using PageBuilder = std::function<CKRTPageContainer *(CKRTMetaData *metaData, CKRTDataStore *dataStore, CKRTParameters *parameters)>;

// An empty function restores the default.
void setPagePainter(PagePainter painter);
void setPageBuilder(PageBuilder builder);
QImage paintPage(CKRTPageContainer *container, int pageIndex);
// The preview's off-screen paper paints a page; without a widget application (or for the
// benchmark's peer) this plain painting of backgrounds, lines and texts serves.
QImage paintPageStandIn(CKRTPageContainer *container, int pageIndex);

// Type "open" hands the written file to the desktop's handler; tests put a recorder in its place.
using DesktopOpener = std::function<void(const QString &path)>;
void setDesktopOpener(DesktopOpener opener);
void openWithDesktop(const QString &path);
// Makes a new page builder (a counted reference) for re-paging onto one page; unset, the
// engine's own builder serves.
using PageBuilderFactory = std::function<IKRTPageBuilder *()>;
void setPageBuilderFactory(PageBuilderFactory factory);
// Re-pages the prepared template with the builder into a new container (counted), or null.
CKRTPageContainer *repage(IKRTPageBuilder *builder, CKRTMetaData *metaData, CKRTDataStore *dataStore, CKRTParameters *parameters);

// The longest side, in pixels, a page re-paged onto one sheet of paper may have; longer content
// is refused with a clear error instead of a paper no painter can hold.
constexpr int singlePageCap = 32000;
// Tenths of a millimetre of that cap at 96 dots per inch.
int singlePageCapTenthsMm();
// Steps 1 to 3 of re-paging onto one page: the copy's options and paper; null without template.
CKRTMetaData *singlePageTemplate(CKRTMetaData *metaData);
} // namespace krtexport

class CKRTExportContext {
public:
    explicit CKRTExportContext(const QString &providerText);
    CKRTExportContext(const CKRTExportContext &) = delete;
    CKRTExportContext &operator=(const CKRTExportContext &) = delete;
    ~CKRTExportContext();

    // Keys are exact (lower case); an absent key answers an empty attribute.
    IKRTAttrib *attribute(const QString &key) const;
    QString text(const QString &key) const;
    QString provider() const { return text(QStringLiteral("provider")); }
    QString path() const { return text(QStringLiteral("path")); }
    QString option() const { return text(QStringLiteral("option")); }

private:
    std::vector<std::unique_ptr<CKRTAttrib>> m_attribs;
    std::unique_ptr<CKRTAttrib> m_empty;
};

class CKRTBaseExport {
public:
    CKRTBaseExport(CKRTPageContainer *container, CKRTExportContext *context);
    virtual ~CKRTBaseExport();
    virtual bool run() { return execute(); }
    virtual QString description() { return className(); }
    virtual QString providerName() { return className(); }
    virtual bool execute() = 0;
    virtual void prepare() {}
    virtual QString className() { return QStringLiteral("CKRTBaseExport"); }

protected:
    CKRTPageContainer *m_container;
    CKRTExportContext *m_context;
};

class IKRTExportClass {
public:
    virtual ~IKRTExportClass() = default;
    virtual CKRTBaseExport *createExporter(CKRTPageContainer *container, CKRTExportContext *context) = 0;
};

// The class objects in registration order; created empty on first use.
std::vector<IKRTExportClass *> &exportClassList();
void registerExportClass(IKRTExportClass *exportClass);

class CKRTExcelExporter : public CKRTBaseExport {
public:
    using CKRTBaseExport::CKRTBaseExport;
    QString description() override;
    QString providerName() override { return QStringLiteral("excelwriter"); }
    bool execute() override;
    QString className() override { return QStringLiteral("CKRTExcelExporter"); }

protected:
    bool write(int defaultType);
};

class CKRTHtmlExporter : public CKRTExcelExporter {
public:
    using CKRTExcelExporter::CKRTExcelExporter;
    QString description() override;
    QString providerName() override { return QStringLiteral("htmlwriter"); }
    bool execute() override;
    QString className() override { return QStringLiteral("CKRTHtmlExporter"); }
};

class CKRTDrawExport : public CKRTBaseExport {
public:
    CKRTDrawExport(CKRTPageContainer *container, CKRTExportContext *context);
    QString className() override { return QStringLiteral("CKRTDrawExport"); }
    void prepare() override {}
    // The page as the paper shows it.
    QImage paintedPage(int index);
};

class CKRTPdfWriter : public CKRTDrawExport {
public:
    CKRTPdfWriter(CKRTPageContainer *container, CKRTExportContext *context);
    QString description() override { return QStringLiteral("provider=pdfwriter; path={%s}; type={new|open}"); }
    QString providerName() override { return QStringLiteral("pdfwriter"); }
    bool execute() override;
    void prepare() override { m_type.clear(); }

private:
    void render(const QString &path);
    QString m_type;
};

class CKRTPageExporter : public KInterfaceObject, public IKRTPageExporter {
public:
    CKRTPageExporter();
    CKRTPageExporter(const CKRTPageExporter &) = delete;
    CKRTPageExporter &operator=(const CKRTPageExporter &) = delete;
    ~CKRTPageExporter() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    bool execute(const QString &providerText) override;
    IKRTPageContainer *pageContainer() override;
    void setPageContainer(IKRTPageContainer *container) override;
    IKRTDataStore *dataStore() override;
    IKRTMetaData *metaData() override;
    IKRTProgressEvent *onProgress() override { return m_progress; }
    IKRTParameters *parameters() override;
    void setDataStore(IKRTDataStore *dataStore) override;
    void setMetaData(IKRTMetaData *metaData) override;
    void setOnProgress(IKRTProgressEvent *event) override { m_progress = event; }
    void setParameters(IKRTParameters *parameters) override;

    // A counted container of the pages re-paged onto one page, or null.
    CKRTPageContainer *buildSinglePageContainer();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKRTMetaData *m_metaData = nullptr;
    CKRTDataStore *m_dataStore = nullptr;
    CKRTParameters *m_parameters = nullptr;
    CKRTPageContainer *m_container = nullptr;
    IKRTProgressEvent *m_progress = nullptr;
};

// Writes the pages of one container into a workbook.
class CKRTXLSGrid;
class CKRTXLSWriter {
public:
    enum Option { optSingle = 0, optMulti = 1, optIgnore = 2, optGeneral = 3 };
    enum Type { typeOpen = 0, typeNew = 1, typeAppend = 2, typeHtm = 3, typeOle = 4 };

    CKRTXLSWriter(CKRTPageContainer *container, bool xls);
    ~CKRTXLSWriter();
    void setType(const QString &text, int defaultType);
    void setOption(const QString &text);
    bool execute(const QString &path);

    int option() const { return m_option; }
    int type() const { return m_type; }
    KXlsxBook *book() const { return m_book.get(); }

    // The header or footer text of a page's header (0) or footer (1) grid, of page pageNumber.
    QString headerFooterText(CKRTPrevMatrix *grid, int pageNumber = 1) const;
    // Page macros in a header or footer cell's value: the page fields, or with a page number
    // above 0 that page's number and the page count.
    static QString replacePageMacros(const QString &value, int col, int row, int colCount, int rowCount, int page = 0, int pages = 0);

private:
    void writeAllPages();
    void prepareSheet(KXlsxSheet *sheet, int pageIndex);
    KXlsxSheet *currentSheet();
    void save(const QString &path);

    int m_option = optGeneral;
    int m_type = typeOpen;
    CKRTPageContainer *m_container;
    QString m_name;
    std::unique_ptr<CKRTXLSGrid> m_grid;
    std::unique_ptr<KXlsxBook> m_book;
    bool m_backup = false;
    KXlsxSheet *m_sheet = nullptr;
};

class CKRTXLSGrid {
public:
    explicit CKRTXLSGrid(KXlsxBook *book);
    ~CKRTXLSGrid();
    void setGrid(CKRTPrevMatrix *grid, KXlsxSheet *sheet, int pageNumber, int pageCount, const QImage *paper);
    void write(int rowOffset, int option);
    // Sheet column of a grid column; -1 for one that has no sheet column.
    int sheetCol(int col) const;
    int formatCount() const { return int(m_formats.size()); }

    // True for a text that is written as a number: no leading zero before a digit.
    static bool isNumberText(const QString &text);
    static double columnWidth(int pixels);

private:
    struct MergeRecord {
        int id, firstCol, lastCol, firstRow, lastRow;
    };
    KXlsxFormat *formatOf(CKRTPrevCell *cell, int col, int row);
    void writeWidthsHeights(int rowOffset, int option);
    void writeValues(int rowOffset);
    void collectMerges();
    void writePictures(int rowOffset);
    QRect cellRect(int col, int row) const;

    CKRTPrevMatrix *m_pGrid = nullptr;
    KXlsxBook *m_book;
    KXlsxSheet *m_sheet = nullptr;
    std::vector<MergeRecord> m_merges;
    struct FormatKey {
        QString font;
        std::array<int, 12> values;
        bool operator<(const FormatKey &o) const { return values != o.values ? values < o.values : font < o.font; }
    };
    std::map<FormatKey, KXlsxFormat *> m_formats;
    std::vector<int> m_sheetCols;
    int m_rowOffset = 0;
    int m_pageNumber = 1;
    int m_pageCount = 1;
    const QImage *m_paper = nullptr;
};
