/*
 * Shows the selection's properties through a chain of selector, property model, tree model and
 * table view, and sends edits back the same way. setDataSource() feeds the selector, and its
 * answer decides whether the model only refreshes its values or is rebuilt. The view works with
 * indexes of the tree model, so the delegate maps them with propertyIndex() before it looks up an
 * item. Changed data makes the table ask the surrounding designer window to redraw, and the
 * ellipsis buttons open either the expression editor or the extended-attribute dialog.
 */
#include "krtpropertiepanel.h"

#include "krtdesignerbasewindow.h"
#include "krtdesignwidget.h"
#include "krteditextattribute.h"
#include "krtexprdesignwindow.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvntableview/korvantreemodel.h"
#include "kvnwidget/kvnpickers.h"
#include "modal/kmodal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>

#include <memory>

namespace {

// Has the designer window refresh its view and tool bars; nothing outside a designer window.
void refreshDesigner(QWidget *window)
{
    if (!window)
        return;
    // The base window has no meta-object of its own, so its callbacks are reached by a cross
    // cast; a window that is none may offer them as slots.
    if (auto *designer = dynamic_cast<KRTDesignerBaseWindow *>(window)) {
        designer->resetView();
        designer->updateFontPropertieBar();
        designer->updateCellStyleBar();
        return;
    }
    // These names are looked up at run time, so the compiler will not notice if a slot is renamed.
    // A window without such a slot makes the call fail without stopping the others.
    QMetaObject::invokeMethod(window, "resetView");
    QMetaObject::invokeMethod(window, "updateFontPropertieBar");
    QMetaObject::invokeMethod(window, "updateCellStyleBar");
}

} // namespace

// ---- the table

KRTPropertieTableView::KRTPropertieTableView(QWidget *parent) : KorvanTableView(parent) {}

KRTPropertieTableView::~KRTPropertieTableView() = default;

// Deletes only if editorCopy() reports success, so text that was not copied stays in the editor.
void KRTPropertieTableView::onEditorCut()
{
    if (editorCopy())
        editorDelete();
}

void KRTPropertieTableView::onEditorCopy() { editorCopy(); }
void KRTPropertieTableView::onEditorPaste() { editorPaste(); }
void KRTPropertieTableView::onEditorDelete() { editorDelete(); }

// The base class updates the table first, then the designer window is refreshed. This works only
// while the dock is the table's direct parent; under any other parent the table still updates, but
// the designer is not told.
void KRTPropertieTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                        const QVector<int> &roles)
{
    KorvanTableView::dataChanged(topLeft, bottomRight, roles);
    if (auto *dock = qobject_cast<KRTPropertiePanelDock *>(parentWidget()))
        refreshDesigner(dock->mainWin());
}

// ---- the delegate

KRTPropTableViewDelegate::KRTPropTableViewDelegate(QObject *parent) : KorvanDefaultItemDelegate(parent) {}

KRTPropTableViewDelegate::~KRTPropTableViewDelegate() = default;

// Columns 1 and 2 hold value and expression; column 0 is the caption and stays fixed.
bool KRTPropTableViewDelegate::editable(const QModelIndex &index) const
{
    return index.isValid() && (index.column() == 1 || index.column() == 2);
}

// The editor kind is stored in the property item, which can be found only with an index of the
// item model, hence the mapping first. If there is no such item, the base class decides. The flag
// is raised for drop-down lists and otherwise left as the caller set it.
int KRTPropTableViewDelegate::editStyle(const QModelIndex &viewIndex, bool &flag) const
{
    const QModelIndex index = KRTPropertiePanelDock::propertyIndex(viewIndex);
    auto *model = qobject_cast<const QStandardItemModel *>(index.model());
    auto *item = model ? dynamic_cast<KRTPropertieStandardItem *>(model->itemFromIndex(index)) : nullptr;
    if (!item)
        return KorvanDefaultItemDelegate::editStyle(index, flag);
    if (item->editStyle() == esDropDownList)
        flag = true;
    return item->editStyle();
}

void KRTPropTableViewDelegate::initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &viewIndex) const
{
    const QModelIndex index = KRTPropertiePanelDock::propertyIndex(viewIndex);
    if (!edit || index.column() != 2)
        return;
    // Row numbers repeat under each group, so the parent is checked as well: only the third
    // top-level row gets the attribute handler. A third child inside a group goes to the
    // expression editor.
    if (!index.parent().isValid() && index.row() == 2)
        connect(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked, this,
                &KRTPropTableViewDelegate::lineEllipsisButtonClick);
    else
        connect(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked, this,
                &KRTPropTableViewDelegate::onEllipsisButtonClick);
}

// Fills the list with the options the model gives for this row. With another kind of model the box
// is left as it is.
void KRTPropTableViewDelegate::initComboBox(QComboBox *box, const QModelIndex &viewIndex) const
{
    const QModelIndex index = KRTPropertiePanelDock::propertyIndex(viewIndex);
    auto *model = dynamic_cast<const KRTPropertieDataSourceModel *>(index.model());
    if (!box || !model)
        return;
    for (const QVariant &option : model->rowOptions(model->itemFromIndex(index)))
        box->addItem(option.toString());
}

void KRTPropTableViewDelegate::initWindowComboBox(KVNWindowComboBoxEx *box, const QModelIndex &index) const
{
    if (!box)
        return;
    // The box is the parent of the line edit and so owns it. The text comes from the edit role, so
    // the popup starts with the current content of the cell.
    auto *line = new QLineEdit(box);
    line->setText(index.data(Qt::EditRole).toString());
    box->setPopupWidget(line);
}

// Ignores the index it is given: the expression window works on the panel's current index. Without
// a dock nothing opens.
void KRTPropTableViewDelegate::onEllipsisButtonClick(const QModelIndex &)
{
    if (m_dock)
        krt::runGuarded([this] { m_dock->initExprDesignWindow(); });
}

void KRTPropTableViewDelegate::lineEllipsisButtonClick(const QModelIndex &viewIndex)
{
    const QModelIndex index = KRTPropertiePanelDock::propertyIndex(viewIndex);
    auto *model = dynamic_cast<const KRTPropertieDataSourceModel *>(index.model());
    if (!model || !model->itemFromIndex(index))
        return;
    KRTPropSourceSelector *selector = model->selector();
    // Row 2 is the extended attribute only among cell properties; for a row it is "Expand",
    // whose expression goes to the expression editor as every other row's does.
    if (!selector || selector->kind() != esptCell) {
        onEllipsisButtonClick(index);
        return;
    }
    // The dialog edits the first selected cell only, even when several are selected. With an empty
    // list it gets a null cell, which loads nothing, and the table stays empty.
    const QList<KRTDesignCell> cells = selector->cells();
    krt::runGuarded([&cells] {
        std::unique_ptr<KRTEditExtAttribute> dialog(new KRTEditExtAttribute(nullptr, Qt::WindowFlags()));
        dialog->setDesignCell(cells.isEmpty() ? KRTDesignCell() : cells.first());
        kmodal::runModal(dialog.get());
    });
}

// ---- the panel

KRTPropertiePanelDock::KRTPropertiePanelDock(QWidget *parent) : QFrame(parent, Qt::WindowFlags()) { createWidgets(); }

// Qt deletes the child objects in the base class destructor, when the members of this class are
// already gone. The model would then outlive m_selector, so it has to be emptied here.
KRTPropertiePanelDock::~KRTPropertiePanelDock()
{
    m_metaData = KRTMetaData();
    m_dataStore = KRTDataStore();
    // The model's items point at the rows: they go first.
    if (m_model)
        m_model->clear();
    m_selector.clear();
}

// Builds the chain from the inside out: the property model feeds the tree model, which feeds the
// view. Models and delegate are children of the view and go with it. The delegate must be given
// the dock, or its expression button does nothing.
void KRTPropertiePanelDock::createWidgets()
{
    m_layout = new QHBoxLayout(this);
    m_view = new KRTPropertieTableView(this);
    m_model = new KRTPropertieDataSourceModel(m_view);
    // The table shows rows; the tree model lays the groups' children out below them.
    m_tree = new KorvanTreeModel(m_view);
    m_tree->setSourceModel(m_model);
    m_view->setModel(m_tree);
    m_view->setIsTree(true);
    m_view->setUseComboBoxCompleter(false);
    m_delegate = new KRTPropTableViewDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_delegate->setPropertiePanelDock(this);
    m_view->setAlwaysShowRowSelectedBgColor(true);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_layout->addWidget(m_view);
    setLayout(m_layout);
}

void KRTPropertiePanelDock::setDataSource(KRTReportDesignSelectData *selection, const EnShowPropType &kind)
{
    // A result of 1 means the rows on show can stay and only their values are read again. Any
    // other result rebuilds the model from the selector.
    if (m_selector.selectData(selection, kind) == 1)
        m_model->refreshValues();
    else
        m_model->setDataSource(&m_selector);
    showModel();
}

void KRTPropertiePanelDock::setDataSource(QList<KRTDesignCell> cells, QList<QModelIndex> indexes,
                                          KRTDesignDataSourceModel *model, QUndoStack *undoStack)
{
    // With no cells or no indexes the call ends here, and the panel goes on showing the previous
    // properties.
    if (cells.isEmpty() || indexes.isEmpty())
        return;
    // Set ahead of both branches, because a mere refresh would otherwise leave edits going to the
    // previous grid model and undo stack.
    m_model->setEditContext(model, undoStack);
    if (m_selector.selectCells(cells, indexes) == 1)
        m_model->refreshValues();
    else
        m_model->setDataSource(&m_selector);
    showModel();
}

void KRTPropertiePanelDock::showModel()
{
    // Setting the view's own model again would cut the view off from the model's notices.
    if (m_view->model() != m_tree)
        m_view->setModel(m_tree);
    // A rebuilt model starts with default widths, too narrow for the captions.
    if (m_model->columnCount() == 3 && m_view->columnWidth(0) != 210) {
        // A width of 210 in column 0 marks the widths as already set. If column 0 has another
        // width, both are set again; a change to column 1 alone is kept.
        m_view->setColumnWidth(0, 210);
        m_view->setColumnWidth(1, 120);
    }
}

// Unwraps as many proxy models as there are. An index that already belongs to the property model
// comes back unchanged, as does an invalid one, so mapping twice does no harm.
QModelIndex KRTPropertiePanelDock::propertyIndex(const QModelIndex &index)
{
    QModelIndex at = index;
    while (auto *proxy = qobject_cast<const QAbstractProxyModel *>(at.model()))
        at = proxy->mapToSource(at);
    return at;
}

void KRTPropertiePanelDock::setDataStore(const KRTDataStore &dataStore) { m_dataStore = dataStore; }
void KRTPropertiePanelDock::setMetaData(const KRTMetaData &metaData) { m_metaData = metaData; }

void KRTPropertiePanelDock::initExprDesignWindow()
{
    auto *window = new KRTExprDesignWindow(designWidget(), Qt::WindowFlags());
    // Remembers only the newest window. The pointer is a QPointer, so it turns null by itself when
    // the window is deleted.
    m_exprWindow = window;
    // Without a designer window the editor has no parent: it goes when it is closed.
    if (!window->parentWidget())
        window->setAttribute(Qt::WA_DeleteOnClose);
    const KRTParameters parameters = m_metaData.isNull() ? KRTParameters() : m_metaData.metaParameters();
    const QModelIndex index = currentIndex();
    // The window gets the current text as its starting expression and the view's index, not the
    // mapped one, as the cell it works on.
    window->initialize(index.data(Qt::DisplayRole).toString(), m_dataStore, parameters, index);
    window->resize(780, 560);
    window->setWindowFlags(windowFlags() | Qt::Window);
    window->setWindowModality(Qt::ApplicationModal);
    // Has to come last: setWindowFlags() hides a widget, and a changed modality takes effect only
    // when the window is shown. The call returns at once, while the editor is still open.
    window->show();
}

QWidget *KRTPropertiePanelDock::mainWin() const { return KRTDesignWidget::designerWindowOf(this); }

KRTDesignWidget *KRTPropertiePanelDock::designWidget() const
{
    // The newest surface: a designer window keeps the earlier ones in their sub-windows.
    QWidget *window = mainWin();
    // A designer window is asked directly for its surface. For any other window the first matching
    // child is taken, and without a window the result is null.
    if (auto *designer = dynamic_cast<KRTDesignerBaseWindow *>(window))
        return designer->designWidget();
    return window ? window->findChild<KRTDesignWidget *>() : nullptr;
}

QModelIndex KRTPropertiePanelDock::currentIndex() const { return m_view ? m_view->currentIndex() : QModelIndex(); }

void KRTPropertiePanelDock::resetView() { refreshDesigner(mainWin()); }

void KRTPropertiePanelDock::slotTableViewClicked(const QModelIndex &) { resetView(); }
void KRTPropertiePanelDock::cut() { m_view->onEditorCut(); }
void KRTPropertiePanelDock::copy() { m_view->onEditorCopy(); }
void KRTPropertiePanelDock::paste() { m_view->onEditorPaste(); }
// Hides QObject::deleteLater(), which is not virtual. A call through a panel pointer lands here,
// while one through a QObject pointer still schedules the panel for deletion.
void KRTPropertiePanelDock::deleteLater() { m_view->onEditorDelete(); }
