/*
 * Draws the projects of a data source as cards in a scrolling grid and hands the user's actions to
 * a delegate. A refresh throws all cards away and builds new ones, so a card pointer is good only
 * until the next refresh. The card signals carry the card, not the project; the records made along
 * with the cards translate it back to a project index. The second widget wraps such a list, starts
 * it on sample data and changes the sample count from its two buttons. Setting a data source draws
 * nothing by itself: refresh() has to follow.
 */
#include "projeditview.h"

#include "kcompareprojitem.h"
#include "kcompareresources.h"
#include "kdiffdialoganswer.h"
#include "kvncommon/kvnfiguretext.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojview.h"

#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// No data source can be set yet, so this first build shows at most the add tile.
ProjEditView::ProjEditView(QWidget *parent, int mode)
    : QScrollArea(parent)
    , m_mode(mode)
{
    kcompare::initResources();
    build();
}

// Only the records are freed by hand; the cards and the tile are widgets and go with their Qt
// parents.
ProjEditView::~ProjEditView() { qDeleteAll(m_records); }

void ProjEditView::build()
{
    m_content = new QWidget(this);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_grid = new QGridLayout(m_content);
    m_grid->setSpacing(5);
    m_addTile = new KCompareProjNew(this);
    connect(m_addTile->addButton(), &QPushButton::clicked, this, &ProjEditView::slot_onNewProj);

    int lastRow = 0;
    int lastColumn = 0;
    if (!m_source) {
        m_grid->addWidget(m_addTile, 0, 0);
    } else {
        const int n = m_source->projCount();
        // The extra row makes room for the add tile when the cards fill their rows. With n = 4
        // there are 3 rows and the tile lands at k = 4, row 2, column 0. With n = 3 it takes row
        // 1, column 1, and row 2 stays empty. With n = 0 the single row holds just the tile.
        const int rows = (n + 1) / 2 + 1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 2; ++c) {
                const int k = 2 * r + c;
                if (k < n)
                    addProjCard(k, r, c);
                else if (k == n)
                    m_grid->addWidget(m_addTile, r, c);
                else
                    continue;
                // Only cells in use get here, so these two end as the last used row and column,
                // not as the size of the loops.
                lastRow = qMax(lastRow, r);
                lastColumn = qMax(lastColumn, c);
            }
        }
    }
    if (m_mode == 1)
        m_addTile->hide();
    // The empty column and row after the last used ones take up all spare space, which keeps the
    // cards together at the top left. With three projects these are column 2 and row 2.
    m_grid->setColumnStretch(lastColumn + 1, 1);
    m_grid->setRowStretch(lastRow + 1, 1);

    // The old content goes later, not here: a rebuild may run inside a click on one of its
    // cards or on its add tile, whose handler still has to return.
    if (QWidget *old = takeWidget()) {
        // takeWidget() hands the content over without a parent. With the view as its parent again,
        // it is still freed if the view goes before the deferred deletion runs.
        old->setParent(this);
        old->hide();
        old->deleteLater();
    }
    setWidget(m_content);
    setWidgetResizable(true);
}

void ProjEditView::addProjCard(int proj, int row, int column)
{
    auto *card = new KCompareProjItem(this, m_mode);
    card->setFixedSize(465, 138);
    card->setProjName(m_source->projTitle(proj));
    card->ui->lineEditFloorArea->setText(plainFigureText(m_source->projFloorArea(proj)));
    card->ui->listWidget->clear();
    fillFileNames(card, proj);
    // Connected only now, so that filling the card reports nothing.
    connect(card, &KCompareProjItem::itemClicked, this, &ProjEditView::slot_onSelectedChanged);
    connect(card, &KCompareProjItem::itemMoved, this, &ProjEditView::slot_onItemMoved);
    connect(card, &KCompareProjItem::itemDeleted, this, &ProjEditView::slot_onItemDeleted);
    connect(card, &KCompareProjItem::itemTextChanged, this, &ProjEditView::slot_onItemTextChanged);
    connect(card, &KCompareProjItem::projDeleted, this, &ProjEditView::slot_onProjDeleted);
    connect(card, &KCompareProjItem::projNameChanged, this, &ProjEditView::slot_onProjNameChanged);
    connect(card, &KCompareProjItem::projFloorAreaChanged, this, &ProjEditView::slot_onProjFloorAreaChanged);
    // The grid makes the card a child of the content widget, so the card is deleted together with
    // that content at the next build.
    m_grid->addWidget(card, row, column);
    m_cards.append(card);
    // The record is owned by m_records, but the card in it is not. Its project index is the one of
    // this build and is not adjusted when projects are added or removed.
    m_records.append(new CardRecord{card, proj, row, column});
}

void ProjEditView::fillFileNames(KCompareProjItem *card, int proj)
{
    QStringList names;
    for (int i = 0, n = m_source->itemCount(proj); i < n; ++i)
        names << m_source->itemName(proj, i);
    card->setFileNames(names);
}

// Drops everything that points to the old cards before build() makes new ones; the selection is
// lost with them. Once the records are gone, projOf() answers -1 for an old card. The cards
// themselves live on, hidden, until the event loop deletes the old content.
void ProjEditView::rebuild()
{
    // The old cards may still emit until they are gone; nothing of them is wanted any more.
    for (KCompareProjItem *card : qAsConst(m_cards))
        disconnect(card, nullptr, this, nullptr);
    m_cards.clear();
    m_selection.clear();
    qDeleteAll(m_records);
    m_records.clear();
    if (m_addTile) {
        disconnect(m_addTile->addButton(), nullptr, this, nullptr);
        // The tile's own button may be what led here, so the tile is closed now and deleted only
        // after the click has returned.
        m_addTile->close();
        m_addTile->deleteLater();
        m_addTile = nullptr;
    }
    build();
}

void ProjEditView::refresh()
{
    if (m_source)
        rebuild();
}

KCompareProjItem *ProjEditView::card(int proj) const
{
    for (const CardRecord *r : m_records)
        if (r->proj == proj)
            return r->card;
    return nullptr;
}

// Updates one card in place, which keeps the selection and the other cards. Mode 1 refreshes the
// percentage, the other mode the file names; a changed title or floor area shows only after
// refresh().
void ProjEditView::refreshProj(int proj)
{
    KCompareProjItem *item = card(proj);
    if (!item || !m_source)
        return;
    if (m_mode == 1) {
        const int percent = m_source->projPercent(proj);
        item->ui->progressBar->setValue(percent);
        item->ui->labelPercent->setText(QStringLiteral("%1%").arg(percent));
    } else {
        item->ui->listWidget->clear();
        fillFileNames(item, proj);
    }
}

// Holds one index at most, since slot_onSelectedChanged keeps a single card selected. A card
// without a record is left out.
QList<int> ProjEditView::selectedProjIndexes() const
{
    QList<int> out;
    for (KCompareProjItem *card : m_selection) {
        const int proj = projOf(card);
        if (proj >= 0)
            out << proj;
    }
    return out;
}

int ProjEditView::projOf(KCompareProjItem *card) const
{
    for (const CardRecord *r : m_records)
        if (r->card == card)
            return r->proj;
    return -1;
}

// Selects one card at a time; null just clears the selection. A second click on the selected card
// deselects it and selects it again, so it stays selected.
void ProjEditView::slot_onSelectedChanged(KCompareProjItem *item)
{
    for (KCompareProjItem *card : qAsConst(m_selection))
        card->setSelected(false);
    m_selection.clear();
    if (!item)
        return;
    item->setSelected(true);
    m_selection.append(item);
}

// Turns the card into its project index and leaves the rest to the delegate. The card is not
// changed here, so the delegate has to see to any redraw.
void ProjEditView::slot_onItemDeleted(KCompareProjItem *item, int itemId)
{
    const int proj = projOf(item);
    bool accepted = false;
    if (proj >= 0 && m_delegate)
        m_delegate->onItemDeleted(proj, itemId, accepted);
}

void ProjEditView::slot_onItemMoved(KCompareProjItem *item, int itemId)
{
    const int proj = projOf(item);
    bool accepted = false;
    if (proj >= 0 && m_delegate)
        m_delegate->onItemMoved(proj, itemId, accepted);
}

void ProjEditView::slot_onItemTextChanged(KCompareProjItem *item, int itemId, QString strText)
{
    const int proj = projOf(item);
    if (proj >= 0 && m_delegate)
        m_delegate->onItemTextChanged(proj, itemId, strText);
}

void ProjEditView::slot_onProjDeleted(KCompareProjItem *pProj)
{
    const int proj = projOf(pProj);
    bool accepted = false;
    if (proj >= 0 && m_delegate)
        m_delegate->onProjDeleted(proj, accepted);
}

void ProjEditView::slot_onProjNameChanged(KCompareProjItem *pProj, QString text)
{
    bool accepted = false;
    if (m_delegate)
        m_delegate->onProjNameChanged(projOf(pProj), accepted, text);
}

void ProjEditView::slot_onProjFloorAreaChanged(KCompareProjItem *pProj, double dFloorArea)
{
    bool accepted = false;
    if (m_delegate)
        m_delegate->onProjFloorAreaChanged(projOf(pProj), accepted, dFloorArea);
}

// Adds no card itself: a new one appears at the next refresh, once the data source counts one
// project more.
void ProjEditView::slot_onNewProj()
{
    bool accepted = false;
    if (m_delegate)
        m_delegate->onNewProj(accepted);
}

// The count is the only answer that can change. The others ignore the index they are given, so no
// index is out of range.
TestProjDataSource::TestProjDataSource(QObject *parent)
    : QObject(parent)
{
}

QString TestProjDataSource::sourceName() { return QStringLiteral("test"); }
int TestProjDataSource::projCount() { return m_count; }
QString TestProjDataSource::projName(int) { return QStringLiteral("test proj"); }
QString TestProjDataSource::projTitle(int) { return QStringLiteral("test proj"); }
double TestProjDataSource::projFloorArea(int) { return 100.0; }
int TestProjDataSource::projPercent(int) { return 50; }
int TestProjDataSource::itemCount(int) { return 2; }
QString TestProjDataSource::itemName(int, int) { return QStringLiteral("test item"); }

KCompareProjView::KCompareProjView(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KCompareProjView)
    , m_sample(new TestProjDataSource(nullptr))
{
    kcompare::initResources();
    m_ui->setupUi(this);
    m_sample->setCount(3);
    m_view = new ProjEditView(nullptr, 0);
    m_view->setDataSource(m_sample);
    m_view->refresh();
    auto *layout = new QVBoxLayout(m_ui->widget_2);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_ui->pushButtonAdd, &QPushButton::clicked, this, &KCompareProjView::slot_onAddProj);
    connect(m_ui->pushButtonDelete, &QPushButton::clicked, this, &KCompareProjView::slot_onDeleteProj);
}

KCompareProjView::~KCompareProjView()
{
    // The edit view reads the sample source: it goes first, with the form's widgets.
    delete m_view;
    delete m_ui;
    // Created without a parent, so nothing else deletes it.
    delete m_sample;
}

void KCompareProjView::setDataSource(IProjDataSource *source) { m_view->setDataSource(source); }
void KCompareProjView::refresh() { m_view->refresh(); }
void KCompareProjView::scrollToBottom() { m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->maximum()); }
void KCompareProjView::setButtonBarVisible(bool visible) { m_ui->widget->setVisible(visible); }

// Going from 3 to 4 sample projects puts the new card where the add tile was, at row 1, column 1,
// and moves the tile to row 2.
void KCompareProjView::slot_onAddProj()
{
    m_sample->setCount(m_sample->count() + 1);
    if (m_view->dataSource())
        m_view->refresh();
}

// The selection only decides whether to ask. The sample projects are all alike, so lowering the
// count is enough, whichever card was chosen. The refresh clears the selection, so the next
// deletion needs a new click on a card.
void KCompareProjView::slot_onDeleteProj()
{
    if (m_view->selectedProjIndexes().isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("KMX"), QStringLiteral("是否删除?"),
                    QMessageBox::Yes | QMessageBox::No, nullptr);
    box.setDefaultButton(QMessageBox::NoButton);
    if (kdiff::exec(&box) != QMessageBox::Yes)
        return;
    m_sample->setCount(m_sample->count() - 1);
    if (m_view->dataSource())
        m_view->refresh();
}
