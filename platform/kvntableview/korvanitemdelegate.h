#pragma once
// The default cell delegate of the maker's table views: paints a cell from the model's roles
// (background, font, colours, alignment, margins, diagonals, the comment mark is the view's)
// and opens the editor its edit style names (keditstyle.h).
#include "keditstyle.h"
#include "kvntableviewexport.h"

#include <QStyledItemDelegate>
#include <QTextOption>

class QComboBox;
class KVNAbstractButtonEdit;
class KVNWindowComboBoxEx;

class KVNTABLEVIEW_EXPORT KorvanDefaultItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // How a cell's text is taken when painted and edited.
    enum KDataType {
        dtNormal = 0,
        dtText = 1,
        dtNumber = 2,
        // Text with symbol mark-up (rich text: <sup>, <sub>, ...).
        dtSymbolText = 3,
    };
    Q_ENUM(KDataType)

    explicit KorvanDefaultItemDelegate(QObject *parent = nullptr);
    ~KorvanDefaultItemDelegate() override;

    void setTextWrapMode(QTextOption::WrapMode mode);
    QTextOption::WrapMode textWrapMode() const { return m_wrapMode; }
    // Text that does not fit ends in "…" (without wrapping).
    void setIsTextEllipse(bool on);
    bool isTextEllipse() const { return m_ellipse; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The cell's background: its colour (role 8), or the selection's.
    virtual void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Whether the cell can be edited: its model says so.
    virtual bool editable(const QModelIndex &index) const;
    // The edit style of the cell (plain text here). For esDropDownList, flag true asks for a
    // plain list filled by initComboBox; false for the box whose drop-down initWindowComboBox
    // installs.
    virtual int editStyle(const QModelIndex &index, bool &flag) const;
    // Called on each new editor of its kind; nothing here.
    virtual void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const;
    virtual void initComboBox(QComboBox *box, const QModelIndex &index) const;
    virtual void initWindowComboBox(KVNWindowComboBoxEx *box, const QModelIndex &index) const;

    // The data type of the cell, as the receivers of onQueryIndexDataType leave it.
    KDataType dataType(const QModelIndex &index) const;

Q_SIGNALS:
    // Asked before a cell is painted or edited; receivers may change the type.
    void onQueryIndexDataType(const QModelIndex &index, KorvanDefaultItemDelegate::KDataType &dataType) const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QTextOption::WrapMode m_wrapMode = QTextOption::NoWrap;
    bool m_ellipse = false;
};
