/*
 * Edits a report's parameter set in a table, with the set itself as the storage. The dialog's
 * slots ask the model to add or remove rows, and cell edits reach it through setData; the model
 * calls the set and tells the views. A KVNException from the set ends as a message box: addRow and
 * removeRow let it pass to the dialog's slots, while setData reports it itself. Column numbers tie
 * the parts together: 0 name, 1 value, 2 type, 3 prompt, in the headers, data, setData and the
 * delegate alike. The table stays empty until setDataSource has run.
 */
#include "krtreportparametersdialog.h"

#include "krterrors.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvntableview/keditstyle.h"
#include "kvntableview/korvantableview.h"
#include "modal/kmodal.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const int kParameterColumns = 4;

// One header section: its data by role.
using KRTHeaderItem = QMap<int, QVariant>;

// Searched both ways: tranDataType looks up by value, tranToDataType by text. There is no row for
// 12, so tranDataType gives a null string for it.
const struct {
    KRTDataType type;
    const char *text;
} kTypeTexts[] = {
    {KRTDataType(1), "Unknown"}, {KRTDataType(2), "Integer"}, {KRTDataType(3), "Float"},
    {KRTDataType(4), "String"}, {KRTDataType(5), "Boolean"}, {KRTDataType(6), "DateTime"},
    {KRTDataType(7), "Integer List"}, {KRTDataType(8), "Float List"}, {KRTDataType(9), "String List"},
    {KRTDataType(10), "Boolean List"}, {KRTDataType(11), "DateTime List"}, {KRTDataType(13), "GUID"},
    {KRTDataType(14), "Int64"}, {KRTDataType(15), "UInt64"},
};

// Used for a rename in setData; addRow leaves the refusal of a held name to the set's own
// exception.
QString duplicateNameMessage(const QString &name)
{
    return QString::fromUtf8("不允许添加已经存在的参数名称: %1").arg(name);
}

} // namespace

// State behind the model, handed to the base class in the constructor. The vertical list may be
// longer than the present row count, since removeRow leaves its entries in place; headerData
// therefore checks the count as well as the list.
class KRTParametersDataSourceModelPrivate : public KorvanAbstractItemModelPrivate {
public:
    KRTParameters parameters;
    QList<KRTHeaderItem> horizontal;
    QList<KRTHeaderItem> vertical;
    // The set already holds a row the views have not been told of.
    bool rowPending = false;
};

// ---- the parameters dialog

KRTSetReportParametersDialog::KRTSetReportParametersDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    m_toolBar = new QToolBar(this);
    QAction *add = m_toolBar->addAction(QIcon(QStringLiteral(":/resDesigner/add.png")), tr("&Add"));
    add->setShortcut(QKeySequence(QStringLiteral("Alt+A")));
    add->setStatusTip(tr("Add Report Parameters"));
    connect(add, &QAction::triggered, this, &KRTSetReportParametersDialog::addParameters);
    QAction *del = m_toolBar->addAction(QIcon(QStringLiteral(":/resDesigner/del.png")), tr("&Del"));
    del->setShortcut(QKeySequence(QStringLiteral("Alt+D")));
    del->setStatusTip(tr("Del Report Parameters"));
    connect(del, &QAction::triggered, this, &KRTSetReportParametersDialog::delParameters);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setStyleSheet(QStringLiteral(
        "QToolBar{background:qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #E7E7E7, stop: 0.4 #D5D5D5, "
        "stop: 0.5 #D1D1D1, stop: 1.0 #C7C7C7);}"));

    auto *yes = new QPushButton(tr("Yes"), this);
    auto *close = new QPushButton(tr("Close"), this);
    connect(yes, &QPushButton::clicked, this, &KRTSetReportParametersDialog::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(yes);
    buttons->addWidget(close);

    m_view = new KorvanTableView(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    setWindowTitle(tr("Edit Parameters"));
    setMinimumSize(500, 300);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The view becomes the model's QObject parent: it owns the model, and report() uses it as the
    // parent of its messages. The view itself gets no model until setDataSource.
    m_model = new KRTParametersDataSourceModel(m_view);
}

KRTSetReportParametersDialog::~KRTSetReportParametersDialog() = default;

void KRTSetReportParametersDialog::setDataSource(KRTParameters parameters)
{
    m_model->setDataSource(parameters);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new KRTReportParametersDelegate(m_view));
}

void KRTSetReportParametersDialog::confirm()
{
    // Nothing is stored here: the edits are already in the set, so Yes and Close differ only in
    // the dialog's result.
    accept();
}

void KRTSetReportParametersDialog::addParameters()
{
    auto *ask = new KRTAddParamDialog(this);
    const int result = kmodal::runModal(ask);
    // The name is copied before the dialog that holds it is deleted. It is empty unless the user
    // confirmed.
    const QString name = ask->name();
    delete ask;
    if (result != QDialog::Accepted || name.isEmpty())
        return;
    // The set refuses a name it holds with its exception; it must not leave the slot.
    try {
        m_model->addRow(name, QModelIndex());
    } catch (const KVNException &e) {
        showError(e.message(), this);
    }
}

void KRTSetReportParametersDialog::delParameters()
{
    // The current cell, not the selection, decides the row, so one trigger removes at most one
    // parameter.
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    try {
        m_model->removeRow(current.row(), QModelIndex());
    } catch (const KVNException &e) {
        showError(e.message(), this);
    }
}

// ---- the add-name dialog

KRTAddParamDialog::KRTAddParamDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    auto *label = new QLabel(tr("Parameter name:"), this);
    m_edit = new QLineEdit(this);
    label->setBuddy(m_edit);
    auto *yes = new QPushButton(tr("Yes"), this);
    auto *close = new QPushButton(tr("Close"), this);
    connect(yes, &QPushButton::clicked, this, &KRTAddParamDialog::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto *left = new QHBoxLayout;
    left->addWidget(label);
    left->addWidget(m_edit);
    auto *right = new QVBoxLayout;
    right->addWidget(yes);
    right->addWidget(close);
    right->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    setWindowTitle(tr("Parameters Name"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

KRTAddParamDialog::~KRTAddParamDialog() = default;

void KRTAddParamDialog::confirm()
{
    // Taken over only here, so Close leaves name() empty. An empty text is accepted too;
    // addParameters drops it.
    m_name = m_edit->text();
    accept();
}

// ---- the model

KRTParametersDataSourceModel::KRTParametersDataSourceModel(QObject *parent)
    : KorvanAbstractItemModel(new KRTParametersDataSourceModelPrivate, parent)
{
}

KRTParametersDataSourceModel::~KRTParametersDataSourceModel() = default;

KRTParametersDataSourceModelPrivate *KRTParametersDataSourceModel::d() const
{
    // The cast holds because the model's only constructor creates exactly this private class.
    return static_cast<KRTParametersDataSourceModelPrivate *>(privatePart());
}

void KRTParametersDataSourceModel::report(const QString &text) const
{
    // QObject::parent() is spelled out because the model's own parent(const QModelIndex &) hides
    // it. A parent that is not a widget gives null here.
    showError(text, qobject_cast<QWidget *>(QObject::parent()));
}

void KRTParametersDataSourceModel::setDataSource(KRTParameters parameters)
{
    // Headers and set change inside the reset, so attached views drop their old indexes and read
    // everything anew at its end.
    beginResetModel();
    for (const char *text : {"name", "value", "type", "prompt"})
        d()->horizontal.append(KRTHeaderItem{{Qt::DisplayRole, QString::fromLatin1(text)}});
    const int n = parameters ? parameters.count() : 0;
    for (int i = 0; i < n; ++i)
        d()->vertical.append(KRTHeaderItem{{Qt::DisplayRole, QString::number(i + 1)}});
    d()->parameters = parameters;
    endResetModel();
}

int KRTParametersDataSourceModel::count() const
{
    if (!d()->parameters)
        return 0;
    // Leaves out the row that addRow has put into the set but not yet announced, so rowCount and
    // the bound checks built on it agree with what the views know.
    return d()->parameters.count() - (d()->rowPending ? 1 : 0);
}

bool KRTParametersDataSourceModel::addRow(const QString &name, const QModelIndex &parent)
{
    if (!d()->parameters)
        return false;
    // The order matters. The set is asked first because it may refuse the name, yet Qt expects the
    // model to report the old count while beginInsertRows announces the row. The pending flag
    // hides the new row in between: with 3 parameters i is 3, the set then holds 4 while count()
    // says 3, and once beginInsertRows(3, 3) is done the flag falls and count() says 4.
    const int i = rowCount();
    KRTParameter added;
    d()->rowPending = true;
    try {
        added = d()->parameters.add(name, rdtString);
    } catch (...) {
        // If the flag stayed set after a refusal, count() would remain one short of the set.
        d()->rowPending = false;
        throw;
    }
    if (!added) {
        d()->rowPending = false;
        return false;
    }
    // After a removal the list may still have an entry for this section, with its number under
    // Qt::DisplayRole. With 3 rows and one removed there are 2 rows and 3 entries; the next add
    // has i 2 and finds entry 2, which already shows "3".
    if (i < d()->vertical.size())
        d()->vertical[i].insert(Qt::UserRole + 1, QString::number(i + 1));
    else
        d()->vertical.append(KRTHeaderItem{{Qt::DisplayRole, QString::number(i + 1)}});
    beginInsertRows(parent, i, i);
    d()->rowPending = false;
    endInsertRows();
    return true;
}

bool KRTParametersDataSourceModel::removeRow(int row, const QModelIndex &parent)
{
    if (!d()->parameters || row < 0 || row >= rowCount())
        return true;
    // The vertical headers are left alone: they number positions, not parameters, so the remaining
    // rows still read 1, 2 and so on.
    beginRemoveRows(parent, row, row);
    d()->parameters.Delete(row);
    endRemoveRows();
    return true;
}

QString KRTParametersDataSourceModel::tranDataType(KRTDataType type)
{
    for (const auto &t : kTypeTexts) {
        if (t.type == type)
            return QString::fromLatin1(t.text);
    }
    return QString();
}

// Case is ignored, so "int64" and "Int64" both give the value 14. Text that matches no entry
// becomes rdtString and is not an error.
KRTDataType KRTParametersDataSourceModel::tranToDataType(const QString &text)
{
    const QString lower = text.toLower();
    for (const auto &t : kTypeTexts) {
        if (QString::fromLatin1(t.text).toLower() == lower)
            return t.type;
    }
    return rdtString;
}

QModelIndex KRTParametersDataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    // The table is flat, so indexes exist only directly under the root; a valid parent has no
    // children.
    if (!d()->parameters || parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KRTParametersDataSourceModel::parent(const QModelIndex &child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int KRTParametersDataSourceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int KRTParametersDataSourceModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return d()->parameters ? kParameterColumns : 0;
}

bool KRTParametersDataSourceModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QVariant KRTParametersDataSourceModel::data(const QModelIndex &index, int role) const
{
    // The row is checked again because a caller may keep an index after its row has gone. Display
    // and edit roles get the same value, so an editor starts with the text the cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= rowCount())
        return QVariant();
    KRTParameter parameter = d()->parameters.item(index.row());
    switch (index.column()) {
    case 0:
        return parameter.name();
    case 1:
        try {
            return parameter.asVariant();
        } catch (const KVNException &) {
            // A value that cannot be read leaves the cell blank. Views call data() while painting,
            // so a message box from here would come back with each repaint.
            return QVariant();
        }
    case 2:
        return tranDataType(parameter.dataType());
    case 3:
        return parameter.prompt();
    default:
        return QVariant();
    }
}

bool KRTParametersDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(role)
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    KRTParameter parameter = d()->parameters.item(index.row());
    try {
        switch (index.column()) {
        case 0: {
            const QString name = value.toString();
            // Two parameters of one name could not be told apart by expressions.
            const int holder = d()->parameters.indexOf(name);
            // The row's own name is let through, so closing the editor unchanged is not a
            // duplicate. Renaming row 0 to a name found in row 2 gives holder 2 and is refused; a
            // negative holder means the name is free.
            if (holder >= 0 && holder != index.row()) {
                report(duplicateNameMessage(name));
                return false;
            }
            parameter.setName(name);
            break;
        }
        case 1:
            parameter.setAsVariant(value);
            break;
        case 2:
            parameter.setDataType(tranToDataType(value.toString()));
            break;
        case 3:
            parameter.setPrompt(value.toString());
            break;
        default:
            break;
        }
    } catch (const KVNException &e) {
        // Views call setData while handling events, and an exception must not travel through Qt's
        // event handling, so it ends here.
        report(e.message());
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant KRTParametersDataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section < 0)
        return QVariant();
    const bool horizontal = orientation == Qt::Horizontal;
    if (!horizontal && orientation != Qt::Vertical)
        return KorvanAbstractItemModel::headerData(section, orientation, role);
    const QList<KRTHeaderItem> &items = horizontal ? d()->horizontal : d()->vertical;
    // The real count is the first bound, so vertical entries left over from removed rows do not
    // show.
    if (section >= (horizontal ? columnCount() : rowCount()))
        return QVariant();
    if (section >= items.size())
        return KorvanAbstractItemModel::headerData(section, orientation, role);
    return items.at(section).value(role);
}

bool KRTParametersDataSourceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    const bool horizontal = orientation == Qt::Horizontal;
    if (section < 0 || section >= (horizontal ? columnCount() : rowCount()))
        return false;
    QList<KRTHeaderItem> &items = horizontal ? d()->horizontal : d()->vertical;
    // Pads with empty entries up to the section: a list of 2 grows to 5 for section 4. The value
    // is kept under the role given, so one stored under Qt::EditRole, the default, does not change
    // the displayed text.
    while (items.size() <= section)
        items.append(KRTHeaderItem());
    items[section].insert(role, value);
    Q_EMIT headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags KRTParametersDataSourceModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return KorvanAbstractItemModel::flags(index);
    return KorvanAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

// ---- the type column's delegate

KRTReportParametersDelegate::KRTReportParametersDelegate(QObject *parent)
    : KorvanDefaultItemDelegate(parent)
{
}

// The type column gets a drop-down list because free text that tranToDataType does not know would
// turn into rdtString. The other columns keep the base delegate's editor.
int KRTReportParametersDelegate::editStyle(const QModelIndex &index, bool &flag) const
{
    if (index.column() != 2)
        return KorvanDefaultItemDelegate::editStyle(index, flag);
    flag = true;
    return esDropDownList;
}

void KRTReportParametersDelegate::initComboBox(QComboBox *box, const QModelIndex &index) const
{
    if (index.column() != 2)
        return;
    // Starts at 2, so "Unknown" can be displayed for a parameter but is not offered. The texts
    // come from the table that tranToDataType searches, so picking one of them leads back to its
    // type.
    for (int type = 2; type <= 15; ++type)
        box->addItem(KRTParametersDataSourceModel::tranDataType(KRTDataType(type)));
}
