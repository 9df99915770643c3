/*
 * Splits the editor into a model that makes the changes to the list, a view that turns menu
 * actions into model calls with row numbers, and dialogs around them. Column 0 is the code and
 * column 1 the value throughout. The model keeps its state in a private class defined in the .cpp.
 * KRTEditExtAttribute ties the parts together, and its setDesignCell() has to be called before
 * there is anything to edit.
 */
#pragma once
// The extended-attribute editor: a design cell's list of code and value pairs edited in a
// two-column table, each change written into the cell's live list at once; cancel puts back
// the list as it was when the dialog opened.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include "kvncommon/korvanabstractitemmodel.h"
#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>

class QAction;
class QMenu;
class QTextEdit;
// Only named here, so d() and whatever uses it must be defined in the .cpp, where the type is
// complete.
class KRTEditExtAttrDataSourceModelPrivate;

class KRTCOMMON_EXPORT KRTEditExtAttrDataSourceModel : public KorvanAbstractItemModel {
    Q_OBJECT
public:
    explicit KRTEditExtAttrDataSourceModel(QObject *parent = nullptr);
    ~KRTEditExtAttrDataSourceModel() override;

    void loadCell(KRTDesignCell cell);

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

    bool appendProperty(const QString &code, const QString &value);
    // The new blank property ends up at this row. A negative row puts it first, and a row at or
    // past the end leaves it last.
    bool insertProperty(int row);
    bool moveProperty(int from, int to);
    bool removeProperty(int row);
    // Writes the value whatever column the index is in, and resets the model instead of reporting
    // a single cell, so views drop their selection.
    bool setPropertyValue(const QModelIndex &index, const QVariant &value);
    bool copyProperties(const QList<int> &rows);
    bool pasteProperties();
    // Does not use up the snapshot, so it can be called again and gives the same list each time.
    bool restoreProperties();

private:
    KRTEditExtAttrDataSourceModelPrivate *d() const;
    KRTExtPropDef propertyAt(int row) const;
    void syncRowHeaders();
};

class KRTCOMMON_EXPORT KRTEditExtAttributeDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KRTEditExtAttributeDelegate(QObject *parent = nullptr);
    int editStyle(const QModelIndex &index, bool &readOnly) const override;
    void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const override;

public Q_SLOTS:
    // Takes the index from the button's signal, so the dialog opens on the cell whose button was
    // pressed, not on the current one.
    void lineEllipsisButtonClick(const QModelIndex &index);
};

// Holds no property data: it translates selection and current index into rows and leaves range
// checks to the model.
class KRTCOMMON_EXPORT KRTEEAttrTableView : public KorvanTableView {
    Q_OBJECT
public:
    explicit KRTEEAttrTableView(QWidget *parent = nullptr);
    ~KRTEEAttrTableView() override;

    KRTEditExtAttrDataSourceModel *dataSourceModel() const;
    // Adds to the given map without clearing it; only the keys carry meaning.
    void selectRowList(QMap<int, int> &rows) const;
    QMenu *contextMenu() const { return m_menu; }
    // The actions in menu order: add, insert, delete, copy, cut, paste, shift up, shift down.
    QList<QAction *> menuActions() const { return m_actions; }
    // Fills and enables the menu as for a context menu at the current row, without running it.
    void prepareMenu();

public Q_SLOTS:
    void add();
    void insert();
    void del();
    void copy();
    void cut();
    void paste();
    void shiftUp();
    void shiftDown();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QList<int> selectedRowsInOrder() const;

    // Has no parent widget, so the destructor deletes it.
    QMenu *m_menu;
    QList<QAction *> m_actions;
    // Once set it stays set for the life of the view, because copied rows can be pasted
    // repeatedly.
    bool m_copied = false;
};

class KRTCOMMON_EXPORT KRTEditValueAttr : public QDialog {
    Q_OBJECT
public:
    explicit KRTEditValueAttr(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTEditValueAttr() override;

    void setEditIndex(const QModelIndex &index);
    QTextEdit *textEdit() const { return m_text; }

public Q_SLOTS:
    void save();

private:
    void saveValue();

    // Persistent, so it follows its cell if rows are inserted or removed while the dialog is open.
    // The save itself resets the model and thereby invalidates it.
    QPersistentModelIndex m_index;
    QTextEdit *m_text;
};

class KRTCOMMON_EXPORT KRTEditExtAttribute : public QDialog {
    Q_OBJECT
public:
    explicit KRTEditExtAttribute(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTEditExtAttribute() override;

    void setDesignCell(KRTDesignCell cell);
    KRTEEAttrTableView *tableView() const { return m_view; }
    KRTEditExtAttrDataSourceModel *model() const { return m_model; }

public Q_SLOTS:
    void cancel();

private:
    // Must stay declared before m_model: members are initialised in this order, and the model is
    // created with the view as its parent.
    KRTEEAttrTableView *m_view;
    KRTEditExtAttrDataSourceModel *m_model;
};
