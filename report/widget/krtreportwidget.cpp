/*
 * Holds one report as a template, a data store and the pages built from them, and shows the pages
 * in a preview widget placed in its own layout. The load, open and create methods replace
 * m_metaData or m_dataStore; doPreview() then makes a new page container and page builder, fills
 * the pages and signals page position and zoom. Saving goes through a report builder filled from
 * the same members, while the export copies the store's tables into a model file. clear() lets go
 * of the parts in an order that keeps borrowed pointers valid.
 */
#include "krtreportwidget.h"
#include "krtbasetableview.h"
#include "krtengineloader.h"
#include "krtextendtableview.h"
#include "krtfunctions.h"
#include "krtjsondata.h"
#include "krtktbdatasource.h"
#include "krtpreviewevents.h"
#include "krtreportbuilder.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include "ktb/ktb.h"
#include "modal/kmodal.h"
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSet>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// The demo files the empty texts stand for, beside the program.
const char *const kDemoTemplate = "JsonDemo.xml";
const char *const kDemoData = "JsonDemo.Json";

// The name is joined directly to exePath(), so that path has to end with a separator.
QString programFile(const char *name) { return exePath() + QLatin1String(name); }

// The preview hands out its widget as a number. A handle of 0 becomes a null pointer, which
// createPreview() checks for.
QWidget *widgetOf(quintptr handle) { return reinterpret_cast<QWidget *>(handle); }

// A JSON table as a report source that frees the table with itself: the store may outlive the
// widget, and nothing else would own the table once the reader's list is emptied.
class KRTOwnedJsonDataSource : public KRTJsonDataSource {
public:
    explicit KRTOwnedJsonDataSource(KRTJsonTable *table) : KRTJsonDataSource(table), m_owned(table) {}
    // This body runs before m_owned frees the table and before the base destructor, so the base
    // holds no pointer to a freed table while it is torn down.
    ~KRTOwnedJsonDataSource() override { setTable(nullptr); }

private:
    std::unique_ptr<KRTJsonTable> m_owned;
};

// Reads JSON tables and adds one source per table to the store, in order. Whatever fails, every
// table read is owned by a source or freed.
void addJsonTables(KRTDataStore &store, const std::function<void(KRTJsonReader &)> &read)
{
    KRTJsonDataStore tables(false);
    KRTJsonReader reader(&tables);
    QList<KRTJsonTable *> left;
    try {
        read(reader);
    } catch (...) {
        // Reading may stop halfway, with some tables already in the list. No source owns them yet,
        // so they are freed here before the exception goes on to the caller.
        for (int i = 0; i < tables.tableCount(); ++i)
            delete tables.table(i);
        throw;
    }
    for (int i = 0; i < tables.tableCount(); ++i)
        left << tables.table(i);
    // The pointers leave the reader's list before any source takes them over, so a table is not
    // listed there once it has another owner.
    tables.clear();
    while (!left.isEmpty()) {
        // The table is taken off the list before its source exists. With three tables and a
        // failure while adding the second, the first belongs to the store, the second is freed
        // with its source, and left holds just the third for qDeleteAll().
        KRTJsonTable *table = left.takeFirst();
        try {
            store.add(KRTDataSource(static_cast<IKRTDataSource *>(new KRTOwnedJsonDataSource(table))), QString(), QString());
        } catch (...) {
            qDeleteAll(left);
            throw;
        }
    }
}

// Tests UTF-16 units from U+4E00 to U+9FA5, both ends included. Characters stored as surrogate
// pairs and ideographs outside that block do not count; an empty text gives false.
bool hasCjkIdeograph(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    return false;
}

} // namespace

KRTReportWidget::KRTReportWidget(const QString &enginePath, QWidget *parent) : QWidget(parent, Qt::WindowFlags())
{
    initialize(enginePath);
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_layout);
    // One calculator serves the widget's whole life: doPreview() lends it to each builder it
    // creates, and the destructor deletes it.
    m_indentCalculator = new KRTTreeIndentCalculator(1);
}

KRTReportWidget::~KRTReportWidget()
{
    // The page builder keeps a plain pointer to the indent calculator: let it go first.
    clear();
    delete m_indentCalculator;
    m_indentCalculator = nullptr;
    // The engine handle is released last, after clear() has dropped the pages, builder and
    // preview.
    m_engine = KRTEngine();
}

void KRTReportWidget::initialize(const QString &enginePath)
{
    m_pageContainer = KRTPageContainer();
    m_pageBuilder = KRTPageBuilder();
    m_metaData = KRTMetaData();
    m_dataStore = KRTDataStore();
    m_pageExporter = KRTPageExporter();
    m_preview = KRTPreview();
    m_engine = krtEngine(enginePath);
}

// Returns the widget to a state without a report. doPreview() returns false afterwards until a
// template and a data store are set again. The paper source is unhooked from the pages first,
// because they hold no reference on the preview that is released further down.
void KRTReportWidget::clear()
{
    deleteReportBuilder();
    if (!m_pageContainer.isNull())
        m_pageContainer.setOnAllocNewPaper(nullptr);
    m_pageContainer = KRTPageContainer();
    if (!m_pageBuilder.isNull()) {
        m_pageBuilder.setDataStore(KRTDataStore());
        m_pageBuilder = KRTPageBuilder();
    }
    // Released only after the page builder that was given this template.
    m_builtMetaData = KRTMetaData();
    // The pattern view goes before the template kept for it.
    delete m_patternView;
    m_patternView = nullptr;
    m_patternMetaData = KRTMetaData();
    m_dataStore = KRTDataStore();
    m_pageExporter = KRTPageExporter();
    m_preview = KRTPreview();
    m_hostParameters = KRTParameters();
    m_metaData = KRTMetaData();
}

void KRTReportWidget::deleteReportBuilder()
{
    delete m_reportBuilder;
    m_reportBuilder = nullptr;
}

KXPEngine KRTReportWidget::getKXPEngine() { return m_engine.getKXPEngine(); }

void KRTReportWidget::setMetaData(const KRTMetaData &metaData) { m_metaData = metaData; }
void KRTReportWidget::setDataStore(const KRTDataStore &dataStore) { m_dataStore = dataStore; }
// These parameters outrank the others in doPreview() and are also written by saveFile(). They stay
// in force for later reports until replaced or until clear().
void KRTReportWidget::setParameters(const KRTParameters &parameters) { m_hostParameters = parameters; }
// A builder set here lasts until the next doPreview() that has a template and a data store; that
// run detaches it from its pages and creates its own. The same holds for a container set below.
void KRTReportWidget::setPageBuilder(const KRTPageBuilder &pageBuilder) { m_pageBuilder = pageBuilder; }
void KRTReportWidget::setPageContainer(const KRTPageContainer &pageContainer) { m_pageContainer = pageContainer; }
// Handed to the page builder at each doPreview(), so a change counts from the next run. clear()
// leaves it in place.
void KRTReportWidget::setProgressEvent(IKRTProgressEvent *event) { m_progressEvent = event; }
void KRTReportWidget::setCurXrfFile(const QString &path) { m_curXrfFile = path; }

void KRTReportWidget::closeFile() {}

// ---- documents ----

void KRTReportWidget::newReport()
{
    // The report builder and page builder let go of the old data before the members are replaced.
    // With empty paths the create methods below give an empty grid template and an empty store, so
    // doPreview() has both parts it requires.
    deleteReportBuilder();
    if (!m_pageBuilder.isNull())
        m_pageBuilder.setDataStore(KRTDataStore());
    m_metaData = KRTMetaData();
    m_dataStore = KRTDataStore();
    createMetaData(QString());
    createDataStore(QString());
    createPreview();
    m_findPatternMode = false;
    doPreview(KRTParameters());
    m_openedFromBundle = false;
    m_isNewReport = true;
}

// Cancelling the dialog returns an empty text and leaves the current report as it was.
QString KRTReportWidget::openFile()
{
    const QString path = kmodal::getOpenFileName(this, tr("Open File"), QString(), tr("KRT Files (*.xrf)"));
    if (path.isEmpty())
        return QString(QLatin1String(""));
    doOpenFile(path);
    return path;
}

void KRTReportWidget::doOpenFile(const QString &path)
{
    deleteReportBuilder();
    if (!m_pageBuilder.isNull())
        m_pageBuilder.setDataStore(KRTDataStore());
    m_metaData = KRTMetaData();
    m_dataStore = KRTDataStore();
    m_reportBuilder = new CKRTReportBuilder;
    m_reportBuilder->loadFromFile(path);
    m_metaData = m_reportBuilder->metaData();
    m_dataStore = m_reportBuilder->dataStore();
    // doPreview() returns early when the loaded file gave no template or no store. Emptying the
    // preview first keeps the former report's pages from staying listed in that case.
    if (!m_preview.isNull())
        m_preview.pageContainers().clear();
    doPreview(KRTParameters());
    m_openedFromBundle = true;
    m_isNewReport = false;
}

// Takes only the template from the file. The current data store stays, and no pages are built
// until a preview method is called.
void KRTReportWidget::doOpenXrfFile(const QString &path)
{
    deleteReportBuilder();
    m_reportBuilder = new CKRTReportBuilder;
    m_reportBuilder->loadFromFile(path);
    m_metaData = m_reportBuilder->metaData();
}

// Starts from a new builder each time, so a save writes the template, data and host parameters as
// they are now and not as they were when a file was opened.
void KRTReportWidget::createReportBuilder()
{
    deleteReportBuilder();
    m_reportBuilder = new CKRTReportBuilder;
    m_reportBuilder->setMetaData(m_metaData);
    m_reportBuilder->setDataStore(m_dataStore);
    if (!m_hostParameters.isNull())
        m_reportBuilder->setParams(m_hostParameters);
}

void KRTReportWidget::saveFile(const QString &path)
{
    createReportBuilder();
    m_reportBuilder->saveToFile(path);
}

QString KRTReportWidget::saveAsFile()
{
    const QString path = kmodal::getSaveFileName(this, tr("Save File"), QString(), tr("KRT Files (*.xrf)"));
    if (path.isEmpty())
        return QString();
    saveFile(path);
    return path;
}

void KRTReportWidget::loadMetaData(const QString &xml)
{
    // Starting from an empty grid template means m_metaData is replaced even if the text is
    // refused: the document then has no root element and the template stays empty.
    m_metaData = m_engine.createMetaData(ritGrid);
    if (!xml.isEmpty()) {
        QDomDocument document;
        // The document parser recurses per level: a text nested too deep is no template.
        if (checkXMLNesting(xml, nullptr))
            document.setContent(xml);
        const QDomElement root = document.documentElement();
        void *out = nullptr;
        if (!root.isNull() && m_metaData->QueryInterface(IID_IXMLPersistent, &out) == S_OK && out)
            XMLPersistent(static_cast<IXMLPersistent *>(out), true).loadFromXMLNode(root);
    } else {
        m_metaData.loadFromFile(programFile(kDemoTemplate));
    }
    // The watermark colour stays as the template holds it (ARGB, as the watermark dialog and
    // setTextWatermark write it): swapping red and blue here would turn a red watermark blue.
}

// An empty path or one that names no existing file is not an error: the result is an empty grid
// template.
void KRTReportWidget::createMetaData(const QString &path)
{
    m_metaData = m_engine.createMetaData(ritGrid);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_metaData.loadFromFile(path);
}

void KRTReportWidget::createDataStore(const QString &path)
{
    m_dataStore = KRTDataStore();
    m_dataStore = m_engine.createDataStore();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    KTBModel model = ktbEngine().createModel(false, KXPEngine());
    KTBModelPersistent(model).loadFromFile(path, false, false);
    // Tables of all databases in the model end up in one flat store, database by database.
    for (int d = 0; d < model.databaseCount(); ++d) {
        const KTBTables tables = model.databases(d).tables();
        for (int t = 0; t < tables.count(); ++t) {
            // The view keeps the model alive as long as the source lives.
            auto *source = new CKRTKTBDataSource(tables.items(t).createView(QString()));
            m_dataStore.add(KRTDataSource(static_cast<IKRTDataSource *>(source)), QString(), QString());
        }
    }
}

void KRTReportWidget::loadJsonDataStore(const QString &json)
{
    // The former store is dropped before reading starts. If reading throws, m_dataStore is left as
    // the new, empty store, since sources are added only after the whole text is read.
    m_dataStore = KRTDataStore();
    m_dataStore = m_engine.createDataStore();
    addJsonTables(m_dataStore, [&json](KRTJsonReader &reader) {
        if (!json.isEmpty())
            reader.loadFromString(json);
        else
            reader.read(programFile(kDemoData));
    });
}

void KRTReportWidget::createJsonDataStore(const QString &path)
{
    m_dataStore = KRTDataStore();
    m_dataStore = m_engine.createDataStore();
    addJsonTables(m_dataStore, [&path](KRTJsonReader &reader) { reader.read(path); });
}

// ---- building the pages ----

void KRTReportWidget::preview(const QString &json, const QString &xml)
{
    loadMetaData(xml);
    loadJsonDataStore(json);
    m_findPatternMode = false;
    doPreview(KRTParameters());
}

void KRTReportWidget::previewReport()
{
    m_findPatternMode = false;
    doPreview(KRTParameters());
}

// Unlike previewReport(), this leaves m_findPatternMode as it is.
void KRTReportWidget::refreshWidget() { doPreview(KRTParameters()); }

void KRTReportWidget::registerPaperSource(KRTPageContainer &pages)
{
    if (pages.isNull())
        return;
    IKRTAllocNewPaperEvent *source = nullptr;
    IKRTPreview *preview = m_preview;
    if (preview && preview->QueryInterface(IID_IKRTAllocNewPaperEvent, reinterpret_cast<void **>(&source)) != S_OK)
        source = nullptr;
    pages.setOnAllocNewPaper(source);
    // QueryInterface() added a reference for this method, which is given back here. The pages keep
    // a plain pointer, so they have to be unhooked before the preview goes away, as clear() and
    // doPreview() do.
    if (source)
        source->Release();
}

// Rebuilds the pages from the current template and store. Returns false, with the shown pages and
// signals untouched, if either is missing.
bool KRTReportWidget::doPreview(const KRTParameters &parameters)
{
    if (m_metaData.isNull() || m_dataStore.isNull())
        return false;
    // Pages the widget lets go of no longer reach its preview, whoever refills them.
    if (!m_pageContainer.isNull())
        m_pageContainer.setOnAllocNewPaper(nullptr);
    m_pageContainer = KRTPageContainer();
    if (!m_pageBuilder.isNull()) {
        m_pageBuilder.setPageContainer(KRTPageContainer());
        m_pageBuilder = KRTPageBuilder();
    }
    // Keeps the template of the current builder referenced even when a load method replaces
    // m_metaData later. It is set after the old builder was released, so that one's template
    // lasted long enough too.
    m_builtMetaData = m_metaData;
    m_pageContainer = m_engine.createPageContainer();
    m_pageBuilder = m_engine.createPageBuilder();
    m_pageBuilder.setTreeIndentCalculator(m_indentCalculator);
    m_pageBuilder.setMetaData(m_metaData);
    KRTParameters used = parameters;
    if (used.isNull())
        used = m_metaData.metaParameters();
    // Has to come before the new pages are added, because it empties the container list of a
    // preview that is reused.
    createPreview();
    // The preview is the pages' paper source: a run that refills them shows them again. What it
    // registers holds no reference on the preview, so preview and pages free each other.
    registerPaperSource(m_pageContainer);
    m_preview.pageContainers().add(m_pageContainer);
    // Host parameters win over the argument, and the argument wins over the template's own
    // parameters, which are used only when both others are null.
    if (!m_hostParameters.isNull())
        used = m_hostParameters;
    m_pageBuilder.setParameters(used);
    m_pageBuilder.setDataStore(m_dataStore);
    m_pageBuilder.setPageContainer(m_pageContainer);
    m_pageBuilder.setOnProgress(m_progressEvent);
    m_pageBuilder.execute(KRTExtendMatrix());
    m_preview.preview();
    Q_EMIT canPrePage(!m_preview.firstPage());
    Q_EMIT canNextPage(!m_preview.lastPage());
    // The preview counts pages from 0 and the signal from 1: index 0 is sent as "1".
    Q_EMIT currentPageIndex(intToStr(m_preview.pageIndex() + 1));
    Q_EMIT zoomScale(intToStr(m_preview.scale()));
    return true;
}

void KRTReportWidget::createPreview()
{
    if (!m_preview.isNull()) {
        m_preview.clear();
        m_preview.pageContainers().clear();
    } else {
        // The cast to QWidget comes before the conversion to a number, so the number is the
        // address of the QWidget part, which is what a cast back to QWidget expects.
        m_preview = m_engine.createPreview(quintptr(static_cast<QWidget *>(this)));
    }
    QWidget *pages = widgetOf(m_preview.toWidget());
    // A reused preview returns a widget that is already in the layout; indexOf() is negative only
    // for one not yet added.
    if (pages && m_layout->indexOf(pages) < 0)
        m_layout->addWidget(pages);
}

// ---- watermarks ----

void KRTReportWidget::setImageWatermark(const QString &path, KRTPictureStyle style, long opacity)
{
    if (path.isEmpty())
        return;
    const QImage image(path);
    if (image.isNull())
        return;
    // The picture is stored as text in the form class;path=data. An image that cannot be read has
    // already returned above, leaving the existing watermark unchanged.
    const QString picture = krt::imageClassName(path) + QLatin1Char(';') + path + QLatin1Char('=') +
                            krt::graphicText(image, path);
    if (m_metaData.isNull())
        return;
    KRTWaterMark mark = m_metaData.waterMark();
    mark.setBackImage(picture);
    mark.setBackImageOpacity(int32_t(opacity));
    mark.setBackImagePictureStyle(style);
}

void KRTReportWidget::setTextWatermark(const QString &text, const QString &fontName, long fontSize, const QColor &color,
                                       long orientation, long opacity)
{
    if (m_metaData.isNull())
        return;
    KRTWaterMark mark = m_metaData.waterMark();
    mark.setText(text);
    // rgb() gives an opaque ARGB value, 0xFFFF0000 for pure red. Transparency in the colour is
    // dropped; it is set through the opacity argument instead.
    mark.setFontColor(color.rgb());
    mark.setFontName(fontName);
    mark.setFontSize(int32_t(fontSize));
    mark.setFontOrientation(int32_t(orientation));
    mark.setTextOpacity(int32_t(opacity));
}

// ---- export to a model file ----

void KRTReportWidget::exportToKTB()
{
    const QString fileName = kmodal::getSaveFileName(this, tr("Save File"), QString(), tr("KTB Files (*.ktb)"));
    if (fileName.isEmpty())
        return;
    KTBModel model = ktbEngine().createModel(false, KXPEngine());
    // The mode is 0 while tables and fields are defined, 1 while records are appended and 2 for
    // saving, so the structure of all tables is finished before the first record is written.
    model.setMode(0);
    KTBDatabase database = model.New(QStringLiteral("Test"));
    model.add(database);
    KTBTables tables = database.tables();
    const int count = m_dataStore.isNull() ? 0 : m_dataStore.count();
    // Model table names are matched without regard to case.
    QSet<QString> used;
    for (int n = 0; n < count; ++n) {
        KRTTable reportTable = m_dataStore.items(n);
        KTBTable table = tables.New(tkNormalTable);
        const QString reportName = reportTable.name();
        QString name = reportName;
        bool renamed = hasCjkIdeograph(reportName);
        // Names with CJK ideographs and repeated names are replaced, and the report's name is kept
        // as display name. With "Orders" at index 0 and "orders" at index 1, the second becomes
        // AutoTableName1. If that name is taken, the number goes up to 2 and on.
        if (renamed || used.contains(reportName.toLower())) {
            // Two report tables must not end under one model name: take the next free number.
            int number = n;
            while (used.contains(QStringLiteral("autotablename%1").arg(number)))
                ++number;
            name = QStringLiteral("AutoTableName%1").arg(number);
            renamed = true;
        }
        // Stored in lower case, like the lookups above; a name added in mixed case would not be
        // found again.
        used.insert(name.toLower());
        table.setName(name);
        if (renamed)
            table.setDisplayName(reportName);
        KTBFieldSchemas fields = table.tableSchema().fieldSchemas();
        KRTDataSource source = reportTable.dataSource();
        bool hasKey = false;
        for (int f = 0; f < source.fieldSchemaCount(); ++f) {
            KRTFieldSchema reportField = source.fieldSchemas(f);
            const KRTFieldKind kind = reportField.fieldKind();
            const int modelKind = kind == rfkPrimaryKey ? fkPrimaryKey : kind == rfkForeignKey ? fkForeignKey : fkNormalData;
            hasKey = hasKey || kind == rfkPrimaryKey;
            KTBFieldSchema field = fields.add(modelKind);
            if (modelKind == fkForeignKey)
                KTBForeignKeyFieldSchema(field).setMasterTableName(table.name());
            field.setFieldName(reportField.fieldName());
            field.setDisplayName(reportField.displayName());
            // A field that came from a model file keeps its exact model type. Other fields have
            // theirs mapped from the report type.
            auto *modelField = dynamic_cast<CKRTKTBFieldSchema *>(static_cast<IKRTFieldSchema *>(reportField));
            if (modelField && !modelField->fieldSchema().isNull())
                field.setDataType(modelField->fieldSchema().dataType());
            else
                field.setDataType(krt::krtDataTypeToKTBDataType(reportField.dataType()));
        }
        // Each exported table has a primary key field: when no report field is of that kind,
        // AutoID is appended after the copied fields.
        if (!hasKey) {
            KTBFieldSchema id = fields.add(fkPrimaryKey);
            id.setFieldName(QStringLiteral("AutoID"));
            id.setDataType(dtLongInt);
        }
        tables.add(table);
    }
    model.setMode(1);
    for (int n = 0; n < count; ++n) {
        KRTTable reportTable = m_dataStore.items(n);
        KRTDataSource source = reportTable.dataSource();
        // Tables are paired by position, so the first pass has to add exactly one model table per
        // report table, in store order.
        KTBTable table = tables.items(n);
        const int fieldCount = source.fieldSchemaCount();
        for (int r = 0; r < reportTable.recordCount(); ++r) {
            KRTRecord record = reportTable.records(r);
            KTBRecord modelRecord = table.newRecord();
            for (int f = 0; f < fieldCount; ++f) {
                KRTFieldSchema field = source.fieldSchemas(f);
                // Null values are skipped, leaving that field of the new record unset.
                if (!record.isNull(field))
                    modelRecord.setValue(field.fieldName(), record.asVariant(field));
            }
            table.append(modelRecord);
        }
    }
    model.setMode(2);
    KTBModelPersistent(model).saveAs(fileName, ffEnciphered);
}
