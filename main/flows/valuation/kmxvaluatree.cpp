/*
 * Turns the bid nodes of a pricing job into one check-box tree per file and carries the ticks
 * back. The constructor collects the job's files and builds the trees at once; hasChecked later
 * copies the selection into the job's nodes.
 */
#include "kmxvaluatree.h"

#include "widgets/kmxtreeframe.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

// The map points into nodes, whose unique_ptr elements keep each node at its address while the
// vector grows. The job's nodes are borrowed, never deleted here.
struct KMXValuaTree::FileTree {
    std::vector<std::unique_ptr<KMXTreeNode>> nodes;
    KMXTreeNodeMap map;
    QHash<QString, KBidNodeData *> jobNodes;
    KMXTreeFrame *frame = nullptr;

    bool writeBack()
    {
        const bool any = frame->collectSelection();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (KBidNodeData *node = jobNodes.value(it.key()))
                node->checked = it.value()->bSelected;
        }
        return any;
    }
};

KMXValuaTree::KMXValuaTree(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    buildUi();
    setStyleSheet(QStringLiteral("border:0px;background-color: rgb(255, 255, 255);"));
}

KMXValuaTree::~KMXValuaTree() = default;

void KMXValuaTree::collectFiles()
{
    m_fileMap.clear();
    // An unknown job leaves the file map empty, and buildUi then adds nothing but the spacer.
    KThreadData *data = g_pMapThreadData ? g_pMapThreadData->value(m_strUuid) : nullptr;
    if (!data)
        return;
    for (auto it = data->fileDatas.cbegin(); it != data->fileDatas.cend(); ++it) {
        if (it.value())
            m_fileMap.insert(it.key(), it.value());
    }
}

void KMXValuaTree::buildUi()
{
    collectFiles();
    m_layout = new QVBoxLayout;
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (!m_fileMap.isEmpty()) {
        int height = 0;
        for (auto it = m_fileMap.cbegin(); it != m_fileMap.cend(); ++it) {
            auto tree = std::make_unique<FileTree>();
            // The tree frame links children to parents by the record id as text.
            for (KBidNodeData *node : it.value()->bidNodes) {
                if (!node)
                    continue;
                auto item = std::make_unique<KMXTreeNode>();
                item->nSortKey = node->recordId;
                item->nParentId = node->parentId;
                item->strId = QString::number(node->recordId);
                item->strName = node->nodeName;
                // The first node with a record id wins: a second 17 in the same file is dropped
                // before it reaches a container, so map and jobNodes keep the same keys.
                if (tree->map.contains(item->strId))
                    continue;
                // The raw pointer is taken before the move below empties item.
                tree->map.insert(item->strId, item.get());
                tree->jobNodes.insert(item->strId, node);
                tree->nodes.push_back(std::move(item));
            }
            tree->frame = new KMXTreeFrame(m_strUuid, this);
            tree->frame->initTree(it.value()->fileName, &tree->map);
            m_trees << tree->frame;
            m_layout->addWidget(tree->frame);
            connect(tree->frame->treeWidget(), &QTreeWidget::itemClicked, this, &KMXValuaTree::sig_treeItemClicked);
            height += tree->frame->height();
            m_fileTrees.push_back(std::move(tree));
        }
        // The sum of the tree heights, e.g. 200 + 150 = 350; KMXValuaTreeFrame::buildUi sizes its
        // frame from it.
        setFixedHeight(height);
    }
    m_layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setLayout(m_layout);
}

bool KMXValuaTree::hasChecked(const QString &uuid)
{
    // Another job's uuid answers false and writes nothing.
    if (uuid != m_strUuid)
        return false;
    bool any = false;
    for (auto &tree : m_fileTrees) {
        if (tree->writeBack())
            any = true;
    }
    return any;
}
