#pragma once
// The "Manage Units" dialog: the unit system in use, one row per measure that opens the unit
// configuration dialog, the separators and the digit grouping. Every change acts on the
// manager's settings at once; OK writes the two settings files, Cancel reads the dialog's file
// back. The dialog never deletes itself: a caller that wants that sets Qt::WA_DeleteOnClose.
#include "kuvexport.h"
#include "kvntableview/korvanitemdelegate.h"
#include "uiextends/korvanframe.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>

class QLabel;
class QSignalMapper;
class KorvanComboBox;
class KorvanLineEdit;
class KorvanTableView;

namespace KUV {

class KUV_EXPORT KUVUnitSMgrModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit KUVUnitSMgrModel(QObject *parent = nullptr);
    ~KUVUnitSMgrModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The translated name of the measure shown in a row.
    static QString measureName(int row);
    // The unit cell of a row: the example display value and the unit's symbol suffix.
    static QString unitCellText(int row);
    // Tells the view that every cell may have changed.
    void refresh();
};

class KUV_EXPORT KUVUnitSMgrDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KUVUnitSMgrDelegate(QObject *parent = nullptr);
    ~KUVUnitSMgrDelegate() override;

    int editStyle(const QModelIndex &index, bool &flag) const override;
    void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const override;

Q_SIGNALS:
    void itemClicked(int index);

public Q_SLOTS:
    void slotDelegateEllipsisClicked(const QModelIndex &index);
};

class KUV_EXPORT KUVUnitsMgrDlg : public KorvanFrame {
    Q_OBJECT
public:
    KUVUnitsMgrDlg(QString &configFile, QWidget *parent = nullptr);
    ~KUVUnitsMgrDlg() override;

    void initData();
    void initDecialCmb();
    void initSeparatorCmb();
    void refreshBtnsContent(int row);
    void saveSeparatorData();

public Q_SLOTS:
    void configUnit(int nRowIndex);
    void onBtnClicked(const QString &btnName);

protected Q_SLOTS:
    void setBtns();
    void decimalChanged(int index);
    void currentUnitSystemConfigChanged(int index);
    void deciSeparatorChanged(int index);
    void thouSeparatorChanged(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    virtual void init();

private:
    // Reads the dialog's settings file back; a damaged file keeps what is held and says so.
    void reloadFromFile();
    // The file's load reason when it gives no document, else empty.
    QString damagedReason() const;
    void promptDamaged(const QString &reason) const;
    void selectGroupingFor(int unitSystemIndex);
    void cancel();
    // Names the parsers the settings ask for that do not exist, in the dialog and in the log.
    void sayUnknownParsers();

public:
    QLabel *m_configLabel = nullptr;
    KorvanComboBox *m_unitSystemCmb = nullptr;
    KorvanTableView *m_tableView = nullptr;
    KUVUnitSMgrModel *m_model = nullptr;
    QHash<int, KorvanLineEdit *> *m_rowEdits = nullptr;
    QLabel *m_digitGroupLabel = nullptr;
    KorvanComboBox *m_digitGroupCmb = nullptr;
    QLabel *m_deciSeparatorLabel = nullptr;
    KorvanComboBox *m_deciSeparatorCmb = nullptr;
    QLabel *m_thouSeparatorLabel = nullptr;
    KorvanComboBox *m_thouSeparatorCmb = nullptr;
    QSignalMapper *m_signalMapper = nullptr;
    QString m_configFile;
    bool m_bUnitSystemInited = false;

private:
    KUVUnitSMgrDelegate *m_delegate = nullptr;
    QLabel *m_unknownParsersLabel = nullptr;
    bool m_closing = false;
};

} // namespace KUV
