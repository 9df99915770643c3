/*
 * Declares the tab widget and the table models behind it. A project enters through
 * TabZJZC::setProject, which gives it to the demonstration data and, if that has none, to
 * TabZJZCDataSource. That model loads its lists once per project and answers data() from them.
 * Whichever model is shown, the two header rows come from a TabZJZCHeader.
 */
#pragma once
// The cost-composition tab: per cost item the amount per m2 under business tax and under VAT,
// the difference, the rate of change and the input tax; fixed catalogues for 北京 and 重庆, the
// rows of the province's report definition for the others, or the demonstration table.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include "ygzreportscript.h"
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QStringList>
#include <QVector>
#include <QWidget>

class KTBCommonDataSource;
class QTableView;
class QVBoxLayout;
class YGZDemoData;

// Holds no data of its own, so the data source and the demonstration table can each use a separate
// instance.
class TabZJZCHeader : public QAbstractTableModel {
public:
    explicit TabZJZCHeader(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// Which cells of a report-defined row show a figure (the others show "----").
struct ZJZCRowFlags {
    // The defaults agree with the shows methods, which treat a row without flags as fully shown.
    bool showYys = true;
    bool showZzs = true;
    bool showInputTax = true;
    bool showChangeRate = true;
};

class TabZJZCDataSource : public QAbstractTableModel, public YGZProjectManagerBase {
public:
    // Set from the province name in setProject. ReportDefined covers each province that is neither
    // 北京 nor 重庆, and is also the state before the first project.
    enum Layout { Beijing = 0, Chongqing = 1, ReportDefined = 2 };

    TabZJZCDataSource();
    ~TabZJZCDataSource() override;

    // Replaces the lists without notifying views; call refresh() afterwards.
    void setProject(YGZProject *project) override;
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Layout layout() const { return m_layout; }
    KTBModel reportModel() const { return m_reportModel; }
    QVector<double> yysValues() const { return m_yys; }
    QVector<double> zzsValues() const { return m_zzs; }
    QVector<double> inputTax() const { return m_inputTax; }
    bool showsYys(int row) const;
    bool showsZzs(int row) const;
    bool showsInputTax(int row) const;
    bool showsChangeRate(int row) const;

    // The report formatters: with and without the scripted input tax.
    QVariant dataScriptedReport(const QModelIndex &index, int role) const;
    QVariant dataReport(const QModelIndex &index, int role) const;

private:
    void loadBeijing();
    void loadChongqing();
    void loadReportModel();
    void loadRowFlags();
    void loadReportLabels();
    void loadReportTitles();
    void loadReportYysValues();
    void loadReportZzsValues();
    void loadReportInputTax();
    QVector<double> reportValues(int rateType, const char *field, int itemType) const;
    QVector<double> divideByArea(QVector<double> values) const;
    // Sets *decided to true when the returned value is final, even if it is an invalid QVariant.
    QVariant sharedData(const QModelIndex &index, int role, bool background, bool *decided) const;
    QVariant dataBeijing(const QModelIndex &index, int role) const;
    QVariant dataChongqing(const QModelIndex &index, int role) const;

    TabZJZCHeader m_header;
    QStringList m_labels;
    QStringList m_titles;
    // Figures per square metre, or plain totals if the floor area is 0, with one entry per data
    // row.
    QVector<double> m_yys;
    QVector<double> m_zzs;
    // What the index means depends on the layout: the six difference fields for Beijing, the
    // input-tax field order for Chongqing, the report row otherwise.
    QVector<double> m_inputTax;
    Layout m_layout = ReportDefined;
    // Chooses the formatter in data() unless the layout is Chongqing.
    int m_provinceIndex = 0;
    QVector<ZJZCRowFlags> m_rowFlags;
    // Null when the province has no report that loads; the label, title and figure lists then stay
    // empty.
    KTBModel m_reportModel;
    YGZReportScript::SummaryLines m_lines;
};

class TabZJZC : public QWidget, public YGZProjectManagerBase {
public:
    explicit TabZJZC(QWidget *parent = nullptr);
    ~TabZJZC() override;

    void setProject(YGZProject *project) override;
    void toJson(QJsonObject &json);

    QTableView *tableView() const { return m_tableView; }
    TabZJZCDataSource *dataSource() const { return m_dataSource; }

private:
    void setHeaderSpans();
    QVBoxLayout *m_verticalLayout;
    QTableView *m_tableView;
    // This object and the three after it are owned here and deleted in the destructor.
    YGZDemoData *m_demoData;
    TabZJZCDataSource *m_dataSource;
    TabZJZCHeader *m_header;
    KTBCommonDataSource *m_tableSource;
};
