/*
 * Declares the adapters that answer the ITreeView commands for Qt tree controls, the widget
 * version building on the view version. The commands take either a path or a position, and the
 * helpers below turn both into a QModelIndex, from which texts, screen points and check box points
 * are derived. KATQTreeWidgetAdapter replaces a handful of commands and inherits the rest, so a
 * change to a shared helper reaches both kinds of tree.
 */
#pragma once
// The tree commands over Qt tree views and tree widgets: nodes are named by paths of display
// texts ("/" between levels, "\/" for a slash inside a text) or by 1-based pre-order positions.
#include "katinterfaces.h"

#include <QModelIndex>
#include <QModelIndexList>
#include <QPoint>
#include <QStringList>

class QTreeView;
class QTreeWidgetItem;

namespace kat {

// The levels of a node path; "\/" stays a slash inside a level.
QStringList splitTreePath(const QString &path);

} // namespace kat

class KATQTreeViewAdapter : public ITreeView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTreeViewAdapter(QObject *pControl) : ITreeView(pControl) {}
    QMetaObject interfaceMetaObject() const override { return ITreeView::staticMetaObject; }

public:
    void rightClick() override;
    void active() override;
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override { return false; }

    QString getText(QString strANameArr) override;
    QString selected() override;
    void dblClick(QString strANameArr) override;
    void click(QString strANameArr, bool value = false) override;
    void saveTreeData(QString) override {}
    void selectNodes(QString) override {}
    void select(QString strANameArr) override;
    // Pass a real QString as the second argument: a bare string literal converts to bool more
    // readily, so the call would pick the setText(text, enter) overload.
    void setText(QString strANameArr, QString strAValue) override;
    void setChecked(QString strANameArr, bool bAValue) override;
    void setChecked(QString strANameArr, QString direction, bool bAValue) override;
    void setExpand(QString strANameArr) override;
    int getCount() override;
    int getLevel(QString strANameArr) override;
    bool getExpanded(QString strANameArr) override;
    bool findTreeNode(QString strANameArr) override;
    QString getTextbyIndex(int nAIndex) override;
    void selectbyIndex(int nAIndex) override;
    void dbClickbyIndex(int nAIndex) override;
    int getIndexbyText(QString strANameArr) override;
    void setCheckedbyIndex(int nAIndex, bool bAValue) override;
    bool isLeaf(QString strANameArr) override;
    QString getNodeValues(QString strNodeName) override;
    QString getNodeValuesByIndex(int nIndex) override;
    void mouseDrag(QString strNodeName) override;
    bool getchecked(QString strNodeName) override;
    bool getchecked(QString strNodeName, QString direction) override;
    // Without effect for a plain tree view, as is setCurNodeChecked; KATQTreeWidgetAdapter
    // overrides both.
    void setSelected(QString, bool) override {}
    void setCurNodeChecked(bool, int) override {}

public:
    // The return value tells whether the path was found, and the node comes back through index.
    // Like any QModelIndex it should be used at once and not stored, since a change of the model
    // can invalidate it.
    virtual bool findNode(const QString &path, QModelIndex &index);
    QModelIndexList collectNodes(const QString &text);
    QString nodePath(const QModelIndex &index);
    QPoint nodePoint(const QModelIndex &index, bool value = false);
    QPoint checkBoxPoint(const QModelIndex &index);

protected:
    QTreeView *view();
    QModelIndex requireNode(const QString &path);
    // Counts in pre-order from 1: for a root A with children B and C, followed by a root D, the
    // positions are 1, 2, 3 and 4.
    QModelIndex nodeAt(int position);
    void expandAncestors(const QModelIndex &index);
    void clickNodeCheckBox(const QModelIndex &index, bool checked);
    QString nodeValues(const QModelIndex &index);
    void editCurrent(const QString &text, int role);

private:
    void collectChildNodes(const QModelIndex &parent, const QString &text, int column, QModelIndexList &out, int depth);
    bool flatGuard(const QModelIndex &parent, int column);
    int countVisibleDescendants(const QModelIndex &index, int depth);
};

class KATQTreeWidgetAdapter : public KATQTreeViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTreeWidgetAdapter(QObject *pControl) : KATQTreeViewAdapter(pControl) {}

public:
    QString getText() override;
    // Declaring getText() here hides the inherited overloads of that name, so the path version is
    // declared again and passed on. The setText pair below follows the same pattern.
    QString getText(QString strANameArr) override { return KATQTreeViewAdapter::getText(strANameArr); }
    void setText(QString strText, bool enter = false) override { KATQTreeViewAdapter::setText(strText, enter); }
    void setText(QString strANameArr, QString strAValue) override;
    bool findTreeNode(QString strANameArr) override;
    void setSelected(QString strANameArr, bool bAValue) override;
    void setCurNodeChecked(bool bAValue, int col) override;

private:
    // Returns the matching items and hands a column back through the reference argument.
    QList<QTreeWidgetItem *> findItemsInColumns(const QString &text, int &column);
};
