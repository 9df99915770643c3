#pragma once
// The report widget a host embeds to show reports: it binds one report engine, holds the current
// template, data store, host parameters, page builder and result pages, builds the pages and
// shows them with navigation, zoom, one or two pages, the pattern view, printing and export.
// Errors of the report API, the engine, the JSON reader and the model wrapper pass to the caller.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include <QColor>
#include <QPrinter>
#include <QString>
#include <QWidget>
#include <cstdint>

class CKRTReportBuilder;
class KRTExtendTableView;
class KRTTreeIndentCalculator;
class QPrintDialog;
class QVBoxLayout;
struct IKRTProgressEvent;

class KRTCOMMON_EXPORT KRTReportWidget : public QWidget {
    Q_OBJECT
public:
    explicit KRTReportWidget(const QString &enginePath = QString(), QWidget *parent = nullptr);
    ~KRTReportWidget() override;

    // Prints through the print dialog at high resolution, the pages as pictures of their widgets.
    virtual void print();

    KRTEngine getKRTEngine() const { return m_engine; }
    KXPEngine getKXPEngine();

    // Shared handles: a change through one changes the widget's object.
    KRTMetaData metaData() const { return m_metaData; }
    KRTDataStore dataStore() const { return m_dataStore; }
    KRTPageBuilder pageBuilder() const { return m_pageBuilder; }
    KRTPageContainer pageContainer() const { return m_pageContainer; }
    KRTPageExporter pageExporter() const { return m_pageExporter; }
    KRTPreview preview() const { return m_preview; }
    // Replace the member (shared); nothing is rebuilt.
    void setMetaData(const KRTMetaData &metaData);
    void setDataStore(const KRTDataStore &dataStore);
    void setParameters(const KRTParameters &parameters);
    void setPageBuilder(const KRTPageBuilder &pageBuilder);
    void setPageContainer(const KRTPageContainer &pageContainer);
    // Not owned; handed to every page builder.
    void setProgressEvent(IKRTProgressEvent *event);
    void setCurXrfFile(const QString &path);
    QString curXrfFile() const { return m_curXrfFile; }

    void closeFile();
    // An empty template and data store, built and shown.
    void newReport();
    // The chosen bundle path, or "" when the dialog is cancelled.
    QString openFile();
    // Template and data of a bundle file, built and shown.
    void doOpenFile(const QString &path);
    // Only the template of a bundle file; data, pages and flags stay.
    void doOpenXrfFile(const QString &path);
    void saveFile(const QString &path);
    // The chosen path, or a null string when the dialog is cancelled.
    QString saveAsFile();
    void createReportBuilder();

    // The template from XML text; empty text loads the demo template of the program folder.
    void loadMetaData(const QString &xml);
    // The template from a file; a path naming no file leaves an empty template.
    void createMetaData(const QString &path);
    // Every table of every database of a model file; a path naming no file leaves an empty store.
    void createDataStore(const QString &path);
    // Report data as JSON text; empty text reads the demo data of the program folder.
    void loadJsonDataStore(const QString &json);
    void createJsonDataStore(const QString &path);

    // Template from the XML text, then data from the JSON text, then the pages.
    void preview(const QString &json, const QString &xml);
    // Leaves the pattern view mode and builds the pages.
    void previewReport();
    // Builds the pages; the pattern view mode stays.
    void refreshWidget();
    void createPreview();

    void setImageWatermark(const QString &path, KRTPictureStyle style, long opacity);
    void setTextWatermark(const QString &text, const QString &fontName, long fontSize, const QColor &color,
                          long orientation, long opacity);

    // Writes the data store into a model file chosen in a save dialog.
    void exportToKTB();

    // Viewing.
    bool isFirstPage();
    bool isLastPage();
    void zoomTo(uint16_t scale);
    void printCustomPage();
    void printPreview();
    void setPrintOrientation(QPrinter::Orientation orientation);
    QPrinter::Orientation printOrientation() const { return m_printOrientation; }
    // Shows the expanded grid of the template (reloaded as the flags say) instead of the pages.
    void findPattern(const QString &path);
    // Brings the pages back.
    void printPattern();
    bool isFindPattern() const { return m_findPatternMode; }
    // The result pages into a file whose name picks the format; false for an empty name or an
    // exporter that cannot be set up.
    bool exportReport(const QString &fileName);
    bool createExport();

    bool openedFromBundle() const { return m_openedFromBundle; }
    bool isNewReport() const { return m_isNewReport; }
    // The pattern view, null until first used.
    KRTExtendTableView *patternView() const { return m_patternView; }

Q_SIGNALS:
    void canPrePage(bool isOK);
    void canNextPage(bool isOK);
    void currentPageIndex(QString index);
    void zoomScale(QString scale);

public Q_SLOTS:
    void prePage();
    void nextPage();
    void firstPage();
    void lastPage();
    void singlePage();
    void doublePage();
    void zoomFullPage();
    void setPageIndex(QString index);
    void curPageIndex(int index);
    void curZoomScale(int scale);
    void setZoomScale(QString scale);
    void printALLPage(QPrinter *printer);
    void plotPic(QPrinter *printer, QPrintDialog *printDialog, bool customPage);

protected:
    void initialize(const QString &enginePath);
    void clear();
    bool doPreview(const KRTParameters &parameters);

private:
    void createExtendView();
    void initExtendGrid();
    void deleteReportBuilder();
    void emitPageState(bool nextFirst);
    void preparePrinter(QPrinter &printer);
    // Makes the preview the paper source of the pages.
    void registerPaperSource(KRTPageContainer &pages);

    KRTPreview m_preview;
    KRTMetaData m_metaData;
    KRTDataStore m_dataStore;
    KRTParameters m_hostParameters;
    KRTPageBuilder m_pageBuilder;
    KRTPageContainer m_pageContainer;
    KRTPageExporter m_pageExporter;
    KRTEngine m_engine;
    KRTExtendTableView *m_patternView = nullptr;
    QPrinter::Orientation m_printOrientation = QPrinter::Portrait;
    CKRTReportBuilder *m_reportBuilder = nullptr;
    IKRTProgressEvent *m_progressEvent = nullptr;
    KRTTreeIndentCalculator *m_indentCalculator = nullptr;
    bool m_openedFromBundle = false;
    bool m_isNewReport = false;
    bool m_findPatternMode = false;
    QString m_curXrfFile;
    QVBoxLayout *m_layout = nullptr;
    // Expanded grids point into the cell pools of the template they came from, without holding
    // it: the template of the builder's last build and the one behind the pattern view are
    // kept here as long as the builder and the pattern view live.
    KRTMetaData m_builtMetaData;
    KRTMetaData m_patternMetaData;
};
