#pragma once
// The cost-change tab: per cost item and unit project the rate by which the cost changes from
// business tax to VAT, a group column per single project before its units; fixed catalogues for
// 北京 and 重庆, the report definition's rows for the others, or the demonstration table.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QAbstractTableModel>
#include <QJsonObject>
#include <QStringList>
#include <QVector>
#include <QWidget>

class KTBCommonDataSource;
class QTableView;
class QVBoxLayout;
class YGZDemoData;

class TabZJBFHeader : public QAbstractTableModel {
public:
    explicit TabZJBFHeader(QObject *parent = nullptr);
    void setColumnTitles(const QStringList &titles);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QStringList m_titles;
};

class TabZJBFDataSource : public QAbstractTableModel, public YGZProjectManagerBase {
public:
    TabZJBFDataSource();
    ~TabZJBFDataSource() override;

    // Rebuilds rows, node columns and rates for the project (the view rereads the whole table).
    void setProject(YGZProject *project) override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // (y - x) / x per row, 0 where x is 0; a row without a VAT value gets no rate (NaN) and
    // shows "----".
    static QVector<double> changeRates(const QVector<double> &x, const QVector<double> &y);
    static double changeRate(double x, double y);
    double evaluateExpression(int bidNodeId, int rateType, const QString &expression) const;

    QList<QVector<double>> rates() const { return m_rates; }

private:
    void compute(YGZProject *project);
    void loadReport(YGZProject *project);
    void computeRates(bool fixed, bool chongqing);
    TabZJBFHeader m_header;
    QStringList m_sequenceLabels;
    QStringList m_rowNames;
    QStringList m_columnTitles;
    QStringList m_expressions;
    QList<QVector<double>> m_rates;
    KTBModel m_reportModel;
    QString m_province;
};

class TabZJBF : public QWidget, public YGZProjectManagerBase {
public:
    explicit TabZJBF(QWidget *parent = nullptr);
    ~TabZJBF() override;

    void setProject(YGZProject *project) override;
    void toJson(QJsonObject &json);

    QTableView *tableView() const { return m_tableView; }

private:
    QVBoxLayout *m_verticalLayout;
    QTableView *m_tableView;
    YGZDemoData *m_demoData;
    TabZJBFDataSource *m_dataSource;
    TabZJBFHeader *m_header;
    KTBCommonDataSource *m_tableSource;
};
