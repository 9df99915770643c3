#pragma once
// The designer's editor of a template's parameter set: the dialog with its table, the
// add-name dialog, the item model over the set and the delegate of the type column. Every
// edit goes straight into the set; there is no copy and no undo.
#include "krtcommonexport.h"
#include "krtwrappers.h"

#include "kvncommon/korvanabstractitemmodel.h"
#include "kvntableview/korvanitemdelegate.h"

#include <QDialog>
#include <QMap>

class QLineEdit;
class QToolBar;
class KorvanTableView;
class KRTParametersDataSourceModel;

class KRTCOMMON_EXPORT KRTSetReportParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTSetReportParametersDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTSetReportParametersDialog() override;

    void setDataSource(KRTParameters parameters);
    KorvanTableView *tableView() const { return m_view; }
    KRTParametersDataSourceModel *model() const { return m_model; }

public Q_SLOTS:
    void confirm();
    void addParameters();
    void delParameters();

private:
    QToolBar *m_toolBar = nullptr;
    KorvanTableView *m_view = nullptr;
    KRTParametersDataSourceModel *m_model = nullptr;
};

class KRTCOMMON_EXPORT KRTAddParamDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTAddParamDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTAddParamDialog() override;

    QString name() const { return m_name; }
    QLineEdit *nameEdit() const { return m_edit; }

public Q_SLOTS:
    void confirm();

private:
    QLineEdit *m_edit = nullptr;
    QString m_name;
};

class KRTParametersDataSourceModelPrivate;

class KRTCOMMON_EXPORT KRTParametersDataSourceModel : public KorvanAbstractItemModel {
    Q_OBJECT
public:
    explicit KRTParametersDataSourceModel(QObject *parent = nullptr);
    ~KRTParametersDataSourceModel() override;

    void setDataSource(KRTParameters parameters);
    int count() const;
    // False when the set gives no parameter; a name the set refuses raises its exception.
    bool addRow(const QString &name, const QModelIndex &parent = QModelIndex());
    bool removeRow(int row, const QModelIndex &parent = QModelIndex());

    static QString tranDataType(KRTDataType type);
    static KRTDataType tranToDataType(const QString &text);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    KRTParametersDataSourceModelPrivate *d() const;
    // Tells the user in the program's message box, over the view that shows the model.
    void report(const QString &text) const;
};

class KRTCOMMON_EXPORT KRTReportParametersDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KRTReportParametersDelegate(QObject *parent = nullptr);
    int editStyle(const QModelIndex &index, bool &flag) const override;
    void initComboBox(QComboBox *box, const QModelIndex &index) const override;
};
