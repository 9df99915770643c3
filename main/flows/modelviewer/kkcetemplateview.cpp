/*
 * Shows one file's path above a tree of the project elements read from it. A data source has to be
 * set first; then load() or loadPricingFile() takes the path from it, reads the elements and has
 * showElements rebuild the tree. Both return the reason as text when reading fails, and the caller
 * decides whether the page is kept.
 */
#include "kkcetemplateview.h"

#include "kkceelements.h"
#include "kkceinterfaces.h"
#include "kwrappednames.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktbexceptions.h"

#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

KKCETemplateView::KKCETemplateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KKCETemplateView"));
    setWindowTitle(objectName());
    resize(566, 446);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget"));
    top->setFixedHeight(50);
    auto *topLayout = new QVBoxLayout(top);
    m_pathEdit = new QTextEdit(top);
    m_pathEdit->setObjectName(QStringLiteral("textEdit_2"));
    topLayout->addWidget(m_pathEdit);
    // The path bar spans both columns; below it the tree keeps its fixed 200 pixels and the right
    // side takes the rest.
    grid->addWidget(top, 0, 0, 1, 2);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("widgetLeft"));
    left->setFixedWidth(200);
    auto *leftLayout = new QVBoxLayout(left);
    m_treeWidget = new QTreeWidget(left);
    m_treeWidget->setObjectName(QStringLiteral("treeWidget"));
    m_treeWidget->setHeaderLabel(tr("名称"));
    // The pane is narrow and a project's tree deep: a shallow indent, and names wrap whole.
    m_treeWidget->setIndentation(12);
    kflows::wrapTreeNames(m_treeWidget);
    leftLayout->addWidget(m_treeWidget);
    grid->addWidget(left, 1, 0);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("widgetRight"));
    auto *rightLayout = new QVBoxLayout(right);
    auto *rule = new QLabel(tr("规则"), right);
    rule->setObjectName(QStringLiteral("label"));
    rightLayout->addWidget(rule);
    m_ruleEdit = new QTextEdit(right);
    m_ruleEdit->setObjectName(QStringLiteral("textEdit"));
    rightLayout->addWidget(m_ruleEdit);
    auto *units = new QLabel(tr("单位转换"), right);
    units->setObjectName(QStringLiteral("label_2"));
    rightLayout->addWidget(units);
    rightLayout->addItem(new QSpacerItem(20, 184, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(right, 1, 1);
}

KKCETemplateView::~KKCETemplateView()
{
    if (m_bOwnsSource)
        delete m_pDataSource;
}

// Setting the same source again must not delete it, since the pointer is stored once more; only
// the ownership changes. After setDataSource(s) and then setDataSource(s, false), s is still alive
// and is the caller's to delete.
void KKCETemplateView::setDataSource(IKKCETemplateDataSource *source, bool ownsSource)
{
    if (m_bOwnsSource && m_pDataSource != source)
        delete m_pDataSource;
    m_pDataSource = source;
    m_bOwnsSource = ownsSource;
}

QString KKCETemplateView::load()
{
    // Without a source the result is the same empty string as for success, with nothing shown.
    if (!m_pDataSource)
        return QString();
    const QString path = m_pDataSource->filePath();
    m_pathEdit->setPlainText(path);
    // On failure the tree is left as it was, though the path field already holds the new path. The
    // reason carries the bare file name, not the whole path.
    if (!getKTBModel(m_model, path))
        return QStringLiteral("无法读取模型文件 %1：文件不存在、不是模型文件或已损坏").arg(QFileInfo(path).fileName());
    showElements(kflows::modelElements(m_model));
    return QString();
}

QString KKCETemplateView::loadPricingFile()
{
    if (!m_pDataSource)
        return QString();
    const QString path = m_pDataSource->filePath();
    m_pathEdit->setPlainText(path);
    QString error;
    // Cleared so that a warning about an earlier file cannot be taken for one about this file.
    m_warning.clear();
    // Unlike load(), this fills the tree even when an error comes back, with whatever elements
    // were returned.
    showElements(kflows::pricingFileElements(path, &error, &m_warning));
    return error;
}

void KKCETemplateView::showElements(const QList<kflows::KProjectElement> &elements)
{
    m_treeWidget->clear();
    // A lambda cannot name itself, so it recurses through this std::function, captured by
    // reference. That holds because the calls all end before the function returns. Each new item
    // is constructed with its parent, which places it in the tree and makes the tree its owner.
    std::function<void(QTreeWidgetItem *, const kflows::KProjectElement &)> add =
        [&add](QTreeWidgetItem *item, const kflows::KProjectElement &element) {
            item->setToolTip(0, element.name);
            for (const kflows::KProjectElement &child : element.children)
                add(new QTreeWidgetItem(item, QStringList(child.name)), child);
        };
    for (const kflows::KProjectElement &element : elements)
        add(new QTreeWidgetItem(m_treeWidget, QStringList(element.name)), element);
    // Opened down to a project's units and a unit's bill titles; the items are a click away.
    m_treeWidget->expandToDepth(1);
}
