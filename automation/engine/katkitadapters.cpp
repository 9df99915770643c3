/*
 * Carries out protocol commands on KVN and related widgets and lists their parts for the locator.
 * Where the cast of object() fails, the edit and combo readers return empty text and the writers
 * do nothing. The arrow of a combo or date box is represented by a helper object owned by the box:
 * find adapters add it to the list, and the button adapter passes its click on to it. The tree
 * adapters change index numbering, node lookup, text or click position, several of them falling
 * back on KATQTreeViewAdapter.
 */
#include "katkitadapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katkitsupport.h"
#include "katregistry.h"
#include "katreplytexts.h"
#include "katsupport.h"
#include "kattoolkit.h"

#include "kvnwidget/kvnkitcontainers.h"
#include "kvnwidget/kvnkitwidgets.h"
#include "kvntableview/kvnpaperwidget.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnpickers.h"

#include <QFileSystemModel>
#include <QHeaderView>

#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>

#include <memory>

namespace {

// Raises NotFoundError with the command's name in the text. As it never returns, getCount below
// needs no return statement.
[[noreturn]] void windowComboUnsupported(const char *command)
{
    kat::throwEngineError(QStringLiteral("KVNWindowComboBox can't support %1").arg(QLatin1String(command)), kat::NotFoundError);
}

} // namespace

void KATKVNWindowComboBoxAdapter::select(QString) { windowComboUnsupported("select"); }

void KATKVNWindowComboBoxAdapter::selectbyIndex(int) { windowComboUnsupported("selectbyIndex"); }

int KATKVNWindowComboBoxAdapter::getCount() { windowComboUnsupported("getCount"); }

QString KATKVNWindowComboBoxAdapter::getText()
{
    auto *box = qobject_cast<KVNWindowComboBox *>(object());
    return box ? box->text() : QString();
}

void KATKVNWindowComboBoxAdapter::setText(QString strText)
{
    auto *box = qobject_cast<KVNWindowComboBox *>(object());
    if (box && box->getLineEdit())
        box->getLineEdit()->setText(strText);
}

bool KATKVNWindowComboBoxAdapter::readOnly()
{
    auto *box = qobject_cast<KVNWindowComboBox *>(object());
    return !box || box->isReadOnly();
}

QString KATKVNWindowComboBoxExAdapter::getText()
{
    auto *box = qobject_cast<KVNWindowComboBoxEx *>(object());
    return box ? box->text() : QString();
}

void KATKVNWindowComboBoxExAdapter::setText(QString strText)
{
    auto *box = qobject_cast<KVNWindowComboBoxEx *>(object());
    if (box && box->lineEdit())
        box->lineEdit()->setText(strText);
}

bool KATKVNWindowComboBoxExAdapter::readOnly()
{
    auto *box = qobject_cast<KVNWindowComboBoxEx *>(object());
    // The inner line edit decides here, not the box, and a box without one counts as read-only,
    // which matches setText doing nothing then.
    return !box || !box->lineEdit() || box->lineEdit()->isReadOnly();
}

KATKVNWindowComboBoxButton::KATKVNWindowComboBoxButton(QWidget *box) : KATVirtualButtonAdapter(box), m_box(box)
{
    // Makes the box the owner, which deletes the arrow with it and lets of() find it again.
    setParent(box);
}

// Gives one arrow per box: the first call creates it, later ones return the same object. Only
// direct children are searched, so the arrow of a box nested deeper is not taken. The box must not
// be null.
KATKVNWindowComboBoxButton *KATKVNWindowComboBoxButton::of(QWidget *box)
{
    // Kept with the box: the control adapter the locator makes from it may outlive the list.
    if (auto *arrow = box->findChild<KATKVNWindowComboBoxButton *>(QString(), Qt::FindDirectChildrenOnly))
        return arrow;
    return new KATKVNWindowComboBoxButton(box);
}

void KATKVNWindowComboBoxButton::click(bool)
{
    QStyleOptionComboBox option;
    option.initFrom(m_box);
    const QRect r = m_box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, m_box);
    // Only the corner is mapped, the size is kept. An arrow at (80, 0) of 20 x 22 in a box at
    // screen (500, 300) becomes (580, 300), and its centre, rounded down, is (589, 310).
    const QRect global(m_box->mapToGlobal(r.topLeft()), r.size());
    kat::simulateMouseClick(m_box, global.center(), QStringLiteral("l"));
}

void KATKVNWindowComboBoxButtonAdapter::click(bool)
{
    if (auto *arrow = qobject_cast<KATKVNWindowComboBoxButton *>(object()))
        arrow->click(true);
}

QString KATKVNLineEditButtonAdapter::getText()
{
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(object()))
        return edit->text();
    if (auto *plain = qobject_cast<KVNPlainButtonEdit *>(object()))
        return plain->text();
    return QString();
}

void KATKVNLineEditButtonAdapter::setText(QString strText, bool)
{
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(object()))
        edit->setText(strText);
    else if (auto *plain = qobject_cast<KVNPlainButtonEdit *>(object()))
        plain->setText(strText);
}

bool KATKVNLineEditButtonAdapter::readOnly()
{
    // Read by property name, so one line serves both edit classes. Any text but "true", in
    // whatever letter case, counts as writable.
    return readPropertyText(object(), "readOnly").toLower() == QLatin1String("true");
}

QString KATKImageEditorAdapter::getText()
{
    kat::throwEngineError(QStringLiteral("KImageEditor do not support getText"), kat::NotFoundError);
}

void KATKImageEditorAdapter::setText(QString strText, bool)
{
    // A client names the file: only the folders the tool kit may use are read.
    if (!kat::isBelowFolderRoot(strText))
        throwAdapterException(QStringLiteral("The image file must lie below the automation folders: ") + strText);
    const QImage image(strText);
    // Called by name, so the editor's class need not be known here, but it needs an invokable
    // setImage taking a QImage. The direct call ends before the local image is destroyed.
    QMetaObject::invokeMethod(object(), "setImage", Qt::DirectConnection, Q_ARG(QImage, image));
}

bool KATKImageEditorAdapter::readOnly()
{
    return readPropertyText(object(), "readOnly").toLower() == QLatin1String("true");
}

// ---- find adapters

int KATKVNWindowComboBoxFindAdapter::children(ILocator *list)
{
    QLineEdit *edit = nullptr;
    int buttonType = 0;
    if (auto *box = qobject_cast<KVNWindowComboBox *>(object())) {
        edit = box->getLineEdit();
        buttonType = box->buttonType();
    } else if (auto *ex = qobject_cast<KVNWindowComboBoxEx *>(object())) {
        edit = ex->lineEdit();
        buttonType = ex->buttonType();
    }
    if (edit)
        kat::addFindAdapter(list, kat::tryCreateFindAdapter(edit));
    if (buttonType != 0 && widget())
        kat::addFindAdapter(list, new KATKVNWindowComboBoxButtonFindAdapter(KATKVNWindowComboBoxButton::of(widget())));
    // The size of the whole list, not the number added: two parts added to a list of three give 5.
    return list->count();
}

int KATKVNDateTimeEditExFindAdapter::children(ILocator *list)
{
    // No button type is asked: the date box gets the same arrow helper as the combos, so its click
    // too aims at the style's combo arrow.
    if (widget())
        kat::addFindAdapter(list, new KATKVNDateTimeEditExButtonFindAdapter(KATKVNWindowComboBoxButton::of(widget())));
    return list->count();
}

bool KATKVNWindowComboBoxButtonFindAdapter::isVisible()
{
    auto *arrow = qobject_cast<KATKVNWindowComboBoxButton *>(object());
    return arrow && arrow->box()->isVisible();
}

bool KATKVNWindowComboBoxButtonFindAdapter::isEnabled()
{
    auto *arrow = qobject_cast<KATKVNWindowComboBoxButton *>(object());
    return arrow && arrow->box()->isEnabled();
}

int KATCADMarkEditorFindAdapter::children(ILocator *list)
{
    if (qobject_cast<QTextEdit *>(object()) && object()->inherits("KZWCADMarkEditor")) {
        IFindAdapter *self = kat::tryCreateFindAdapter(object());
        if (self)
            self->setName(QStringLiteral("CADMarkEditor"));
        kat::addFindAdapter(list, self);
    }
    return list->count();
}

QString KATKCommentFrameFindAdapter::name()
{
    const QString base = KATQWidgetFindAdapter::name();
    return base.isEmpty() ? QStringLiteral("KCustomCommentFrame") : base;
}

QString KATKVNPaperWidgetFindAdapter::caption()
{
    auto *paper = qobject_cast<KVNPaperWidget *>(object());
    // The page number is raised by one for the caption: 4 gives "5". Without a paper widget the
    // caption is "1".
    return QString::number((paper ? paper->curPageNo() : 0) + 1);
}

// ---- trees

int KATKVNShellTreeViewAdapter::getCount() { return KATQTreeViewAdapter::getCount() - 1; }

// Entry 0 of the base numbering is left out: with 5 base entries getCount gives 4, and the
// client's indexes 0 to 3 map to 1 to 4. The index commands below have to add the same 1.
QString KATKVNShellTreeViewAdapter::getTextbyIndex(int nAIndex) { return KATQTreeViewAdapter::getTextbyIndex(nAIndex + 1); }

void KATKVNShellTreeViewAdapter::selectbyIndex(int nAIndex) { KATQTreeViewAdapter::selectbyIndex(nAIndex + 1); }

void KATKVNShellTreeViewAdapter::setCheckedbyIndex(int nAIndex, bool bAValue)
{
    KATQTreeViewAdapter::setCheckedbyIndex(nAIndex + 1, bAValue);
}

QString KATKVNShellTreeViewAdapter::getNodeValuesByIndex(int nIndex)
{
    return KATQTreeViewAdapter::getNodeValuesByIndex(nIndex + 1);
}

bool KATKVNShellTreeViewAdapter::findNode(const QString &path, QModelIndex &index)
{
    if (auto *files = qobject_cast<KVNFileSystemModel *>(view()->model())) {
        index = files->pathIndex(path, 0);
        return index.isValid();
    }
    return KATQTreeViewAdapter::findNode(path, index);
}

QString KATInnerShellTreeViewAdapter::getText(QString)
{
    QTreeView *tree = view();
    QItemSelectionModel *selection = tree->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    if (selected.size() < 2)
        return tree->currentIndex().data(Qt::DisplayRole).toString();
    int first = 0;
    // Blank cells before the first text are skipped, later ones are kept. Cells "", "Beam", "C30",
    // "" give the key Beam with the values C30 and a blank.
    while (first < selected.size() && selected.at(first).data(Qt::DisplayRole).toString().isEmpty())
        ++first;
    if (first >= selected.size())
        return tree->currentIndex().data(Qt::DisplayRole).toString();
    QStringList values;
    for (int i = first + 1; i < selected.size(); ++i)
        values << selected.at(i).data(Qt::DisplayRole).toString();
    QMap<QString, QStringList> map;
    map.insert(selected.at(first).data(Qt::DisplayRole).toString(), values);
    return kat::yamlMapText(map);
}

bool KATInnerShellTreeViewAdapter::findInnerNode(const QString &text, QModelIndex &index, QString &path)
{
    // The path ends at the first colon and the number follows the last: "Floor/Beam:3" gives
    // Floor/Beam and 3. The path is set before anything can fail, since click puts it in its error
    // text.
    const int colon = text.indexOf(QLatin1Char(':'));
    path = colon < 0 ? text : text.left(colon);
    bool ok = false;
    const int n = (colon < 0 ? text : text.mid(text.lastIndexOf(QLatin1Char(':')) + 1)).toInt(&ok);
    const int occurrence = ok ? n : 0;
    QTreeView *tree = view();
    QAbstractItemModel *model = tree->model();
    if (!model)
        return false;
    if (auto *files = qobject_cast<QFileSystemModel *>(model)) {
        index = files->index(path, 0);
        return index.isValid();
    }
    // An escaped slash belongs to a name. For a\/b/c the backslash stands in for it during the
    // split, giving a\b and c, then a/b and c; compare becomes a/b/c.
    QString search = path;
    search.replace(QStringLiteral("\\/"), QStringLiteral("\\"));
    QString compare = path;
    compare.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    QStringList parts = search.split(QLatin1Char('/'));
    for (QString &part : parts)
        part.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QModelIndexList candidates = collectNodes(parts.last());
    if (occurrence > 1) {
        const bool firstCellHasText = !model->index(0, 0).data(Qt::DisplayRole).toString().isEmpty();
        // Occurrence 3 takes the candidate at position 2 when the model's first cell has text, and
        // the one at position 1 when that cell is blank. The parent path is not compared in this
        // branch.
        const int at = firstCellHasText ? occurrence - 1 : occurrence - 2;
        if (at < 0 || at >= candidates.size())
            return false;
        index = candidates.at(at);
        return true;
    }
    // Without a number above 1 the first candidate whose path ends with the text wins, so leading
    // levels may be left out.
    for (const QModelIndex &candidate : candidates) {
        if (nodePath(candidate).endsWith(compare)) {
            index = candidate;
            return true;
        }
    }
    return false;
}

void KATInnerShellTreeViewAdapter::click(QString strANameArr, bool value)
{
    QModelIndex node;
    QString path;
    if (!findInnerNode(strANameArr, node, path))
        throwAdapterException(QStringLiteral("Can not find treenode ") + path);
    // Expanding and scrolling move rows, so the click point is worked out after both.
    expandAncestors(node);
    kat::ensureIndexVisible(view(), node);
    kat::simulateMouseClick(view(), nodePoint(node, value), QStringLiteral("l"));
}

void KATKCEUnifiedNavTreeViewAdapter::click(QString strANameArr, bool value)
{
    if (!value) {
        KATQTreeViewAdapter::click(strANameArr, value);
        return;
    }
    QTreeView *tree = view();
    const QModelIndex node = requireNode(strANameArr);
    expandAncestors(node);
    kat::ensureIndexVisible(tree, node);
    const QRect r = tree->visualRect(node);
    const int header = tree->header() && tree->header()->isVisible() ? tree->header()->height() : 0;
    // visualRect is relative to the viewport, which lies below the header, hence the added height.
    // Row top 44, bottom 65, width 160 and header 24 give (160, 78) from the tree's corner.
    const QPoint point = tree->mapToGlobal(QPoint(r.width(), (r.top() + r.bottom()) / 2)) + QPoint(0, header);
    kat::simulateMouseClick(tree, point, QStringLiteral("l"));
}

QString KATKWBTreeViewAdapter::getText(QString strANameArr)
{
    if (!strANameArr.isEmpty())
        return KATQTreeViewAdapter::getText(strANameArr);
    // Without a name the first selected cell answers, not the current one; nothing selected gives
    // empty text.
    QItemSelectionModel *selection = view()->selectionModel();
    const QModelIndexList selected = selection ? selection->selectedIndexes() : QModelIndexList();
    return selected.isEmpty() ? QString() : selected.first().data(Qt::DisplayRole).toString();
}
