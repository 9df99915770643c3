#pragma once
// The floor-area table of the quantity flows' confirmation pages and the two building-category
// pickers that the project-type fields open as drop-down lists.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableWidget>

class KFloorFromExtractor;

class KMXBuildingWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit KMXBuildingWidget(QWidget *parent = nullptr);

    // Key: the floor's position in the check's list; texts: name, area, kind (0 foundation,
    // 1 above ground, 2 underground), floor ID.
    using FloorMap = QHash<int, QStringList>;
    // The floor map of a project check; areas below 1 read "0.00" as the pages put them.
    static FloorMap floorMapOf(const KFloorFromExtractor &check);

    void setFloorMap(const FloorMap &floors);
    FloorMap floorMap() const { return m_floorMap; }
    // Every area an accepted entry above zero; otherwise the warning, the offending cell opened,
    // and false.
    bool checkAreas();
    // Floor ID to area text (the first row of an ID wins); refreshes and reports the totals.
    QHash<int, QString> floorAreas();
    // An open cell editor's text goes into its cell (and counts, when accepted).
    void commitEditor();

    // The totals of the rows as they show now, worked out from them every time: all floors, and
    // the foundation and underground ones. A cell holding a refused entry counts in neither.
    struct Totals {
        double total = 0;
        double under = 0;
    };
    Totals rowTotals() const;
    double totalArea() const { return rowTotals().total; }
    double undergroundArea() const { return rowTotals().under; }
    bool isDragging() const { return m_bDragging; }
    QTableWidgetItem *lastEditedItem() const { return m_pLastItem; }

Q_SIGNALS:
    void sig_changedFloorItemArea(int order, double dArea, double dUnderArea);
    void sig_changedBaseFloorItemArea(int order, double dArea, double dUnderArea);

public Q_SLOTS:
    void slot_itemSelectionChanged();
    void slot_itemClicked(QTableWidgetItem *item);
    void slot_cellEntered(int row, int column);
    void slot_currentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous);
    void slot_itemChanged(QTableWidgetItem *item);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    // The floor of the map a row shows (its four texts) with the row's area cell; null for a row
    // without its number or area cell, or whose number names no floor of four texts.
    const QStringList *floorOfRow(int row, const QTableWidgetItem **areaItem) const;
    // The signals with the totals of the rows; with onlyChanged, only when they differ from the
    // ones last reported.
    void reportTotals(bool onlyChanged);
    // Why the area cell's entry is refused, naming its floor; empty for a figure or nothing.
    QString refusalOf(const QTableWidgetItem *areaItem) const;
    // The warning pop-up; an empty text keeps its own ("请在文本框内输入数字").
    void showWarning(const QString &text = QString());
    void setFillCursor();

    FloorMap m_floorMap;
    QList<QTableWidgetItem *> m_lstSelection;
    QString m_strFillText;
    bool m_bDragging = false;
    // While rows are built or filled together, a cell's change reports nothing on its own.
    bool m_bQuiet = false;
    bool m_bReported = false;
    Totals m_reported;
    QTableWidgetItem *m_pLastItem = nullptr;
};

// The picker with one row per first-level category of g_mapProjCategory and its second-level
// names in a project frame; a click is announced by the frame with the owner id.
class KMXBuildClaWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit KMXBuildClaWidget(const QString &ownerId, QWidget *parent = nullptr);
    void setListHeight(int height);
    QString ownerId() const { return m_strOwnerId; }

private:
    QString m_strOwnerId;
};

// The wider picker of the category choosers.
class tablewidget : public QTableWidget {
    Q_OBJECT
public:
    explicit tablewidget(const QString &ownerId, QWidget *parent = nullptr);
    void setListHeight(int height);
    QString ownerId() const { return m_strOwnerId; }

private:
    QString m_strOwnerId;
};

namespace kflows {
// The category-map key of first-level position n (the number before its first "-"), or empty.
QString categoryKeyAt(const QStringList &keys, int n);
// A category key's name: everything after its first "-", dashes included.
QString categoryName(const QString &key);
} // namespace kflows
