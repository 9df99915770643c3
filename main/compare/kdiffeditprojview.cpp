/*
 * Lets the user reshape the projects and checks the result after each edit. The data class works
 * on BidNode of the working model and keeps an index from project position to BidNodeID, which
 * only setModel builds; after a project is added or removed the page therefore goes through
 * reload. The view gets the edits as delegate callbacks from the card list, asks first where
 * something is deleted or moved, changes the data and runs validate, which shows either the start
 * button or a warning.
 */
#include "kdiffeditprojview.h"

#include "kcompareprojitem.h"
#include "kvncommon/kvnnameentry.h"
#include "kcompareresources.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffdialogs.h"
#include "projeditview.h"
#include "ui_kdiffeditprojview.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbquery.h"

#include <QDebug>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {
const QString kBidNodeId = QStringLiteral("BidNodeID");
const QString kNodeName = QStringLiteral("NodeName");
const QString kNodeType = QStringLiteral("NodeType");
const QString kFloorArea = QStringLiteral("FloorArea");
// The engine refuses a name longer than its field holds (65,535 characters without a declared
// length) by an exception, which must not leave a slot: such a name is stored cut to 255
// characters, which a name field of any length takes.
void storeName(const KTBRecord &record, const QString &name)
{
    // A lookup that found nothing hands over a null record; there is then nothing to rename.
    if (record.isNull())
        return;
    try {
        record.setAsString(kNodeName, name);
        return;
    } catch (const KVNException &e) {
        qWarning().noquote() << "name not stored whole:" << e.message();
    }
    // A name of 70,000 characters is cut to 255. One of 255 or fewer that was refused is tried
    // once more whole, and a second refusal is only logged.
    int keep = qMin(name.size(), 255);
    // A cut between the two halves of a surrogate pair would store half a character, so the whole
    // pair is dropped and 254 remain.
    if (keep > 0 && keep < name.size() && name.at(keep - 1).isHighSurrogate())
        --keep;
    try {
        record.setAsString(kNodeName, name.left(keep));
    } catch (const KVNException &e) {
        qWarning().noquote() << "name not stored:" << e.message();
    }
}

} // namespace

KDiffEditProjViewKtbData::KDiffEditProjViewKtbData(QObject *parent)
    : QObject(parent)
{
}

// A failing statement ends here as a log line and a null table. The reading callers take that as
// no rows, so no engine exception from a statement reaches the page.
KTBTable KDiffEditProjViewKtbData::run(const QString &statement)
{
    if (!m_source)
        return KTBTable();
    try {
        return m_source->model().executeSQL(statement, false);
    } catch (const KVNException &e) {
        qWarning().noquote() << "comparison model:" << statement << e.message();
    }
    return KTBTable();
}

// Rebuilds the index from the table. Positions have no gaps: records with ids 5, 6 and 9 and types
// 1, 2 and 1 give 0 -> 5 and 1 -> 9. A null source leaves the earlier state in place.
void KDiffEditProjViewKtbData::setModel(KDiffDataSource *source)
{
    if (!source)
        return;
    m_source = source;
    m_table = source->model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    m_projects.clear();
    if (m_table.isNull())
        return;
    for (int i = 0, n = m_table.recordCount(); i < n; ++i) {
        const KTBRecord r = m_table.records(i);
        if (r.asInteger(kNodeType) == 1)
            m_projects.insert(m_projects.size(), r.asInteger(kBidNodeId));
    }
}

// Answers from the index alone, so unlike projRecord it does not tell whether the record is still
// in the table.
int KDiffEditProjViewKtbData::projBidNodeId(int proj) const
{
    if (m_table.isNull())
        return -1;
    return m_projects.value(proj, -1);
}

KTBRecord KDiffEditProjViewKtbData::findProjRecord(int bidNodeId)
{
    if (m_table.isNull())
        return KTBRecord();
    return m_table.locate(kBidNodeId, bidNodeId);
}

KTBRecord KDiffEditProjViewKtbData::projRecord(int proj)
{
    // Without the contains test a position outside the index would become a search for id 0, the
    // default that value() returns.
    if (m_table.isNull() || !m_projects.contains(proj))
        return KTBRecord();
    return findProjRecord(m_projects.value(proj));
}

QString KDiffEditProjViewKtbData::sourceName() { return QStringLiteral("ktb data"); }

// Counts the index and not the table, so a project just added is missing here until setModel has
// run again.
int KDiffEditProjViewKtbData::projCount() { return m_table.isNull() ? 0 : m_projects.size(); }

QString KDiffEditProjViewKtbData::projName(int proj)
{
    const KTBRecord r = projRecord(proj);
    return r.isNull() ? QString() : r.asString(kNodeName);
}

QString KDiffEditProjViewKtbData::projTitle(int proj) { return projName(proj); }

double KDiffEditProjViewKtbData::projFloorArea(int proj)
{
    const KTBRecord r = projRecord(proj);
    return r.isNull() ? 0.0 : r.asFloat(kFloorArea);
}

int KDiffEditProjViewKtbData::projPercent(int proj)
{
    const KTBRecord r = projRecord(proj);
    return r.isNull() ? 0 : r.asInteger(QStringLiteral("percent"));
}

// Each call runs the query afresh and nothing is cached, so the count follows deletes and moves at
// once.
int KDiffEditProjViewKtbData::itemCount(int proj)
{
    if (!projRecord(proj))
        return 0;
    return itemNames(m_projects.value(proj)).size();
}

QString KDiffEditProjViewKtbData::itemName(int proj, int item)
{
    if (!projRecord(proj))
        return QString();
    // value() gives an empty string for an item position out of range.
    return itemNames(m_projects.value(proj)).value(item);
}

QStringList KDiffEditProjViewKtbData::itemNames(int parentId)
{
    QStringList names;
    // The item's position in this result is its index for the whole page. itemBidNodeId repeats
    // the condition to turn that index into an id, so a filter or sort added to one query must go
    // into the other as well.
    const KTBTable result = run(ktbStatement(QStringLiteral("select NodeName from BidNode where pid=%1"), {parentId}));
    for (int i = 0, n = result.isNull() ? 0 : result.recordCount(); i < n; ++i)
        names << result.records(i).asString(kNodeName);
    return names;
}

int KDiffEditProjViewKtbData::itemBidNodeId(int proj, int item)
{
    if (!projRecord(proj))
        return -1;
    const KTBTable result =
        run(ktbStatement(QStringLiteral("select BidNodeID from BidNode where pid=%1"), {m_projects.value(proj)}));
    if (result.isNull() || item < 0 || item >= result.recordCount())
        return -1;
    return result.records(item).asInteger(kBidNodeId);
}

// One more than the highest number in use, taken over all records: "3 #楼" and "7 #楼" give 8. Gaps
// are not filled, and a name whose front part is no number is passed over.
int KDiffEditProjViewKtbData::nextProjNumber()
{
    // Wide enough that the largest number a name can hold still has a successor.
    qint64 n = 1;
    for (int i = 0, count = m_table.isNull() ? 0 : m_table.recordCount(); i < count; ++i) {
        const QString name = m_table.records(i).asString(kNodeName);
        const int at = name.indexOf(QStringLiteral(" #楼"));
        if (at < 0)
            continue;
        bool ok = false;
        const qint64 number = name.left(at).toLongLong(&ok);
        // The upper bound keeps n at or below the largest int, so the cast at the end cannot
        // overflow.
        if (ok && number >= n && number < std::numeric_limits<int>::max())
            n = number + 1;
    }
    return int(n);
}

void KDiffEditProjViewKtbData::addProj()
{
    if (m_table.isNull())
        return;
    const int n = nextProjNumber();
    const KTBRecord r = m_table.newRecord();
    r.setAsInteger(kNodeType, 1);
    r.setAsString(kNodeName, QStringLiteral("%1 #楼").arg(n));
    m_table.append(r);
}

void KDiffEditProjViewKtbData::deleteProj(int proj)
{
    // This test also guards the statements: for an unknown position value() would give 0, and they
    // would delete by id 0.
    if (!projRecord(proj))
        return;
    const int id = m_projects.value(proj);
    run(ktbStatement(QStringLiteral("delete from BidNode where pid=%1"), {id}));
    run(ktbStatement(QStringLiteral("delete from BidNode where bidnodeid=%1"), {id}));
}

void KDiffEditProjViewKtbData::renameProj(int proj, QString name)
{
    if (proj < 0)
        return;
    // A value, never statement text: quotes and placeholders in a name are stored as typed.
    storeName(projRecord(proj), name);
}

void KDiffEditProjViewKtbData::setProjFloorArea(int proj, double floorArea)
{
    if (proj < 0 || !projRecord(proj))
        return;
    // The card's rule: what is not a finite number is no floor area.
    const double value = std::isfinite(floorArea) ? floorArea : 0.0;
    const int id = m_projects.value(proj);
    // Written on the records, exactly: a six-digit text in a statement would store 1234567.8 as
    // 1234570, and the query language reads no literal as small as 1e-300 or as large as 1e308.
    for (int i = 0, n = m_table.recordCount(); i < n; ++i) {
        // One pass serves the project and its files: for id 5 it writes the record with BidNodeID
        // 5 and those with PID 5. A record without a PID is matched by its own id only.
        const KTBRecord r = m_table.records(i);
        const QString pid = QStringLiteral("PID");
        if (r.asInteger(kBidNodeId) == id || (!r.isNull(pid) && r.asInteger(pid) == id))
            r.setAsFloat(kFloorArea, value);
    }
}

void KDiffEditProjViewKtbData::deleteItem(int proj, int item)
{
    const int c = itemBidNodeId(proj, item);
    run(ktbStatement(QStringLiteral("delete from BidNode where BidNodeID=%1"), {c}));
}

void KDiffEditProjViewKtbData::moveItem(int proj, int item, int toProj)
{
    const int c = itemBidNodeId(proj, item);
    const KTBRecord old = c < 0 ? KTBRecord() : findProjRecord(c);
    const KTBRecord target = projRecord(toProj);
    // Both ends must exist before anything is written, so a bad position or target leaves the
    // table as it was.
    if (!old || !target)
        return;
    const KTBRecord r = m_table.newRecord();
    r.setAsInteger(QStringLiteral("PID"), m_projects.value(toProj));
    r.setAsString(kNodeName, old.asString(kNodeName));
    r.setAsString(QStringLiteral("KTBFilePath"), old.asString(QStringLiteral("KTBFilePath")));
    // The file brings along the floor area of its former project; the next setProjFloorArea on the
    // target overwrites it.
    r.setAsFloat(kFloorArea, old.asFloat(kFloorArea));
    r.setAsInteger(kNodeType, 2);
    m_table.append(r);
    // deleteItem works out the position again, after the append. The copy belongs to toProj, so
    // under proj the same position still means the old record. Appending first also means the file
    // is in the table at every moment.
    deleteItem(proj, item);
}

void KDiffEditProjViewKtbData::renameItem(int proj, int item, QString name)
{
    const int c = itemBidNodeId(proj, item);
    storeName(c < 0 ? KTBRecord() : findProjRecord(c), name);
}

QString KDiffEditProjViewKtbData::projCtrlUUID(int proj)
{
    const KTBRecord r = projRecord(proj);
    return r.isNull() ? QString() : r.asString(QStringLiteral("CtrlUUID"));
}

int KDiffEditProjViewKtbData::indexOfCtrlUUID(QString uuid)
{
    // projCtrlUUID gives an empty string for a missing record too, so the second test keeps an
    // empty uuid from matching a position whose record is gone.
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it)
        if (projCtrlUUID(it.key()) == uuid && projRecord(it.key()))
            return it.key();
    return -1;
}

void KDiffEditProjViewKtbData::setProjPercent(int proj, int percent)
{
    const KTBRecord r = projRecord(proj);
    if (r)
        r.setAsInteger(QStringLiteral("percent"), percent);
}

void KDiffEditProjViewKtbData::setProjFinished(int proj, bool finished)
{
    const KTBRecord r = projRecord(proj);
    if (r)
        r.setAsBoolean(QStringLiteral("isFinished"), finished);
}

bool KDiffEditProjViewKtbData::allProjsFinished()
{
    for (auto it = m_projects.cbegin(); it != m_projects.cend(); ++it) {
        // A position whose record is gone is skipped and does not count as unfinished.
        const KTBRecord r = projRecord(it.key());
        if (r && !r.asBoolean(QStringLiteral("isFinished")))
            return false;
    }
    return true;
}

KDiffEditProjView::KDiffEditProjView(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::KDiffEditProjView)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    m_ui->labelWarning->hide();
    m_ui->labelInfo->hide();
    m_ui->pushButtonCmpNo->hide();
    connect(m_ui->pushButtonCmpYes, &QPushButton::clicked, this, &KDiffEditProjView::slot_onRun);
    m_list = new KCompareProjView(nullptr);
    m_list->setButtonBarVisible(false);
    m_list->setStyleSheet(QStringLiteral("QScrollArea{border:0px solid lightgray;}"));
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_ui->widgetClient->setLayout(layout);
    m_data = new KDiffEditProjViewKtbData(nullptr);
    connect(m_ui->pushButtonAdd, &QPushButton::clicked, this, &KDiffEditProjView::slot_onAdd);
    m_list->editView()->setDelegate(this);
    // No source is set yet, so the project count is 0 and the page starts with the warning and
    // without its start button. The check uses both the list and the data, hence its place at the
    // end.
    validate();
}

KDiffEditProjView::~KDiffEditProjView()
{
    // The list reads the page data: the list goes first.
    delete m_list;
    delete m_ui;
    // Created without a parent, so no other object deletes it.
    delete m_data;
}

void KDiffEditProjView::reload()
{
    if (!m_source)
        return;
    // The index has to be rebuilt before the list refreshes, because the cards ask for projects by
    // position.
    m_data->setModel(m_source);
    m_list->setDataSource(m_data);
    m_list->refresh();
}

void KDiffEditProjView::refresh()
{
    if (!m_source)
        return;
    reload();
    validate();
}

// Readiness is not tested again here; validate hides the start button while the structure cannot
// be compared.
void KDiffEditProjView::slot_onRun()
{
    doUserBehavior(QStringLiteral("diff_start_run"), QString());
    if (m_onRun)
        m_onRun();
}

void KDiffEditProjView::slot_onAdd()
{
    doUserBehavior(QStringLiteral("diff_add_proj"), QString());
    if (m_onAdd)
        m_onAdd();
}

// Stops at the first project with a problem, and the order of the tests decides which of its
// problems is named: floor area, then name, then missing files, then a repeated title, then the
// file names.
void KDiffEditProjView::validate()
{
    QString text;
    bool ready = true;
    const int n = m_data->projCount();
    if (n <= 1) {
        text = QStringLiteral("至少需要两个工程才能对比");
        ready = false;
    } else {
        // Holds the titles already passed, so a clash is found at the later project: for A, B, A
        // at the third. Case counts, so "A" and "a" may stand side by side.
        QStringList titles;
        for (int i = 0; i < n && ready; ++i) {
            const QString title = m_data->projTitle(i);
            // What the user typed and the card refused (it stored 0 for it) says why.
            const KCompareProjItem *card = m_list->editView() ? m_list->editView()->card(i) : nullptr;
            const QString refusal = card ? card->floorAreaRefusal() : QString();
            // The card's refusal matters only while the stored area is 0; once another value is
            // stored, that value is judged instead.
            if (!refusal.isEmpty() && m_data->projFloorArea(i) == 0)
                text = refusal;
            // Written so that a floor area that is not a number fails as well.
            else if (!(m_data->projFloorArea(i) > 0))
                text = QStringLiteral("建筑面积不能小于等于0");
            else if (title.isEmpty())
                text = QStringLiteral("项目名称不能为空");
            else if (knameentry::tooLong(title))
                text = knameentry::tooLongText(title, QStringLiteral("项目名称"));
            else if (m_data->itemCount(i) <= 0)
                text = QStringLiteral("项目不能为空");
            else if (titles.contains(title, Qt::CaseSensitive))
                text = QStringLiteral("当前存在名称相同的单项工程，请修改");
            // A unit's name heads its columns of the result as the project's does.
            for (int item = 0; text.isEmpty() && item < m_data->itemCount(i); ++item)
                text = knameentry::tooLongText(m_data->itemName(i, item), QStringLiteral("单位工程名称"));
            // Any text ends the loop, so the label shows one problem at a time and the next
            // appears when this one is solved.
            ready = text.isEmpty();
            titles << title;
        }
    }
    m_ready = ready;
    m_ui->pushButtonCmpYes->setVisible(ready);
    m_ui->labelInfo->setVisible(ready);
    m_ui->pushButtonCmpNo->setVisible(!ready);
    m_ui->labelWarning->setVisible(!ready);
    m_ui->labelWarning->setText(text);
}

void KDiffEditProjView::onItemDeleted(int proj, int item, bool &accepted)
{
    KDiffDeleteKTBDlg dialog;
    if (kdiff::exec(&dialog) != QDialog::Accepted)
        return;
    // Set only after the user agreed; on a refusal the caller's value stays untouched. Project
    // positions do not change, so refreshing the one card is enough.
    accepted = true;
    m_data->deleteItem(proj, item);
    m_list->editView()->refreshProj(proj);
    validate();
}

void KDiffEditProjView::onItemMoved(int proj, int item, bool &accepted)
{
    Q_UNUSED(accepted);
    doUserBehavior(QStringLiteral("diff_move_ktb"), QString());
    KDiffProjItemMoveDlg dialog(nullptr);
    dialog.setData(m_data, proj);
    if (kdiff::exec(&dialog) != QDialog::Accepted)
        return;
    // The dialog was filled from the same data object, so its target is a position that moveItem
    // and refreshProj can use directly.
    const int target = dialog.targetProj();
    m_data->moveItem(proj, item, target);
    m_list->editView()->refreshProj(proj);
    m_list->editView()->refreshProj(target);
    validate();
}

void KDiffEditProjView::onItemTextChanged(int proj, int item, QString text)
{
    m_data->renameItem(proj, item, text);
    validate();
}

void KDiffEditProjView::onNewProj(bool &accepted)
{
    Q_UNUSED(accepted);
    m_data->addProj();
    if (m_source) {
        reload();
        validate();
    }
    // The new record was appended to the table, so its card is the last one and may lie below the
    // visible part.
    m_list->scrollToBottom();
}

void KDiffEditProjView::onProjDeleted(int proj, bool &accepted)
{
    KDiffDeleteProjDlg dialog;
    if (kdiff::exec(&dialog) != QDialog::Accepted)
        return;
    accepted = true;
    m_data->deleteProj(proj);
    if (m_source) {
        // The projects behind the deleted one move up: without project 1 of three, the former 2
        // becomes 1. All cards are therefore rebuilt, not just one.
        reload();
        validate();
    }
}

void KDiffEditProjView::onProjFloorAreaChanged(int proj, bool &accepted, double floorArea)
{
    Q_UNUSED(accepted);
    m_data->setProjFloorArea(proj, floorArea);
    validate();
}

void KDiffEditProjView::onProjNameChanged(int proj, bool &accepted, QString name)
{
    Q_UNUSED(accepted);
    m_data->renameProj(proj, name);
    // Checks all projects again, since a new name can cause or end a clash with another one.
    validate();
}
