#pragma once
// The report table view: the maker's tree table view painting report cells with a row-tree
// decoration (lines, plus/minus boxes, indentation) in its tree column. The engine's preview
// table subclasses the view, its private part and the delegate's signals; the order of the
// virtual operations is part of that contract.
#include "ikrttreeindentcalculator.h"
#include "kinterfaceobject.h"
#include "krtcommonexport.h"
#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"

// The indent of a tree level: style 3 (the style's branch look) 10 per level + 12, style 0
// none, else 10 per level + 17. Counting references does not free it; its owner deletes it.
class KRTCOMMON_EXPORT KRTTreeIndentCalculator : public KNoRefInterfaceObject, public IKRTTreeIndentCalculator {
public:
    explicit KRTTreeIndentCalculator(int style);
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    bool indentEnabled() override;
    int32_t indent(int32_t level) override;
    void setStyle(int style) { m_style = style; }
    int style() const { return m_style; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int m_style;
};

class KRTBaseTableView;

class KRTCOMMON_EXPORT KRTBaseTableViewPrivate : public KorvanTableViewPrivate {
public:
    KRTBaseTableViewPrivate();
    ~KRTBaseTableViewPrivate() override;

    void drawCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    int dataAlignment(const QModelIndex &index, int role) const override;

    KRTTreeIndentCalculator *indentCalculator() const { return m_indents; }
    KRTBaseTableView *tableView() const;

protected:
    // No tree here: subclasses answer from their rows.
    bool hasParent(int row) const override;
    bool hasChildren(int row) const override;
    bool hasBrother(int row, int column) const override;
    bool expanded(int row) const override;
    int findParent(int row) const override;
    int level(int row) const override;

private:
    KRTTreeIndentCalculator *m_indents;
};

class KRTCOMMON_EXPORT KRTBaseTableView : public KorvanTableView {
    Q_OBJECT
public:
    explicit KRTBaseTableView(QWidget *parent = nullptr);
    // For subclasses that bring a private part of their own.
    KRTBaseTableView(KRTBaseTableViewPrivate &d, QWidget *parent);
    ~KRTBaseTableView() override;

    // The view does not scroll to a cell by itself.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // False paints every cell without tree decoration.
    virtual bool printTree();
    // The calculator with the view's current decoration style; the view keeps it.
    virtual IKRTTreeIndentCalculator *indentCalculator();

    KRTBaseTableViewPrivate *basePrivate() const { return static_cast<KRTBaseTableViewPrivate *>(privatePart()); }
};

// The delegate of report table views: signals around each cell background so that receivers
// paint over it (the engine's preview paints cell images there).
class KRTCOMMON_EXPORT KRTDefaultItemDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KRTDefaultItemDelegate(QObject *parent = nullptr);
    void drawBackground(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

Q_SIGNALS:
    void onBeforeDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    void onAfterDrawCellBackImage(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
};
