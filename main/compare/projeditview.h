#pragma once
// The project list of the comparison set-up and of the calculation page: one card per project
// in a grid of two columns, then the add tile. It owns no data: it asks an IProjDataSource and
// reports the user's actions to an IProjEditViewDelegate, which says what to redraw. Mode 0 shows
// the cards' editing face and the add tile, mode 1 their progress face without the tile.
#include "iprojdatasource.h"

#include <QList>
#include <QObject>
#include <QScrollArea>
#include <QWidget>

class KCompareProjItem;
class KCompareProjNew;
class QGridLayout;

class ProjEditView : public QScrollArea {
    Q_OBJECT
public:
    ProjEditView(QWidget *parent, int mode);
    ~ProjEditView() override;

    int mode() const { return m_mode; }
    void setDataSource(IProjDataSource *source) { m_source = source; }
    IProjDataSource *dataSource() const { return m_source; }
    void setDelegate(IProjEditViewDelegate *delegate) { m_delegate = delegate; }
    // Rebuilds every card; nothing without a data source.
    void refresh();
    void refreshProj(int proj);
    QList<int> selectedProjIndexes() const;

    // The card of a project in the current build; null when it has none.
    KCompareProjItem *card(int proj) const;
    QList<KCompareProjItem *> cards() const { return m_cards; }
    KCompareProjNew *addTile() const { return m_addTile; }
    QGridLayout *grid() const { return m_grid; }

public Q_SLOTS:
    void slot_onSelectedChanged(KCompareProjItem *item);
    void slot_onItemDeleted(KCompareProjItem *item, int itemId);
    void slot_onItemMoved(KCompareProjItem *item, int itemId);
    void slot_onItemTextChanged(KCompareProjItem *item, int itemId, QString strText);
    void slot_onProjDeleted(KCompareProjItem *pProj);
    void slot_onProjNameChanged(KCompareProjItem *pProj, QString text);
    void slot_onProjFloorAreaChanged(KCompareProjItem *pProj, double dFloorArea);
    void slot_onNewProj();

private:
    struct CardRecord {
        KCompareProjItem *card;
        int proj;
        int row;
        int column;
    };

    void build();
    void rebuild();
    void addProjCard(int proj, int row, int column);
    void fillFileNames(KCompareProjItem *card, int proj);
    // -1 for a card of no record.
    int projOf(KCompareProjItem *card) const;

    int m_mode;
    IProjDataSource *m_source = nullptr;
    IProjEditViewDelegate *m_delegate = nullptr;
    QWidget *m_content = nullptr;
    QGridLayout *m_grid = nullptr;
    KCompareProjNew *m_addTile = nullptr;
    QList<KCompareProjItem *> m_cards;
    QList<CardRecord *> m_records;
    QList<KCompareProjItem *> m_selection;
};

// Fixed sample answers, for a list that has no data yet.
class TestProjDataSource : public QObject, public IProjDataSource {
    Q_OBJECT
public:
    explicit TestProjDataSource(QObject *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }

    QString sourceName() override;
    int projCount() override;
    QString projName(int proj) override;
    QString projTitle(int proj) override;
    double projFloorArea(int proj) override;
    int projPercent(int proj) override;
    int itemCount(int proj) override;
    QString itemName(int proj, int item) override;

private:
    int m_count = 3;
};

namespace Ui {
class KCompareProjView;
}

// A ProjEditView under a small Add/Delete bar, starting with the sample source.
class KCompareProjView : public QWidget {
    Q_OBJECT
public:
    explicit KCompareProjView(QWidget *parent = nullptr);
    ~KCompareProjView() override;

    void setDataSource(IProjDataSource *source);
    void refresh();
    void scrollToBottom();
    void setButtonBarVisible(bool visible);
    ProjEditView *editView() const { return m_view; }
    TestProjDataSource *sampleSource() const { return m_sample; }
    Ui::KCompareProjView *form() const { return m_ui; }

public Q_SLOTS:
    void slot_onAddProj();
    void slot_onDeleteProj();

private:
    Ui::KCompareProjView *m_ui;
    TestProjDataSource *m_sample;
    ProjEditView *m_view;
};
