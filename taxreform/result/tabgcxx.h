#pragma once
// The project-information tab: the base-information lines of the converted project beside the
// rate block of its province, then the province's remark rows or note row; columns hidden,
// widened and merged by province.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QAbstractTableModel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QWidget>
#include <memory>

class QTableView;
class QVBoxLayout;
class TabGCXXRate;
class TabGCXXRateConfig;
class YGZDemoData;

class TabGCXXSetting : public YGZProjectManagerBase {
public:
    int rowCount() const;
    int columnCount() const { return 2; }
    QString data(int row, int column) const;
};

class TabGCXXRemark : public QObject, public YGZProjectManagerBase {
public:
    explicit TabGCXXRemark(QObject *parent = nullptr);
    ~TabGCXXRemark() override;
    void setProject(YGZProject *project) override;
    void load();
    int count() const { return m_rows.size(); }
    int columnCount() const { return m_rows.isEmpty() ? 0 : m_rows.first().size(); }
    QString data(int row, int column) const;

private:
    QList<QStringList> m_rows;
};

class TabGCXXModel : public QAbstractTableModel {
public:
    explicit TabGCXXModel(QObject *parent = nullptr);
    ~TabGCXXModel() override;
    void setSetting(TabGCXXSetting *setting) { m_setting = setting; }
    void setRate(TabGCXXRate *rate) { m_rate = rate; }
    void setProject(YGZProject *project);
    void resetAll();
    TabGCXXRemark *remarks() const { return m_remarks; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    int provinceIndex() const;
    TabGCXXSetting *m_setting = nullptr;
    TabGCXXRate *m_rate = nullptr;
    YGZProject *m_project = nullptr;
    TabGCXXRemark *m_remarks;
};

class TabGCXX : public QWidget, public YGZProjectManagerBase {
public:
    explicit TabGCXX(QWidget *parent = nullptr);
    ~TabGCXX() override;

    void setProject(YGZProject *project) override;

    QTableView *tableView() const { return m_tableView; }
    TabGCXXModel *model() const { return m_model; }

private:
    TabGCXXModel *m_model;
    TabGCXXSetting *m_setting;
    TabGCXXRate *m_rate;
    std::unique_ptr<TabGCXXRateConfig> m_rateConfig;
    QVBoxLayout *m_verticalLayout;
    QTableView *m_tableView;
    YGZDemoData *m_demoData;
};
