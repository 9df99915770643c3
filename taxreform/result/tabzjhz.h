#pragma once
// The cost-summary tab: per unit project the business-tax and the VAT cost per square metre,
// their difference and ratios, grouped by single project; fixed fields for 北京, 重庆 and unknown
// provinces, the report definition's expressions for the others, or the demonstration table.
#include "core/ygzproject.h"
#include "ygzreportscript.h"
#include "kvncommon/kvnfiguretext.h"
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QStringList>
#include <QVector>
#include <QWidget>

class KTBCommonDataSource;
class QTableView;
class QVBoxLayout;
class YGZDemoData;

// The value rows: ten values each (a, b, b - a, (b - a)/a, c/a, d/e, 0, c, d, e).
class YGZ_ZJHZ_Calculator {
public:
    virtual ~YGZ_ZJHZ_Calculator();
    // Nothing when a or e is 0.
    virtual void addRow(double a, double b, double c, double d, double e);
    virtual void beginGroup();
    // The group row takes the sums of its rows and the ratios of those sums; a ratio over a sum
    // of 0 has no value and shows "----".
    virtual void endGroup();
    int size() const { return m_rows.size(); }
    QString cellText(int row, int k) const;
    double value(int row, int k) const;
    void clear();

private:
    QVector<QVector<double>> m_rows;
    int m_group = -1;
};

class TabZJHZHeader : public QAbstractTableModel {
public:
    explicit TabZJHZHeader(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

class TabZJHZDataSource : public QAbstractTableModel, public YGZProjectManagerBase {
public:
    explicit TabZJHZDataSource(QObject *parent = nullptr);
    ~TabZJHZDataSource() override;

    // Computes the rows and unit amounts of the project afresh (none for a floor area of 0).
    void setProject(YGZProject *project) override;
    void getUnitAmount(double &yys, double &zzs) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    void compute(YGZProject *project);
    void loadReport(YGZProject *project);
    TabZJHZHeader m_header;
    YGZ_ZJHZ_Calculator *m_calculator;
    YGZReportScript::SummaryLines m_lines;
    QStringList m_names;
    QVector<QString> m_expressions;
    FigureTotal m_yysUnitAmount;
    FigureTotal m_zzsUnitAmount;
};

class TabZJHZ : public QWidget, public YGZProjectManagerBase {
public:
    explicit TabZJHZ(QWidget *parent = nullptr);
    ~TabZJHZ() override;

    void setProject(YGZProject *project) override;
    void toJson(QJsonObject &json);
    void getUnitAmount(double &yys, double &zzs) const;

    QTableView *tableView() const { return m_tableView; }

private:
    void applySpans();
    QVBoxLayout *m_verticalLayout;
    QTableView *m_tableView;
    YGZDemoData *m_demoData;
    TabZJHZDataSource *m_dataSource;
    TabZJHZHeader *m_header;
    KTBCommonDataSource *m_tableSource;
};
