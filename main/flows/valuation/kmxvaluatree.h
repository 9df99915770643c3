#pragma once
// The stack of per-file bid-node trees of a pricing job, one check-box tree per opened file.
// The trees write the user's ticks back into the job's bid-node data.
#include <QFrame>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

class KBidNodeData;
class KKCEFileData;
class KMXTreeFrame;
struct KMXTreeNode;
class QVBoxLayout;

class KMXValuaTree : public QFrame {
    Q_OBJECT
public:
    explicit KMXValuaTree(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaTree() override;

    // True when any node of any file is ticked; every file's node data are written, also after
    // the first file that answered true.
    bool hasChecked(const QString &uuid);
    QList<KMXTreeFrame *> trees() const { return m_trees; }

Q_SIGNALS:
    void sig_treeItemClicked();

private:
    // One tree's nodes as the tree frame knows them, and the job's node behind each.
    struct FileTree;

    void collectFiles();
    void buildUi();

    QString m_strUuid;
    // By pricing-file path; the tree shows the file's name.
    QMap<QString, KKCEFileData *> m_fileMap;
    QVBoxLayout *m_layout = nullptr;
    QList<KMXTreeFrame *> m_trees;
    std::vector<std::unique_ptr<FileTree>> m_fileTrees;
};
