#pragma once
// The design surface: a template's page header, body and page footer on five stacked grids,
// with the display-type boxes of the header and footer, a name box and a formula bar.
#include "krtcommonexport.h"
#include "krtreportdesignselectdata.h"
#include "krtwrappers.h"
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QHeaderView;
class QLineEdit;
class QSplitter;
class QUndoStack;
class QVBoxLayout;
class KRTDesignDataSourceModel;
class KRTDesignTableView;
class KRTFindAndReplaceDialog;

// The frame-line kinds the designer window passes with a width text.
enum CKRTPrevGridLineType : int {
    pgltNone = 0,
    pgltLeft = 1,
    pgltRight = 2,
    pgltTop = 3,
    pgltBottom = 4,
    pgltLeftDiagonal = 5,
    pgltRightDiagonal = 6,
    pgltBoldFrame = 7,
    pgltOuterFrame = 8,
    pgltAllLines = 9,
};

class KRTCOMMON_EXPORT KRTDesignWidget : public QWidget {
    Q_OBJECT
public:
    explicit KRTDesignWidget(QWidget *parent = nullptr);
    ~KRTDesignWidget() override;

    void setMetaData(const KRTMetaData &metaData);
    KRTMetaData metaData() const { return m_metaData; }
    void setDataStore(const KRTDataStore &dataStore);
    KRTDataStore dataStore() const { return m_dataStore; }

    bool loadMetaData();
    bool loadHeaderMetaData(KRTPageBand band);
    bool loadHeaderExMetaData(KRTPageBand band);
    bool loadFooterMetaData(KRTPageBand band);
    bool loadFooterExMetaData(KRTPageBand band);
    void setPageDesign(bool on);

    QUndoStack *undoStack() const { return m_undoStack; }
    void beginUndoMacro(const QString &text);
    void endUndoMacro();
    KRTReportDesignSelectData &designSelectData() { return m_selection; }
    void notifyMainWindow(KRTDesignSelectType type);
    // The designer window above the widget (at any depth), or null.
    static QWidget *designerWindowOf(const QWidget *widget);

    KRTDesignTableView *currentView() const;
    KRTDesignDataSourceModel *currentModel() const;
    QModelIndex currentIndex() const;
    KRTDesignCell currentCell() const;

    void initExprDesignWindow();
    QWidget *exprDesignWindow() const { return m_exprWindow; }

    // Format items and frame lines on the selected cells (one undo step each call).
    void setCurrentCellFormat(KRTFormatType item, const QString &value);
    void setCurrentCellFormat(KRTFormatType item, bool value);
    void setSelectedBoldLine(QList<QModelIndex> indexes, KRTFormatType item, const QString &value);
    void setSelectedBoldLine(CKRTPrevGridLineType kind, const QString &width);

    // Rows and columns of the focused grid, around its current cell.
    bool beforeInsertColumn();
    bool afterInsertColumn();
    bool beforeInsertRow();
    bool afterInsertRow();
    void deleteRow();
    void deleteColumn();
    void selectedLeft();
    void selectedRight();
    void selectedUp();
    void selectedDown();
    void selectedUnite();
    void selectedUnUnite();

    // Each pushes one command on the undo stack, whose first run makes the change.
    void recordInsertColUndo(KRTDesignDataSourceModel *model, int column);
    void recordInsertRowUndo(KRTDesignDataSourceModel *model, int row);
    void recordDelColUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, int column);
    void recordDelRowUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, int row);
    void moveColumnUndo(KRTDesignDataSourceModel *model, QModelIndex &from, QModelIndex &to);
    void moveRowUndo(KRTDesignDataSourceModel *model, QModelIndex &from, QModelIndex &to);
    void recordUniteUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, QList<QModelIndex> &indexes);
    void recordUnUniteUndo(KRTDesignDataSourceModel *model, KRTDesignTableView *view, QList<QModelIndex> &indexes);

    QList<KRTDesignCell> currentCellList() const;
    QList<QModelIndex> selectedIndexList() const;
    bool resetView();

    // A new find dialog on its "Find" or "Replace" page, shown modeless and remembered.
    KRTFindAndReplaceDialog *createFindAndReplaceDialog(const QString &page);
    KRTFindAndReplaceDialog *findDialog() const;

    static void tryEvaluate(KRTCellFormat format, KRTCellExprFormat exprFormat);
    static void tryEvaluate(KRTCellOption option, KRTCellExprOption exprOption);

    void initHeader(QWidget *titleBar, QVBoxLayout *layout);
    QWidget *initBody();
    QWidget *initFooter();

    // The grids and boxes, for the designer window and for tests.
    KRTDesignTableView *bodyView() const { return m_bodyView; }
    KRTDesignTableView *headerView() const { return m_headerView; }
    KRTDesignTableView *headerExView() const { return m_headerExView; }
    KRTDesignTableView *footerView() const { return m_footerView; }
    KRTDesignTableView *footerExView() const { return m_footerExView; }
    QComboBox *headerDisplayBox() const { return m_headerBox; }
    QComboBox *footerDisplayBox() const { return m_footerBox; }
    QLineEdit *nameBox() const { return m_nameBox; }
    QLineEdit *formulaBox() const { return m_formulaBox; }
    QWidget *headerArea() const { return m_headerArea; }
    QWidget *footerArea() const { return m_footerArea; }

Q_SIGNALS:
    void moveUpRow(bool isAllowMoveUp);
    void moveLeftColumn(bool isAllowMoveLeft);

public Q_SLOTS:
    void onHeaderCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onFooterCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onHeaderExCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onFooterExCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onBodyCurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void currentChanged(const QModelIndex &current, const QModelIndex &previous);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    void setBodyColunmWidth(int column, int width);
    void setHeaderColunmWidth(int column, int width);
    void setFooterColunmWidth(int column, int width);
    void setHeaderExColunmWidth(int column, int width);
    void setFooterExColunmWidth(int column, int width);
    void setBodyRowHeight(int row, int height);
    void setHeaderRowHeight(int row, int height);
    void setFooterRowHeight(int row, int height);
    void setHeaderExRowHeight(int row, int height);
    void setFooterExRowHeight(int row, int height);

    void onBodyHHeaderClicked(int index);
    void onBodyVHeaderClicked(int index);
    void onHeaderHHeaderClicked(int index);
    void onHeaderVHeaderClicked(int index);
    void onFooterHHeaderClicked(int index);
    void onFooterVHeaderClicked(int index);

    void onBodyHHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onBodyVHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onHeaderHHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onHeaderVHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onHeaderExHHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onHeaderExVHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onFooterHHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onFooterVHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onFooterExHHeaderResized(int logicalIndex, int oldSize, int newSize);
    void onFooterExVHeaderResized(int logicalIndex, int oldSize, int newSize);

    void onSelectBodyAllClicked();
    void onSelectHeaderAllClicked();
    void onSelectFooterAllClicked();
    void onExprEditTextChanged(const QString &strValue);
    void onExprEditorClicked();
    void cellMoveDirection(bool isAllowMoveUp, bool isAllowMoveLeft);
    void footerDisplayTypeChanged(int index);
    void headerDisplayTypeChanged(int index);
    void onClickRightMouseMenuMarco(QAction *action);
    void onClickRightMouseMenuField(QAction *action);
    void cut();
    void copy();
    void paste();
    void showFindText(QString text, Qt::CaseSensitivity cs, bool b);
    void replaceText(QString textFind, Qt::CaseSensitivity cs, bool b, QString textReplace);
    void replaceAllText(QString textFind, Qt::CaseSensitivity cs, bool b, QString textReplace);
    void onBodyRightMouseClick(QPoint point);
    // The window's delete action: clears the selected cells. Named so for the action; it never
    // deletes the widget.
    void deleteLater();
    // Clears the selected cells of the active grid (one undo step).
    void clearSelectedCells();

public:
    // paste() with a text as the clipboard gives it; designerCopy: the text is this process's own
    // last copy, whose first two fields are the source cell.
    void pasteText(const QString &text, bool designerCopy);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Grid;
    Grid *gridOf(QObject *view) const;
    bool loadBand(Grid &grid, KRTDesignMatrix matrix);
    void bindGrid(Grid &grid);
    void calculateFormat(KRTDesignMatrix matrix);
    void currentChangedIn(Grid &grid, const QModelIndex &current);
    void resized(Grid &grid, Qt::Orientation orientation, int index, int oldSize, int newSize);
    void setWidth(Grid &grid, int column, int width);
    void setHeight(Grid &grid, int row, int height);
    void headerClicked(KRTReportDesignSelectType type, int row, int column, KRTDesignSelectType reported,
                       bool extension = false);
    void insertIntoCurrentCell(const QString &insertion);
    QWidget *designerWindow() const;
    void updateAll();
    // Compiles the current cell's expression; false (after the message box) when it does not.
    bool checkCurrentExpression();
    Grid *activeGrid() const;
    Grid *formatTargetGrid() const;
    Grid *focusedGrid() const;
    bool insertLine(bool column, int offset);
    void deleteLines(bool column);
    void moveCurrent(bool column, int step);
    void clearCells(const QString &macro);
    void pasteDesignText(Grid &grid, const QString &text, const QModelIndex &first);
    void pasteForeignText(Grid &grid, const QString &text, const QModelIndex &first);
    void pasteEntry(Grid &grid, const QString &entry, int sourceColumn, int sourceRow, int column, int row, bool formats);
    void carryMerge(Grid &grid, bool singleLine, int sourceColumn, int sourceRow, int column, int row, int columnShift);
    void pushMerge(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom);
    void beginAction(const QString &macro);
    void endAction(const QString &macro);
    void undoIndexChanged(int index);
    void refreshGrids(bool structural);

    bool m_recordRowHeight = true;
    bool m_recordColumnWidth = true;
    bool m_notifyDesigner = true;
    bool m_copyMarker = true;
    // The formula box is being typed in: its text is checked when editing ends.
    bool m_typing = false;
    // While the error of a check is shown: the formula box losing focus to the message box
    // finishes its editing again, and that must not show the error a second time.
    bool m_checking = false;
    QLineEdit *m_formulaBox = nullptr;
    QLineEdit *m_nameBox = nullptr;
    QPointer<QWidget> m_exprWindow;
    QWidget *m_headerArea = nullptr;
    QWidget *m_bodyArea = nullptr;
    QWidget *m_footerArea = nullptr;
    KRTDesignTableView *m_headerView = nullptr;
    KRTDesignTableView *m_headerExView = nullptr;
    KRTDesignTableView *m_bodyView = nullptr;
    KRTDesignTableView *m_footerView = nullptr;
    KRTDesignTableView *m_footerExView = nullptr;
    QObject *m_lastActive = nullptr;
    QComboBox *m_headerBox = nullptr;
    QComboBox *m_footerBox = nullptr;
    KRTMetaData m_metaData;
    KRTDataStore m_dataStore;
    QSplitter *m_splitter = nullptr;
    KRTReportDesignSelectData m_selection;
    QUndoStack *m_undoStack = nullptr;
    QPointer<KRTFindAndReplaceDialog> m_findDialog;
    // What this process last put on the clipboard from the grids.
    QString m_lastCopied;
    // What the last copy from a cell editor put there.
    QString m_editorCopied;
    int m_actionDepth = 0;
    // The grid models whose cell notices the running action holds.
    QList<QPointer<KRTDesignDataSourceModel>> m_heldModels;
    bool m_structuralPending = false;
    bool m_refreshPending = false;
    int m_undoIndex = 0;
    // The header whose border the mouse drags, and the resize it makes so far.
    struct Drag {
        Grid *grid = nullptr;
        Qt::Orientation orientation = Qt::Horizontal;
        int index = -1;
        int oldSize = 0;
        int newSize = 0;
    };
    QHeaderView *m_dragHeader = nullptr;
    Drag m_drag;
    // Body, header, header extension, footer, footer extension.
    Grid *m_grids[5] = {};
};
