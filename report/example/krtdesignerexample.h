#pragma once
// The report example program's window: a report in the report widget with its tool bar, the
// designer window over it, and the export of its pages.
#include "krtdesignermainwindowex.h"
#include "krtwrappers.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class KRTFilesLine;
class KRTReportWidget;
class QAction;
class QLabel;
class QLineEdit;

class KRTDesignerExample : public QMainWindow {
public:
    explicit KRTDesignerExample(QWidget *parent = nullptr);
    ~KRTDesignerExample() override;

    // The files the program was started with: the data (a refused file leaves the demo data),
    // then the template or a new report, then the designer over it. False when no report shows;
    // the window then waits for other files.
    bool start(const QString &templateFile, const QString &dataFile, bool fresh);
    // A template file; an empty path takes the demo template beside the program.
    bool openTemplate(const QString &path);
    // An empty template, designed from scratch over the data.
    bool newReport();
    // JSON report data from a file; an empty path takes the demo data beside the program.
    bool openData(const QString &path);
    // The designer window over the report; its save hands the template back to the preview.
    KRTDesignerMainWindowEx *design();
    // The pages into a PDF, xlsx or xls file, chosen by the name's suffix.
    bool exportTo(const QString &path);

    KRTReportWidget *report() const { return m_report; }
    KRTDesignerMainWindowEx *designer() const { return m_designer; }
    // Where the designer saves the template it was handed.
    QString templateFile() const { return m_templateFile; }
    QAction *designAction() const { return m_design; }
    QAction *exportAction() const { return m_export; }

private:
    // What the window holds and shows; a refused file puts it back.
    struct Held {
        KRTMetaData metaData;
        KRTDataStore dataStore;
        QString templateFile;
        QString shownFrom;
        QString dataFile;
        int page = 1;
    };
    Held held() const;
    // Puts back what was held (its pages rebuilt when a build touched them) and says what was
    // refused and that the window shows what it held.
    void refuse(const Held &before, bool pagesTouched, const QString &what);
    // The run's failure said for the user; empty when it went through.
    static QString attempt(const std::function<void()> &run);
    bool guarded(const std::function<void()> &run);
    void rebuild();
    void showFiles();

    KRTReportWidget *m_report = nullptr;
    QPointer<KRTDesignerMainWindowEx> m_designer;
    QAction *m_design = nullptr;
    QAction *m_export = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QLineEdit *m_page = nullptr;
    KRTFilesLine *m_files = nullptr;
    QString m_templateFile;
    // The file the template shown was read from or written to; empty for a new report.
    QString m_shownFrom;
    QString m_dataFile;
};
