#pragma once
// The designer's property panel: the properties of the current selection (cells, a row, a
// column or the report) as a tree of caption, value and expression, with the editors that
// write every edit back and the ellipsis buttons that open the expression and attribute editors.
#include "krtcommonexport.h"
#include "krtpropsources.h"
#include "krtwrappers.h"
#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"

#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QPointer>

class QHBoxLayout;
class QUndoStack;
class KRTDesignDataSourceModel;
class KRTDesignWidget;
class KRTExprDesignWindow;
class KRTPropertieDataSourceModel;
class KRTPropertiePanelDock;
class KorvanTreeModel;
class KRTReportDesignSelectData;

class KRTCOMMON_EXPORT KRTPropertieTableView : public KorvanTableView {
    Q_OBJECT
public:
    explicit KRTPropertieTableView(QWidget *parent = nullptr);
    ~KRTPropertieTableView() override;

    // The designer's edit actions reach the open in-cell editor only.
    void onEditorCut();
    void onEditorCopy();
    void onEditorPaste();
    void onEditorDelete();

protected Q_SLOTS:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QVector<int> &roles = QVector<int>()) override;
};

class KRTCOMMON_EXPORT KRTPropTableViewDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KRTPropTableViewDelegate(QObject *parent = nullptr);
    ~KRTPropTableViewDelegate() override;

    void setPropertiePanelDock(KRTPropertiePanelDock *dock) { m_dock = dock; }

    bool editable(const QModelIndex &index) const override;
    int editStyle(const QModelIndex &index, bool &flag) const override;
    void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const override;
    void initComboBox(QComboBox *box, const QModelIndex &index) const override;
    void initWindowComboBox(KVNWindowComboBoxEx *box, const QModelIndex &index) const override;

public Q_SLOTS:
    void onEllipsisButtonClick(const QModelIndex &index);
    void lineEllipsisButtonClick(const QModelIndex &index);

private:
    KRTPropertiePanelDock *m_dock = nullptr;
};

class KRTCOMMON_EXPORT KRTPropertiePanelDock : public QFrame {
    Q_OBJECT
public:
    explicit KRTPropertiePanelDock(QWidget *parent = nullptr);
    ~KRTPropertiePanelDock() override;

    void createWidgets();
    // Row, column or report properties of a designer selection (kind 2, 3 or 4).
    void setDataSource(KRTReportDesignSelectData *selection, const EnShowPropType &kind);
    // Properties of selected design cells; cell edits go through the grid model and undo stack.
    void setDataSource(QList<KRTDesignCell> cells, QList<QModelIndex> indexes, KRTDesignDataSourceModel *model,
                       QUndoStack *undoStack);
    void setDataStore(const KRTDataStore &dataStore);
    void setMetaData(const KRTMetaData &metaData);
    KRTDataStore dataStore() const { return m_dataStore; }
    KRTMetaData metaData() const { return m_metaData; }

    // Opens the expression editor (not modal for the caller) on the current property cell.
    void initExprDesignWindow();
    // The designer window above the panel, or null.
    QWidget *mainWin() const;
    KRTDesignWidget *designWidget() const;
    QModelIndex currentIndex() const;
    // Has the designer window refresh its view and both tool bars.
    void resetView();

    KRTPropertieTableView *view() const { return m_view; }
    KRTPropertieDataSourceModel *propertyModel() const { return m_model; }
    // What the view shows: the property model's tree as rows, groups expanded.
    KorvanTreeModel *treeModel() const { return m_tree; }
    // The property model's index behind an index of the view.
    static QModelIndex propertyIndex(const QModelIndex &index);
    KRTPropTableViewDelegate *delegate() const { return m_delegate; }
    KRTPropSourceSelector &selector() { return m_selector; }
    KRTExprDesignWindow *exprDesignWindow() const { return m_exprWindow; }

public Q_SLOTS:
    void slotTableViewClicked(const QModelIndex &modeidx);
    void cut();
    void copy();
    void paste();
    // The designer's delete action: clears the open editor's selection. Named so for the
    // action; it never deletes the panel.
    void deleteLater();

private:
    void showModel();

    KRTPropertieTableView *m_view = nullptr;
    KRTPropertieDataSourceModel *m_model = nullptr;
    KorvanTreeModel *m_tree = nullptr;
    KRTPropSourceSelector m_selector;
    QHBoxLayout *m_layout = nullptr;
    KRTPropTableViewDelegate *m_delegate = nullptr;
    KRTDataStore m_dataStore;
    KRTMetaData m_metaData;
    QPointer<KRTExprDesignWindow> m_exprWindow;
};
