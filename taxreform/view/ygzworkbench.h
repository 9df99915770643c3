#pragma once
// The analysts' window: a hosted main view with a button bar that opens and reruns pricing files
// and opens the fee-summary, report and analysis windows over the converted project.
#include "view/ygzdelegate.h"
#include <QStringList>
#include <QWidget>
class QPushButton;
class QVBoxLayout;
class ViewYGZMain;
class YGZProject;
class YGZViewAnalysis;
class YGZViewKTBTable;
class YGZViewReport;

class YGZWorkbench : public QWidget, public IYGZDelegate {
    Q_OBJECT
public:
    explicit YGZWorkbench(QWidget *parent = nullptr);
    ~YGZWorkbench() override;
    void onResultReady(const QString &json) override;

    ViewYGZMain *mainView() const { return m_mainView; }
    YGZViewKTBTable *templateWindow(int rateType) const { return rateType == 0 ? m_yysTable : m_zzsTable; }
    YGZViewReport *reportWindow() const { return m_report; }
    YGZViewAnalysis *analysisWindow() const { return m_analysis; }
    // The folder holding "Heilongjiang/CostRate.KTB"; the application folder when unset.
    static void setRateCheckFolder(const QString &folder);
    static QString rateCheckFolder();
    // The rate file the rate check converts: Heilongjiang/CostRate.KTB in that folder.
    static QString rateCheckFile();

public Q_SLOTS:
    void onOpenFile();
    void onNext();
    void onPre();
    void onShowTemplate();
    void onShowTemplateZZS();
    void onRecalc();
    void onEditReport();
    void onRateCheck();
    void onAnalysis();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeToolWindow(QWidget *window) const;
    void openProject(const QStringList &files);
    void showTemplateWindow(YGZViewKTBTable *&window, int rateType, const QString &title);
    // Links every open tool window to the project (null empties them).
    void relinkToolWindows(YGZProject *project);
    YGZProject *currentProject() const;
    void linkMainView();
    void onConversionShown();
    // The end of reading the files of the view shown: files that go on take the place of the held
    // view; refused ones give it back, with its project, page, results and files.
    void onOpenEnded(ViewYGZMain *view, bool goesOn);
    void dropView(ViewYGZMain *view);

    // The view shown; while its files are read, the one shown before is held, hidden.
    ViewYGZMain *m_mainView = nullptr;
    ViewYGZMain *m_heldView = nullptr;
    QStringList m_heldFiles;
    int m_lastIndex = 0;
    QVBoxLayout *m_content = nullptr;
    YGZViewKTBTable *m_yysTable = nullptr;
    YGZViewKTBTable *m_zzsTable = nullptr;
    YGZViewReport *m_report = nullptr;
    YGZViewAnalysis *m_analysis = nullptr;
    QStringList m_files;
    struct Form;
    Form *m_ui = nullptr;
};
