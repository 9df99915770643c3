#include "katconstants.h"
#include "katfindadapters.h"
#include "katinput.h"
#include "katnativeadapters.h"
#include "katregistry.h"
#include "katsupport.h"
#include "katvirtual.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QGraphicsItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QVariant>

#include <memory>

KATQFindAdapter::KATQFindAdapter(QObject *pControl) : m_object(pControl) {}

KATQFindAdapter::~KATQFindAdapter()
{
    if (m_ownsObject && m_object)
        delete m_object;
}

QString KATQFindAdapter::property(const QString &name)
{
    if (!m_object)
        return QString();
    const QVariant value = m_object->property(name.toLatin1().constData());
    return value.isValid() ? value.toString() : QString();
}

QString KATQFindAdapter::caption()
{
    static const char *const sources[] = {"title", "windowTitle", "text"};
    for (const char *source : sources) {
        QString text = property(QLatin1String(source));
        if (text.isEmpty())
            continue;
        // A leading mnemonic marker is not part of what the user reads.
        if (text.startsWith(QLatin1Char('&')))
            text.remove(0, 1);
        return text;
    }
    return property(QStringLiteral("toolTip"));
}

QRect KATQFindAdapter::rect()
{
    return kat::controlRect(m_object);
}

QString KATQFindAdapter::typeName()
{
    return m_object ? QLatin1String(m_object->metaObject()->className()) : QString();
}

QString KATQFindAdapter::name()
{
    if (!m_storedName.isEmpty())
        return m_storedName;
    const QString tip = property(QStringLiteral("toolTip"));
    if (!tip.isEmpty())
        return tip;
    return m_object ? m_object->objectName() : QString();
}

bool KATQFindAdapter::nameMatches(const QString &name, const QString &text)
{
    QString n = name;
    QString t = text;
    if (t.size() <= 1 || !t.endsWith(QLatin1Char('|'))) {
        t += QLatin1Char('|');
        n += QLatin1Char('|');
    }
    return n.indexOf(t) == 0;
}

bool KATQFindAdapter::match(QString &text, bool partial)
{
    text = text.trimmed();
    if (kat::textMatches(caption(), text, partial))
        return true;
    const QString ownName = name();
    if (partial ? ownName.contains(text) : nameMatches(ownName, text))
        return true;
    return kat::textMatches(property(QStringLiteral("toolTip")), text, partial);
}

int KATQFindAdapter::children(ILocator *list)
{
    return list->count();
}

// ---- widgets

QWidget *KATQWidgetFindAdapter::widget() const
{
    return qobject_cast<QWidget *>(object());
}

bool KATQWidgetFindAdapter::isVisible()
{
    QWidget *w = widget();
    return w && w->isVisible();
}

bool KATQWidgetFindAdapter::isEnabled()
{
    QWidget *w = widget();
    return w && w->isEnabled();
}

namespace {

bool isGridLayout(const QObject *object)
{
    return QString::fromLatin1(object->metaObject()->className()).compare(QLatin1String("QGridLayout"), Qt::CaseInsensitive) == 0;
}

// Appends the object's adapter and lets it list what lies below it.
void addWithChildren(ILocator *list, QObject *object)
{
    IFindAdapter *adapter = kat::createFindAdapter(object);
    if (!adapter)
        return;
    if (list->add(adapter) < 0) {
        delete adapter;
        return;
    }
    adapter->children(list);
}

} // namespace

int KATQWidgetFindAdapter::children(ILocator *list)
{
    QObject *self = object();
    if (!self)
        return list->count();
    const QObjectList kids = self->children();
    for (QObject *child : kids) {
        if (child->isWidgetType()) {
            auto *w = static_cast<QWidget *>(child);
            if (!w->isVisible())
                continue;
            if (kat::isPlainContainer(w)) {
                std::unique_ptr<IFindAdapter> walker(kat::createFindAdapter(w));
                if (walker)
                    walker->children(list);
            } else {
                addWithChildren(list, w);
            }
        } else if (isGridLayout(child)) {
            kat::addFindAdapter(list, child);
        } else {
            for (QObject *inner : child->children())
                if (isGridLayout(inner))
                    kat::addFindAdapter(list, inner);
        }
    }
    return list->count();
}

// ---- tables

QString KATQVirtualGridFindAdapter::name()
{
    QString result;
    const int columns = columnCount();
    for (int i = 0; i < columns; ++i) {
        const QString text = kat::collapseRepeatedParts(headerText(i));
        if (!isColumnShown(logicalIndex(i, 1)) || text.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1Char('|');
        result += text;
    }
    return result;
}

int KATQVirtualGridFindAdapter::children(ILocator *list)
{
    int firstColumn = -1, firstRow = -1, lastColumn = -1, lastRow = -1;
    visibleRange(firstColumn, firstRow, lastColumn, lastRow);
    for (int c = firstColumn; c <= lastColumn; ++c) {
        if (c < 0 || !isColumnShown(logicalIndex(c, 1)))
            continue;
        for (int r = firstRow; r <= lastRow; ++r) {
            if (r < 0 || !isRowShown(logicalIndex(r, 2)))
                continue;
            QObject *cell = makeCell(logicalIndex(c, 1), logicalIndex(r, 2));
            if (!cell)
                continue;
            std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(cell));
            if (!adapter) {
                delete cell;
                continue;
            }
            adapter->setOwnsObject(true);
            adapter->children(list);
        }
    }
    return list->count();
}

namespace {

QTableView *asTable(QObject *object)
{
    return qobject_cast<QTableView *>(object);
}

} // namespace

QString KATQTableViewFindAdapter::headerText(int column)
{
    QTableView *view = asTable(object());
    if (!view || !view->model())
        return QString();
    return view->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int KATQTableViewFindAdapter::columnCount()
{
    QTableView *view = asTable(object());
    return view && view->model() ? view->model()->columnCount(QModelIndex()) : 0;
}

namespace {

// The last shown section whose running sum of sizes first exceeds the limit (or the last shown).
int lastShownWithin(QHeaderView *header, int first, int count, int sum, int limit, bool unlimited)
{
    int last = -1;
    for (int i = first; i < count; ++i) {
        const int logical = header->logicalIndex(i);
        if (header->isSectionHidden(logical))
            continue;
        last = i;
        sum += header->sectionSize(logical);
        if (!unlimited && sum > limit)
            break;
    }
    return last;
}

} // namespace

void KATQTableViewFindAdapter::visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow)
{
    QTableView *view = asTable(object());
    if (!view || !view->model()) {
        firstColumn = firstRow = 0;
        lastColumn = lastRow = -1;
        return;
    }
    const QModelIndex corner = view->indexAt(QPoint(1, 1));
    if (!corner.isValid()) {
        firstColumn = firstRow = 0;
        lastColumn = lastRow = -1;
        return;
    }
    firstRow = view->verticalHeader()->visualIndex(corner.row());
    firstColumn = view->horizontalHeader()->visualIndex(corner.column());
    QAbstractItemModel *model = view->model();
    lastRow = lastShownWithin(view->verticalHeader(), firstRow, model->rowCount(), view->horizontalHeader()->geometry().height(),
                              view->geometry().height(), false);
    lastColumn = lastShownWithin(view->horizontalHeader(), firstColumn, model->columnCount(),
                                 view->verticalHeader()->geometry().width(), view->geometry().width(), false);
}

QObject *KATQTableViewFindAdapter::makeCell(int column, int row)
{
    QTableView *view = asTable(object());
    return view ? new KATQTableViewCell(view, row, column) : nullptr;
}

bool KATQTableViewFindAdapter::isColumnShown(int column)
{
    QTableView *view = asTable(object());
    return view && !view->isColumnHidden(column);
}

bool KATQTableViewFindAdapter::isRowShown(int row)
{
    QTableView *view = asTable(object());
    return view && !view->isRowHidden(row);
}

int KATQTableViewFindAdapter::logicalIndex(int position, int orientation)
{
    QTableView *view = asTable(object());
    if (!view)
        return -1;
    return (orientation == 1 ? view->horizontalHeader() : view->verticalHeader())->logicalIndex(position);
}

QString KATQTableWidgetFindAdapter::headerText(int column)
{
    auto *table = qobject_cast<QTableWidget *>(object());
    QTableWidgetItem *item = table ? table->horizontalHeaderItem(column) : nullptr;
    return item ? item->text() : QString();
}

int KATQTableWidgetFindAdapter::columnCount()
{
    auto *table = qobject_cast<QTableWidget *>(object());
    return table ? table->columnCount() : 0;
}

void KATQTableWidgetFindAdapter::visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow)
{
    auto *table = qobject_cast<QTableWidget *>(object());
    firstColumn = firstRow = 0;
    lastColumn = lastRow = -1;
    if (!table)
        return;
    lastRow = lastShownWithin(table->verticalHeader(), 0, table->rowCount(), 0, 0, true);
    lastColumn = lastShownWithin(table->horizontalHeader(), 0, table->columnCount(), table->verticalHeader()->geometry().width(),
                                 table->geometry().width(), false);
}

// ---- lists and trees

QString KATQListViewFindAdapter::name()
{
    auto *view = qobject_cast<QListView *>(object());
    if (!view || !view->model())
        return QString();
    QStringList texts;
    QAbstractItemModel *model = view->model();
    for (int i = 0; i < model->rowCount(); ++i)
        if (!view->isRowHidden(i))
            texts << model->index(i, 0).data(Qt::DisplayRole).toString();
    return texts.join(QLatin1Char('|'));
}

QString KATQListWidgetFindAdapter::name()
{
    auto *list = qobject_cast<QListWidget *>(object());
    if (!list)
        return QString();
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (!list->item(i)->isHidden())
            texts << list->item(i)->text();
    return texts.join(QLatin1Char('|'));
}

QString KATQTreeViewFindAdapter::name()
{
    auto *view = qobject_cast<QTreeView *>(object());
    QAbstractItemModel *model = view ? view->model() : nullptr;
    if (!model || model->rowCount() == 0)
        return QString();
    QString result;
    QModelIndex index = model->index(0, 0);
    // Bounded by the model's depth; a model answering itself as its first child stops at once.
    while (index.isValid()) {
        const QString text = index.data(Qt::DisplayRole).toString();
        result += text + QLatin1Char('|');
        const QModelIndex child = model->index(0, 0, index);
        if (!child.isValid() || child == index || text.isEmpty())
            break;
        index = child;
    }
    result.chop(1);
    return result;
}

// ---- virtual controls

KATVirtualControlFindAdapter::KATVirtualControlFindAdapter(QObject *pControl) : KATQFindAdapter(pControl)
{
    setOwnsObject(true);
}

bool KATVirtualControlFindAdapter::isVisible()
{
    auto *control = qobject_cast<KATVirtualControl *>(object());
    return control && control->isVisible();
}

bool KATVirtualControlFindAdapter::isEnabled()
{
    auto *control = qobject_cast<KATVirtualControl *>(object());
    return control && control->isEnabled();
}

QString KATQtVirtualControlFindAdapter::caption()
{
    auto *control = qobject_cast<KATQtVirtualControl *>(object());
    return control ? control->text() : QString();
}

QRect KATQtVirtualControlFindAdapter::rect()
{
    auto *control = qobject_cast<KATQtVirtualControl *>(object());
    return control ? control->rect() : KATQtVirtualControl::invalidRect();
}

namespace {

// 1-based position among the shown sections up to the logical index.
int shownNumber(QHeaderView *header, int logical)
{
    int hidden = 0;
    for (int i = 0; i < logical; ++i)
        if (header->isSectionHidden(i))
            ++hidden;
    return header->visualIndex(logical) + 1 - hidden;
}

} // namespace

QString KATQCellFindAdapter::name()
{
    if (!storedName().isEmpty())
        return storedName();
    auto *cell = qobject_cast<KATQVirtualCell *>(object());
    QTableView *view = cell ? qobject_cast<QTableView *>(cell->widget()) : nullptr;
    if (!view)
        return QString();
    return QStringLiteral("%1,%2")
        .arg(shownNumber(view->horizontalHeader(), cell->column()))
        .arg(shownNumber(view->verticalHeader(), cell->row()));
}

int KATQCellFindAdapter::children(ILocator *list)
{
    auto *cell = qobject_cast<KATQVirtualCell *>(object());
    auto *view = cell ? qobject_cast<QAbstractItemView *>(cell->widget()) : nullptr;
    if (!view || !view->model())
        return list->count();
    const QModelIndex index = view->model()->index(cell->row(), cell->column());
    if (!index.isValid())
        return list->count();
    QWidget *inCell = view->indexWidget(index);
    if (!inCell)
        return list->count();
    IFindAdapter *adapter = kat::createFindAdapter(inCell);
    if (!adapter)
        return list->count();
    adapter->setName(name());
    if (list->add(adapter) < 0) {
        delete adapter;
        return list->count();
    }
    adapter->children(list);
    return list->count();
}

// ---- the application root and small widgets

namespace {

QList<QWidget *> activePopup()
{
    QList<QWidget *> popups;
    if (QWidget *popup = QApplication::activePopupWidget())
        popups << popup;
    return popups;
}

kat::PopupSource g_popupSource = &activePopup;

} // namespace

namespace kat {

void setPopupSource(PopupSource source)
{
    g_popupSource = source ? source : &activePopup;
}

QList<QWidget *> openPopups()
{
    return g_popupSource();
}

} // namespace kat

int KATQAppFindAdapter::children(ILocator *list)
{
    const QList<QWidget *> popups = kat::openPopups();
    if (!popups.isEmpty()) {
        std::unique_ptr<IFindAdapter> popup(kat::createFindAdapter(popups.last()));
        if (popup)
            popup->children(list);
        return list->count();
    }
    m_windows.clear();
    if (QWidget *modal = QApplication::activeModalWidget()) {
        m_windows << modal;
    } else {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->testAttribute(Qt::WA_WState_Visible) && top->isEnabled())
                m_windows << top;
    }
    // Then the process's windows that Qt does not own; each form belongs to its find adapter.
    const int qtWindows = m_windows.size();
    QList<KATWinForm *> forms = kat::nativeForms();
    for (KATWinForm *form : qAsConst(forms))
        m_windows << form;
    for (int i = 0; i < m_windows.size(); ++i) {
        QObject *window = m_windows.at(i);
        if (!window)
            continue;
        if (i < qtWindows) {
            addWithChildren(list, window);
            continue;
        }
        IFindAdapter *adapter = nullptr;
        try {
            adapter = kat::createFindAdapter(window);
        } catch (...) {
            for (int j = i; j < m_windows.size(); ++j)
                delete m_windows.at(j).data();
            throw;
        }
        if (!adapter) {
            delete window;
            continue;
        }
        adapter->setOwnsObject(true);
        if (list->add(adapter) < 0) {
            delete adapter;
            continue;
        }
        adapter->children(list);
    }
    return list->count();
}

QString KATQCalendarWidgetFindAdapter::name()
{
    auto *calendar = qobject_cast<QCalendarWidget *>(object());
    return calendar ? calendar->selectedDate().toString(QStringLiteral(KAT_DATE_FORMAT)) : QString();
}

int KATQGraphicsViewFindAdapter::children(ILocator *list)
{
    auto *view = qobject_cast<QGraphicsView *>(object());
    if (!view)
        return list->count();
    constexpr int kTaggingTextType = QGraphicsItem::UserType + 116;
    for (QGraphicsItem *item : view->items()) {
        QGraphicsItem *focus = item->focusItem();
        if (focus && focus->hasFocus()) {
            if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(focus)) {
                IFindAdapter *adapter = kat::newFindAdapter(KATQGraphicsTextItemFindAdapter::staticMetaObject, text);
                if (adapter) {
                    adapter->setName(QStringLiteral("KHBKDRColumnText"));
                    if (list->add(adapter) < 0)
                        delete adapter;
                }
            }
        }
        if (item->type() == kTaggingTextType) {
            if (QGraphicsObject *text = item->toGraphicsObject()) {
                if (qobject_cast<QGraphicsTextItem *>(text)) {
                    IFindAdapter *adapter = kat::newFindAdapter(KATQGraphicsTextItemFindAdapter::staticMetaObject, text);
                    if (adapter) {
                        adapter->setName(QStringLiteral("KHBFocusTaggingText"));
                        if (list->add(adapter) < 0)
                            delete adapter;
                    }
                }
            }
        }
    }
    return list->count();
}

QString KATQGroupBoxFindAdapter::caption()
{
    auto *box = qobject_cast<QGroupBox *>(object());
    return box ? box->title() : QString();
}

QString KATQStatusBarFindAdapter::caption()
{
    auto *bar = qobject_cast<QStatusBar *>(object());
    return bar ? bar->currentMessage() : QString();
}
