#pragma once
// The design grid: paints the template's own border widths, merged cells without inner lines
// and, in the body, the page-width guide; tells the surface about select-all and whether the
// current cell may move up or left. Its delegate edits every cell in a line editor whose
// ellipsis button opens the expression editor.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"

class KRTDesignWidget;
class KVNAbstractButtonEdit;

class KRTCOMMON_EXPORT KRTDesignTableView : public KorvanTableView {
    Q_OBJECT
public:
    explicit KRTDesignTableView(QWidget *parent = nullptr);
    ~KRTDesignTableView() override;

    // Both together: the guide needs the template's page setting (not owned).
    void setPageSetting(const KRTPageSetting &setting);
    bool showPageLine() const { return m_showPageLine; }
    // The span's right column and bottom row when the cell lies in a merged area.
    bool spanEnd(int row, int column, int &lastColumn, int &lastRow) const;
    // Closes the open cell editor without writing its text.
    void discardEditor();
    // Writes the open cell editor's text into the model, then closes it.
    void commitEditor();
    // Whether the view's selectedIndexes leaves the cell out: a hidden line, or a cell a merged
    // area covers.
    bool isCellLeftOut(const QModelIndex &index) const { return isIndexHidden(index); }

Q_SIGNALS:
    void selectAllClicked();
    void cellMoveDirection(bool isAllowMoveUp, bool isAllowMoveLeft);

public Q_SLOTS:
    void selectAll() override;
    void queryIndexDataType(const QModelIndex &index, KorvanDefaultItemDelegate::KDataType &dataType);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void drawCellBorderLine(QPainter *painter, const QRect &rect, const QRegion &region,
                            const QModelIndex &index) override;

private:
    void drawSide(QPainter *painter, const QRect &rect, const QRegion &region, const QModelIndex &index, int side);

    int m_lastLeftWidth = 0;
    bool m_showPageLine = false;
    KRTPageSetting m_pageSetting;
};

class KRTCOMMON_EXPORT KRTDesignTableViewDelegate : public KorvanDefaultItemDelegate {
    Q_OBJECT
public:
    explicit KRTDesignTableViewDelegate(QObject *parent = nullptr);
    ~KRTDesignTableViewDelegate() override;

    void setDesignWidget(KRTDesignWidget *surface) { m_surface = surface; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editable(const QModelIndex &index) const override;
    int editStyle(const QModelIndex &index, bool &flag) const override;
    void initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const override;

public Q_SLOTS:
    void onEllipsisButtonClick(const QModelIndex &index);

private:
    KRTDesignWidget *m_surface = nullptr;
};

namespace krtdesignview {
// One side's width out of the border role's packed value: side 0 left, 1 top, 2 right, 3 bottom.
KRTCOMMON_EXPORT int borderWidth(const QVariant &packed, int side);
// The x of the page-width guide at the DPI, and its height, for margins in tenths of a mm.
KRTCOMMON_EXPORT QLine pageGuideLine(int leftMargin, int rightMargin, bool portrait, int dpi);
} // namespace krtdesignview
