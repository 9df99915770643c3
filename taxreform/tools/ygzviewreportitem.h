/*
 * The editor reports a saved cell through a small interface, so it needs to know nothing of the
 * window that opened it.
 */
#pragma once
// The editor of one report cell's item: its type, text or cost code, alignment and format.
#include "ktb/ktb.h"
#include <QStringList>
#include <QWidget>

struct ReportItemData;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTextEdit;

class IYGZViewReportItemDelegate {
public:
    // Row and column are those given to setCell. The item belongs to the editor and is reused, so
    // an implementation must copy what it needs before returning.
    virtual void onItemSaved(int row, int column, ReportItemData *item) = 0;

protected:
    // Protected and not virtual, so outside code cannot delete a delegate through this interface.
    ~IYGZViewReportItemDelegate() = default;
};

class YGZViewReportItem : public QWidget {
    Q_OBJECT
public:
    explicit YGZViewReportItem(QWidget *parent = nullptr);
    ~YGZViewReportItem() override;
    // Not owned, and must stay alive while the editor can save. With null, saving only hides the
    // window.
    void setDelegate(IYGZViewReportItemDelegate *delegate) { m_delegate = delegate; }
    void setCell(const KTBModel &ygzModel, const KTBModel &reportModel, const QString &table, int row, int column);
    const ReportItemData &item() const { return *m_item; }

public Q_SLOTS:
    void on_buttonClicked(QAbstractButton *button);
    void on_save();
    void on_cancel();

private:
    int firstUnitBidNodeId(const KTBModel &model) const;
    void loadCostCodes(const KTBModel &model, int bidNodeId, int rateType, QStringList &codes) const;
    void loadItem(const QString &text);
    // Selects the entry equal to text; none when the list has no such entry.
    static void selectCode(QComboBox *box, const QString &text);

    QButtonGroup *m_types;
    KTBModel m_ygzModel;
    KTBModel m_reportModel;
    QStringList m_yysCodes;
    QStringList m_zzsCodes;
    // Owned; made in the constructor and overwritten by each load.
    ReportItemData *m_item;
    // Cell position in the caller's numbering, handed back unchanged.
    int m_row = 0;
    int m_column = 0;
    IYGZViewReportItemDelegate *m_delegate = nullptr;
    // The index is the item type, 0 to 4.
    QRadioButton *m_radios[5];
    QTextEdit *m_expr;
    QComboBox *m_zzs;
    QComboBox *m_yys;
    QLineEdit *m_invalid;
    QLineEdit *m_text;
    QComboBox *m_align;
    QLineEdit *m_format;
};
