#pragma once
// The non-deductible input-tax tab: per material item of the conversion model the amounts on the
// business-tax and VAT sides and the input tax that cannot be deducted, in yuan and per m2, with
// a total row; the columns' meaning and headers follow the province.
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

class TabBKDKHeader : public QAbstractTableModel, public YGZProjectManagerBase {
public:
    explicit TabBKDKHeader(QObject *parent = nullptr);
    ~TabBKDKHeader() override;
    void setProvinceIndex(int index) { m_provinceIndex = index; }
    int provinceIndex() const { return m_provinceIndex; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int m_provinceIndex = -1; // no province yet: the default layout
};

class TabBKDKDataSource : public YGZProjectManagerBase {
public:
    TabBKDKDataSource();
    ~TabBKDKDataSource() override;
    void load(KTBModel &model);
    int count() const { return m_names.size(); }
    QString cellText(int row, int column) const;

private:
    int provinceIndex() const;
    QStringList m_names;
    QVector<QVector<double>> m_rows;
    double m_floorArea = 0;
    QVector<double> m_totals;
};

class TabBKDKDataModel : public QAbstractTableModel {
public:
    explicit TabBKDKDataModel(QObject *parent = nullptr);
    ~TabBKDKDataModel() override;
    void setDataSource(TabBKDKDataSource *source) { m_source = source; }
    void setProject(YGZProject *project);
    void resetAll();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    TabBKDKHeader m_header;
    TabBKDKDataSource *m_source = nullptr;
};

class TabBKDK : public QWidget, public YGZProjectManagerBase {
public:
    explicit TabBKDK(QWidget *parent = nullptr);
    ~TabBKDK() override;

    void setProject(YGZProject *project) override;
    void toJson(QJsonObject &json);

    QTableView *tableView() const { return m_tableView; }

private:
    void setDefaultSpans();
    TabBKDKDataModel *m_dataModel;
    TabBKDKDataSource *m_dataSource;
    TabBKDKHeader *m_header;
    KTBCommonDataSource *m_tableSource;
    YGZDemoData *m_demoData;
    QVBoxLayout *m_verticalLayout;
    QTableView *m_tableView;
};
