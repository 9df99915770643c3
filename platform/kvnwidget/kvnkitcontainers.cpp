/*
 * Small input widgets that put a text and read-only interface over Qt controls, plus a folder tree
 * held in standard items and a view that shows it. The model reads the disk when the root folder
 * is set and builds one top item for the root, with the entries nested below it. Items hold names
 * and not paths: pathIndex walks down by name and filePath walks up joining names, both starting
 * from the same m_root.
 */
#include "kvnkitcontainers.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>

KVNWindowComboBox::KVNWindowComboBox(QWidget *parent) : QComboBox(parent) { setEditable(true); }

KVNWindowComboBox::~KVNWindowComboBox() = default;

QLineEdit *KVNWindowComboBox::getLineEdit() const { return lineEdit(); }

QString KVNWindowComboBox::text() const { return lineEdit() ? lineEdit()->text() : currentText(); }

// Changes just the edit text; the current item of the list stays as it was. Without a line edit
// the call does nothing.
void KVNWindowComboBox::setText(const QString &text)
{
    if (lineEdit())
        lineEdit()->setText(text);
}

bool KVNWindowComboBox::isReadOnly() const { return !lineEdit() || lineEdit()->isReadOnly(); }

void KVNWindowComboBox::setReadOnly(bool on)
{
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

// Zero is the one value treated apart; any other clears the widget's whole style sheet, including
// rules set elsewhere.
void KVNWindowComboBox::setButtonType(int type)
{
    m_buttonType = type;
    // Without a button the arrow area is not drawn.
    setStyleSheet(type == 0 ? QStringLiteral("QComboBox::drop-down { width: 0px; border: none; }") : QString());
}

KVNPlainButtonEdit::KVNPlainButtonEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QPlainTextEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // Room for two lines plus 8 pixels: a font height of 15 gives 38. It is worked out once, so a
    // later font change does not alter it.
    m_edit->setFixedHeight(m_edit->fontMetrics().height() * 2 + 8);
    connect(m_button, &QToolButton::clicked, this, &KVNPlainButtonEdit::buttonClicked);
}

KVNPlainButtonEdit::~KVNPlainButtonEdit() = default;

QString KVNPlainButtonEdit::text() const { return m_edit->toPlainText(); }

void KVNPlainButtonEdit::setText(const QString &text) { m_edit->setPlainText(text); }

bool KVNPlainButtonEdit::isReadOnly() const { return m_edit->isReadOnly(); }

void KVNPlainButtonEdit::setReadOnly(bool on) { m_edit->setReadOnly(on); }

KVNComboBoxPopup::KVNComboBoxPopup(QWidget *parent) : QDialog(parent, Qt::Popup) {}

KVNComboBoxPopup::~KVNComboBoxPopup() = default;

KVNToolBoxButton::KVNToolBoxButton(QWidget *parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

KVNToolBoxButton::~KVNToolBoxButton() = default;

KVNDockContainerTitleButton::KVNDockContainerTitleButton(QWidget *parent) : QToolButton(parent) { setAutoRaise(true); }

KVNDockContainerTitleButton::~KVNDockContainerTitleButton() = default;

KVNFileSystemModel::KVNFileSystemModel(QObject *parent) : QStandardItemModel(parent) { setColumnCount(1); }

KVNFileSystemModel::~KVNFileSystemModel() = default;

void KVNFileSystemModel::setRootFolder(const QString &path, int maxDepth)
{
    clear();
    // clear() drops the columns too, so the single column is set again.
    setColumnCount(1);
    // Absolute and cleaned, because pathIndex compares it as a plain string prefix.
    m_root = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto *top = new QStandardItem(QFileInfo(m_root).fileName());
    top->setEditable(false);
    appendRow(top);
    addEntries(top, m_root, 1, maxDepth);
}

// Entries directly in the root have depth 1, so a maxDepth of 2 reads those and the contents of
// their folders, and 0 leaves the root item alone.
void KVNFileSystemModel::addEntries(QStandardItem *parent, const QString &folder, int depth, int maxDepth)
{
    if (depth > maxDepth)
        return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
    for (const QFileInfo &entry : entries) {
        auto *item = new QStandardItem(entry.fileName());
        item->setEditable(false);
        parent->appendRow(item);
        // Links to folders are not followed: a loop would never end.
        if (entry.isDir() && !entry.isSymLink())
            addEntries(item, entry.filePath(), depth + 1, maxDepth);
    }
}

QModelIndex KVNFileSystemModel::pathIndex(const QString &path, int column) const
{
    if (m_root.isEmpty() || column < 0 || column >= columnCount())
        return QModelIndex();
    QString relative = path;
    // With the root /data/set, /data/set/a/b becomes a/b, while /data/settings is refused because
    // the slash is part of the prefix. A relative path is taken as starting at the root.
    if (!QDir::isRelativePath(path)) {
        const QString full = QDir::cleanPath(path);
        if (full == m_root)
            relative.clear();
        else if (full.startsWith(m_root + QLatin1Char('/')))
            relative = full.mid(m_root.size() + 1);
        else
            return QModelIndex();
    }
    QModelIndex node = index(0, 0);
    const QStringList parts = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // cleanPath reduces "./" to a single dot, which means the root itself.
        if (part == QLatin1String("."))
            continue;
        QModelIndex next;
        for (int r = 0; r < rowCount(node) && !next.isValid(); ++r)
            if (index(r, 0, node).data().toString() == part)
                next = index(r, 0, node);
        if (!next.isValid())
            return QModelIndex();
        node = next;
    }
    return node.sibling(node.row(), column);
}

QString KVNFileSystemModel::filePath(const QModelIndex &index) const
{
    QStringList parts;
    // The walk starts in column 0, where the names are, and stops at the item without a parent,
    // since m_root already stands for it. The top item and an invalid index both give m_root.
    for (QModelIndex i = index.sibling(index.row(), 0); i.isValid() && i.parent().isValid(); i = i.parent())
        parts.prepend(i.data().toString());
    return parts.isEmpty() ? m_root : m_root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

namespace innerKVN {

innerShellTreeView::innerShellTreeView(QWidget *parent) : QTreeView(parent) {}

innerShellTreeView::~innerShellTreeView() = default;

} // namespace innerKVN

KVNShellTreeView::KVNShellTreeView(QWidget *parent) : QTreeView(parent), m_model(new KVNFileSystemModel(this))
{
    setModel(m_model);
    header()->hide();
}

KVNShellTreeView::~KVNShellTreeView() = default;

void KVNShellTreeView::setRootFolder(const QString &path)
{
    m_model->setRootFolder(path);
    // Refilling the model replaced the top item and its expanded state with it, so this has to
    // come afterwards.
    expand(m_model->index(0, 0));
}
