/*
 * Runs the page where the user confirms a project's name, floor area, place and work categories,
 * plus eaves height and span where the categories call for them. setProject takes the project's
 * model, and refreshForm builds from it one combo per distinct category list and then the two
 * input rows. A changed category re-evaluates which input rows are needed, and the checks read
 * those flags. onStart stops at the first failing check; otherwise it writes rates and figures to
 * the model, fills the captions, copies them to BaseInfo and emits sig_finished. The checks and
 * the writing share one cached rate index.
 */
#include "viewygzconfirm.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzbeijingrates.h"
#include "global/kglobalfuncs.h"
#include "kvncommon/kvnnameentry.h"
#include "kvncommon/kvnfigureentry.h"
#include "kvncommon/kvnfiguretext.h"
#include <QComboBox>
#include <QDebug>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <charconv>

namespace {

const char *const kBeijingTitleSheet = "QLabel{margin-right: 5px;font: 14px \"宋体\";color: rgb(102, 102, 102);}";

// A typed figure as the double nearest its digits (0 for a text that is no number, or a row that
// does not exist), so the page computes and checks the bands with the figure it shows: a typed
// 4000.0001 m2 is 4000.0001, where its single-precision neighbour was 4000.
double typedFigure(const QLineEdit *edit) { return edit ? edit->text().trimmed().toDouble() : 0.0; }

// A figure typed with an exponent shows in digits once the field is left ("1e15" is
// 1000000000000000), as the page shows every figure: one form, never an exponent.
void showInDigits(QLineEdit *edit)
{
    if (!edit)
        return;
    // The edit is also the context object, so the connection goes away with it when removeInputRow
    // deletes the row.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        const QString digits = kfigureentry::withoutExponent(edit->text());
        if (digits != edit->text())
            edit->setText(digits);
    });
}

// Past this many significant digits a double no longer holds every digit typed.
constexpr int kKeptDigits = 15;

// The significant digits of a typed figure, its exponent left out: "0.0045" has 2, "4000.0001" 8,
// "1.5e9" 2.
int significantDigits(const QString &text)
{
    // Works on the text, not on a double, because the conversion would already have rounded the
    // surplus digits away.
    QString digits = text.trimmed();
    const int exponent = digits.indexOf(QRegularExpression(QStringLiteral("[eE]")));
    if (exponent >= 0)
        digits.truncate(exponent);
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    int first = 0;
    // Leading zeros carry no precision, so "0.0045" becomes "00045" once the point is gone and
    // then loses its three zeros. A plain "0" ends with no digits at all.
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    int last = digits.size();
    // Trailing zeros are dropped only behind a decimal point: "250.00" counts 2 digits, while a
    // whole "1500" counts all 4. The point has to be looked for in the text itself, since digits
    // no longer holds it.
    if (text.contains(QLatin1Char('.')))
        while (last > first && digits.at(last - 1) == QLatin1Char('0'))
            --last;
    return last - first;
}

QLabel *beijingTitle(QWidget *parent, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(kBeijingTitleSheet));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(230);
    return label;
}

} // namespace

ViewYGZConfirm::ViewYGZConfirm(QWidget *parent)
    : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::beijingSpec()))
{
    // The frame reports its own edits and its start button to these two slots; the combos and
    // input rows that this class creates are connected separately where they are built.
    m_frame->connectTo(this, SLOT(onTextChanged()), SLOT(onStart()));
    QComboBox *place = m_frame->combo(QStringLiteral("cmb_Gcdd"));
    place->setMaxVisibleItems(5);
    connect(place, SIGNAL(currentIndexChanged(int)), this, SLOT(onTextChanged()));
    // The caption column: what each row confirmed, filled at the start.
    QGridLayout *grid = m_frame->rowGrid();
    // Rows 0 to 3 are the frame's fixed rows, and column 2 takes the captions. fillCaptions
    // addresses them by this index: name, region, area, place.
    for (int row = 0; row < 4; ++row) {
        auto *caption = new QLabel(m_frame->rowParent());
        caption->setObjectName(QStringLiteral("lblRow%1").arg(row + 1));
        caption->hide();
        grid->addWidget(caption, row, 2);
        m_fixedCaptions << caption;
    }
    grid->setHorizontalSpacing(0);
    showInDigits(m_frame->areaEdit());
}

ViewYGZConfirm::~ViewYGZConfirm() = default;

bool ViewYGZConfirm::isCategoryList(const QString &text)
{
    // Accepts "12" or "12, 13 ,14"; refuses an empty text, "12,,13", a trailing comma and a minus
    // sign. fillCategories pastes the accepted text straight into a query, so loosening the
    // pattern would let other query text through.
    static const QRegularExpression list(QStringLiteral(R"(^[ ]*[0-9]+([ ]*,[ ]*[0-9]+)*[ ]*$)"));
    return list.match(text).hasMatch();
}

// Order matters here: refreshForm reads both project() and m_model, so both have to be set before
// it runs. A null project leaves a null model, which the loaders treat as one without tables, so
// the page comes up empty.
void ViewYGZConfirm::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_model = project ? project->ygzModel() : KTBModel();
    // The index was built from the previous model's rate tables; dropping it makes the next check
    // or save build a new one.
    m_rateIndex.reset();
    refreshForm();
}

void ViewYGZConfirm::refreshForm()
{
    // A new project gets its own places, rows, region and name lock; only the typed eaves
    // height and span stay.
    loadPlaces();
    // Has to come before buildTradeRows, which creates its rows from tradeGroups, and before the
    // test below on whether any group exists.
    loadTradeGroups();
    // The texts are copied out first because removeInputRow clears the pointers. Both rows are
    // removed and built again, not kept, so that they land beneath the new trade rows.
    const QString eaves = m_eaves.edit ? m_eaves.edit->text() : QString();
    const QString span = m_span.edit ? m_span.edit->text() : QString();
    removeInputRow(m_eaves);
    removeInputRow(m_span);
    buildTradeRows();
    // Without a trade group, m_eaves and m_span stay empty structs with null pointers. That is why
    // the other methods test edit or caption before using them.
    if (!tradeGroups.isEmpty()) {
        m_eaves = buildInputRow("Labal_Yg", "檐    高：", "edtYg", "点击填写檐高", "lable_Ygcap", eaves);
        m_span = buildInputRow("lable_kd", "跨    度：", "edtKd", "点击填写跨度", "lable_Kdcap", span);
    }
    for (QLabel *caption : m_fixedCaptions)
        caption->hide();

    QString name;
    QString province;
    double area = 0;
    const KTBModel model = project() ? project()->ygzModel() : KTBModel();
    const KTBTable info = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    if (!info.isNull() && info.recordCount() > 0) {
        const KTBRecord first = info.records(0);
        name = first.asString(QStringLiteral("ProjectName"));
        province = first.asString(QStringLiteral("Province"));
        area = first.asFloat(QStringLiteral("FloorArea"));
    }
    m_frame->nameEdit()->setText(name);
    m_frame->areaEdit()->setText(ygzconfirm::areaText(area));
    // This one project name switches the page to a demonstration: fixed region, read-only name and
    // no place row. The place combo is hidden but still filled, so its current entry goes on
    // supplying the place ID for the rates.
    const bool demo = name == QStringLiteral("河北某办公楼");
    m_frame->regionEdit()->setText(demo ? QStringLiteral("河北") : province);
    m_frame->combo(QStringLiteral("cmb_Gcdd"))->setVisible(!demo);
    findChild<QLabel *>(QStringLiteral("label_6"))->setVisible(!demo);
    m_frame->nameEdit()->setReadOnly(demo);
    // Comes after the place combo has been shown or hidden, because the row count it hands to the
    // frame depends on that. It also sets the needed flags that onTextChanged reads next.
    onProjectChanged();
    onTextChanged();
    m_frame->rowGrid()->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

void ViewYGZConfirm::loadPlaces()
{
    QComboBox *place = m_frame->combo(QStringLiteral("cmb_Gcdd"));
    place->clear();
    const KTBTable places = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("Place"));
    // The first entry added to an empty combo becomes current, so the index is -1 only when the
    // model offers no place. The PlaceID travels as item data and is read back with currentData()
    // for the rate lookup.
    for (int i = 0; !places.isNull() && i < places.recordCount(); ++i)
        place->addItem(places.records(i).asString(QStringLiteral("PlaceName")),
                       places.records(i).asInteger(QStringLiteral("PlaceID")));
}

// Collects the trades of the bid nodes under the text of their category list, so trades that
// choose from the same categories share one combo. If trades 3 and 5 both have the list "12,13",
// the result is one key "12,13" with the trades 3 and 5.
void ViewYGZConfirm::loadTradeGroups()
{
    tradeGroups.clear();
    groupTitles.clear();
    const KTBTable nodes = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        // Only nodes of type 2 contribute a trade; the others are passed over.
        if (node.asInteger(QStringLiteral("NodeType")) != 2)
            continue;
        const int trade = node.asInteger(QStringLiteral("NormTradeID"));
        const KTBTable group = ygzconfirm::runQuery(
            m_model, QStringLiteral("select ~CategoryGroupID.CategoryGroupID, ~CategoryGroupID.CategoryList, "
                                    "~CategoryGroupID.Description FROM NormTradeGroup where NormTradeID=%1")
                         .arg(trade));
        if (group.isNull() || group.recordCount() < 1)
            continue;
        const KTBRecord first = group.records(0);
        const QString key = first.asString(QStringLiteral("CategoryList"));
        if (key.isEmpty())
            continue;
        // operator[] creates the empty trade list when a key is first met. Several nodes may name
        // the same trade, and the contains test keeps it from being entered twice.
        QList<int> &trades = tradeGroups[key];
        if (!trades.contains(trade))
            trades << trade;
        groupTitles[key] = first.asString(QStringLiteral("Description"));
    }
}

// Replaces the category rows of the previous project with one row per entry of tradeGroups: title
// in column 0, combo in column 1, hidden caption in column 2. writeBaseInfo relies on these
// columns.
void ViewYGZConfirm::buildTradeRows()
{
    // Hidden at once, so no walk over the grid takes them before they are gone.
    for (QComboBox *combo : groupCombos) {
        combo->hide();
        // Deletion waits for the event loop, so the old widgets still exist while the new rows are
        // built. The lists are cleared below so that nothing here reaches them afterwards.
        combo->deleteLater();
    }
    for (QLabel *label : rowLabels + rowCaptions) {
        label->hide();
        label->deleteLater();
    }
    groupCombos.clear();
    rowLabels.clear();
    rowCaptions.clear();
    QGridLayout *grid = m_frame->rowGrid();
    for (auto it = tradeGroups.cbegin(); it != tradeGroups.cend(); ++it) {
        // QGridLayout never lowers its row count, so new rows are appended under the emptied ones
        // of an earlier project and row numbers keep growing.
        const int row = grid->rowCount();
        QLabel *title = beijingTitle(m_frame->rowParent(), groupTitles.value(it.key()) + QStringLiteral("："));
        rowLabels << title;
        grid->addWidget(title, row, 0);
        title->show(); // the page may be on screen already
        auto *combo = new QComboBox(m_frame->rowParent());
        ygzconfirm::takeWheelOnlyWithFocus(combo);
        combo->setView(new QListView());
        combo->setMaxVisibleItems(5);
        combo->setFixedSize(240, 32);
        combo->setStyleSheet(m_frame->combo(QStringLiteral("cmb_Gcdd"))->styleSheet() + ygzconfirm::scrollBarSheet());
        fillCategories(combo, it.key());
        // Connected only after fillCategories, so the entries being added do not trigger the slots
        // while later groups still lack their combos. onProjectChanged is connected first, which
        // updates the needed flags before onTextChanged checks the input.
        connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(onProjectChanged()));
        connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(onTextChanged()));
        grid->addWidget(combo, row, 1, Qt::AlignLeft);
        combo->show();
        auto *caption = new QLabel(m_frame->rowParent());
        caption->setObjectName(QStringLiteral("lblRow%1").arg(row));
        caption->hide();
        rowCaptions << caption;
        grid->addWidget(caption, row, 2);
        groupCombos.insert(it.key(), combo);
    }
}

// Offers the categories of one group. When every trade of the group has a SpecialCategory record,
// the categories in that record's list are folded into a single entry. With key "1,2,3" and
// special list "2,3", the combo shows category 1 and then one entry named by TotalName that
// carries DefaultCategoryID.
void ViewYGZConfirm::fillCategories(QComboBox *combo, const QString &key)
{
    // Lists from the model go into an in-list only when they are plain integer lists.
    if (!isCategoryList(key)) {
        qDebug() << "ViewYGZConfirm: the category list" << key << "is no list of numbers; the group offers none";
        return;
    }
    bool special = true;
    QString list;
    QString totalName;
    int defaultId = -1;
    // One trade without a record ends the search and turns folding off for the whole group.
    // Otherwise the list, name and default ID of the last trade are the ones used.
    for (int trade : tradeGroups.value(key)) {
        const KTBTable specials =
            m_model.findTable(QStringLiteral("DB"), QStringLiteral("SpecialCategory"));
        const KTBRecord record =
            specials.isNull() ? KTBRecord() : specials.locate(QStringLiteral("NormTradeID"), QVariant(trade));
        if (record.isNull()) {
            special = false;
            break;
        }
        list = record.asString(QStringLiteral("CategoryList"));
        defaultId = record.asInteger(QStringLiteral("DefaultCategoryID"));
        totalName = record.asString(QStringLiteral("TotalName"));
    }
    if (special && !isCategoryList(list)) {
        qDebug() << "ViewYGZConfirm: the special category list" << list << "is no list of numbers";
        // An unusable special list costs only the folding; the group still offers its categories
        // one by one.
        special = false;
    }
    const QString query = QStringLiteral("select * FROM UserCategory where UserCategoryID in [%1]");
    const KTBTable all = ygzconfirm::runQuery(m_model, query.arg(key));
    if (all.isNull())
        return;
    if (!special) {
        for (int i = 0; i < all.recordCount(); ++i)
            combo->addItem(all.records(i).asString(QStringLiteral("CategoryName")),
                           all.records(i).asInteger(QStringLiteral("UserCategoryID")));
        return;
    }
    const KTBTable merged = ygzconfirm::runQuery(m_model, query.arg(list));
    bool totalAdded = false;
    for (int i = 0; i < all.recordCount(); ++i) {
        const int id = all.records(i).asInteger(QStringLiteral("UserCategoryID"));
        // The merged table holds just the categories of the special list, so finding the ID there
        // means the category is folded. If that query gave no table, nothing is folded and each
        // category is listed by itself.
        const bool inList = !merged.isNull() && !merged.locate(QStringLiteral("UserCategoryID"), QVariant(id)).isNull();
        if (!inList)
            combo->addItem(all.records(i).asString(QStringLiteral("CategoryName")), id);
        else if (!totalAdded) {
            // The folded entry takes the place of the first folded category met, and totalAdded
            // swallows the rest.
            combo->addItem(totalName, defaultId);
            totalAdded = true;
        }
    }
}

// Builds a complete row but leaves it hidden; showInputRow reveals it once onProjectChanged finds
// that a chosen category needs it. keep is the text typed before the rebuild.
ViewYGZConfirm::InputRow ViewYGZConfirm::buildInputRow(const char *title, const char *text, const char *edit,
                                                       const char *placeholder, const char *caption, const QString &keep)
{
    QGridLayout *grid = m_frame->rowGrid();
    const int row = grid->rowCount();
    InputRow out;
    out.title = beijingTitle(m_frame->rowParent(), QString::fromUtf8(text));
    out.title->setObjectName(QLatin1String(title));
    out.title->hide();
    grid->addWidget(out.title, row, 0);
    out.edit = new QLineEdit(keep, m_frame->rowParent());
    out.edit->setObjectName(QLatin1String(edit));
    out.edit->setFixedSize(240, 32);
    out.edit->setStyleSheet(m_frame->nameEdit()->styleSheet());
    // The validator sets no bounds and by default lets exponents through, hence the showInDigits
    // call below. Whether the figure fits is decided at the start, against the rate bands.
    out.edit->setValidator(new QDoubleValidator(out.edit));
    out.edit->setPlaceholderText(QString::fromUtf8(placeholder));
    out.edit->setContextMenuPolicy(Qt::NoContextMenu);
    out.edit->hide();
    out.unit = new QLabel(QStringLiteral("m"), m_frame->rowParent());
    out.unit->setStyleSheet(findChild<QLabel *>(QStringLiteral("lbldanwei"))->styleSheet());
    out.unit->hide();
    auto *layout = new QHBoxLayout();
    layout->setSpacing(0);
    layout->addWidget(out.edit);
    layout->addSpacing(6);
    layout->addWidget(out.unit);
    layout->addStretch();
    grid->addLayout(layout, row, 1);
    connect(out.edit, SIGNAL(textChanged(QString)), this, SLOT(onTextChanged()));
    showInDigits(out.edit);
    out.caption = new QLabel(m_frame->rowParent());
    out.caption->setObjectName(QLatin1String(caption));
    out.caption->hide();
    grid->addWidget(out.caption, row, 2);
    return out;
}

void ViewYGZConfirm::removeInputRow(InputRow &row)
{
    for (QWidget *w : {static_cast<QWidget *>(row.title), static_cast<QWidget *>(row.edit),
                       static_cast<QWidget *>(row.unit), static_cast<QWidget *>(row.caption)})
        if (w) {
            w->hide();
            w->deleteLater();
        }
    // Resetting the struct at once matters because the widgets live on until the event loop
    // deletes them; a kept pointer would dangle after that.
    row = InputRow();
}

void ViewYGZConfirm::showInputRow(const InputRow &row, bool visible)
{
    // Testing edit alone is enough: buildInputRow sets all four widgets together and
    // removeInputRow clears them together.
    if (!row.edit)
        return;
    for (QWidget *w : {static_cast<QWidget *>(row.title), static_cast<QWidget *>(row.edit),
                       static_cast<QWidget *>(row.unit), static_cast<QWidget *>(row.caption)})
        w->setVisible(visible);
}

void ViewYGZConfirm::onProjectChanged()
{
    // One ID per group, with 0 standing for a combo that has no selection, for instance one whose
    // category list was refused.
    QList<int> categories;
    for (QComboBox *combo : groupCombos)
        categories << (combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0);
    const auto needs = ygzbeijing::evaluateRowNeeds(m_model, categories);
    eavesNeeded = needs.first;
    spanNeeded = needs.second;
    showInputRow(m_eaves, eavesNeeded);
    showInputRow(m_span, spanNeeded);
    // The place row is hidden for the demonstration project.
    const bool placeShown = !m_frame->combo(QStringLiteral("cmb_Gcdd"))->isHidden();
    // Name, region and area are always counted, the place row only while shown. Two groups with a
    // visible place row and only the span needed give 2 + 4 + 1 = 7 rows.
    const int rows = groupCombos.size() + (placeShown ? 4 : 3) + (spanNeeded ? 1 : 0) + (eavesNeeded ? 1 : 0);
    m_frame->fitRows(rows);
}

// Covers missing, overlong or unacceptable entries only. The digit and band checks run in onStart
// alone, so a true result does not promise that the start goes through.
bool ViewYGZConfirm::checkInput() { return missingInput(nullptr) == nullptr; }

// Returns the first field that stops the start, in the order of the tests below, or null when none
// does. lines may be null; it is written only when a field is returned.
QWidget *ViewYGZConfirm::missingInput(QStringList *lines) const
{
    const auto missing = [lines](QWidget *field, const QStringList &text) {
        if (lines)
            *lines = text;
        return field;
    };
    if (m_frame->nameEdit()->text().isEmpty())
        return missing(m_frame->nameEdit(), ygzconfirm::fillInLines(QStringLiteral("工程名称")));
    if (knameentry::tooLong(m_frame->nameEdit()->text()))
        return missing(m_frame->nameEdit(), ygzconfirm::nameTooLongLines(m_frame->nameEdit()->text()));
    if (!ygzconfirm::areaAccepted(m_frame->areaEdit()->text()))
        return missing(m_frame->areaEdit(), ygzconfirm::areaLines());
    QComboBox *place = m_frame->combo(QStringLiteral("cmb_Gcdd"));
    if (place->currentIndex() == -1)
        return missing(place, ygzconfirm::chooseLines(QStringLiteral("工程地点")));
    // The rows shown for the chosen categories: their overhead rate goes by eaves height or span.
    const auto byRow = [](const char *what) {
        return QStringList{QStringLiteral("请先填写%1").arg(QString::fromUtf8(what)),
                           QStringLiteral("所选工程类别的管理费费率按%1确定：填写后再点击“开始对比”").arg(QString::fromUtf8(what))};
    };
    // The flags come from onProjectChanged, so an empty row that the chosen categories do not need
    // never blocks the start.
    if (m_eaves.edit && eavesNeeded && m_eaves.edit->text().isEmpty())
        return missing(m_eaves.edit, byRow("檐高"));
    if (m_span.edit && spanNeeded && m_span.edit->text().isEmpty())
        return missing(m_span.edit, byRow("跨度"));
    return nullptr;
}

namespace {

// A band bound as the user reads it: its shortest exact decimal text, "100", "12.5".
QString beijingBoundText(double value)
{
    // Fixed notation can get long: 1e308 takes 309 characters, which fits here. to_chars writes no
    // terminating zero, so the length is passed on explicitly.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return end.ec == std::errc() ? QString::fromLatin1(buffer, int(end.ptr - buffer)) : QString();
}

// The bands as ranges: overlapping and touching bands (one closed at the bound the next starts
// above) read as one.
QString beijingRanges(QVector<ygzbeijing::BandFault::Band> bands, const QString &unit)
{
    // Sorting by lower bound lets a single pass merge the bands, since each one can then only
    // touch or overlap the last merged range.
    std::sort(bands.begin(), bands.end(), [](const auto &a, const auto &b) {
        return a.low < b.low || (a.low == b.low && a.high < b.high);
    });
    QVector<ygzbeijing::BandFault::Band> merged;
    for (const auto &band : bands) {
        if (!merged.isEmpty()) {
            auto &last = merged.last();
            // Lower bounds are exclusive. A band up to and including 25 followed by one above 25
            // up to 40 therefore reads as one range from 0 to 40, if the first starts at 0. If the
            // first band stops short of 25, then 25 itself is in neither and the two stay
            // separate.
            if (band.low < last.high || (band.low == last.high && last.closedTop)) {
                // The top moves only upwards, so a band lying inside the last range does not
                // shorten it. At equal tops the closed one wins, because it also contains the
                // bound.
                if (band.high > last.high || (band.high == last.high && band.closedTop))
                    last.high = band.high, last.closedTop = band.closedTop;
                continue;
            }
        }
        merged.append(band);
    }
    QStringList texts;
    for (const auto &band : merged)
        texts << QStringLiteral("大于 %1 %3、%2 %4 %3")
                     .arg(beijingBoundText(band.low), band.closedTop ? QStringLiteral("不超过") : QStringLiteral("小于"),
                          unit, beijingBoundText(band.high));
    return texts.join(QStringLiteral("；或"));
}

} // namespace

// Finds the first figure in use with more than 15 significant digits: "1234567890.12345" has 15
// and passes, one more non-zero decimal is refused. Rows that the categories do not need are
// skipped.
QWidget *ViewYGZConfirm::figureWithUnkeptDigits(QStringList *lines) const
{
    const struct {
        const char *what;
        QLineEdit *edit;
        bool shown;
        const char *unit;
    } figures[] = {{"建筑面积", m_frame->areaEdit(), true, "m2"},
                   {"檐高", m_eaves.edit, eavesNeeded, "m"},
                   {"跨度", m_span.edit, spanNeeded, "m"}};
    for (const auto &f : figures) {
        if (!f.edit || !f.shown || significantDigits(f.edit->text()) <= kKeptDigits)
            continue;
        if (lines)
            *lines = QStringList{QStringLiteral("%1 %2 %3 的有效数字多于 %4 位，无法按所填的数计算")
                                     .arg(QString::fromUtf8(f.what), f.edit->text().trimmed(), QString::fromUtf8(f.unit))
                                     .arg(kKeptDigits),
                                 QStringLiteral("请减少位数，修改后再点击“开始对比”")};
        return f.edit;
    }
    return nullptr;
}

// Asks for each group whether its rate tables have a band for the typed figures, and returns the
// field to correct. It passes the same trades, category, place and figures that saveInputs later
// uses to write the rates, so a change to one lookup needs the same change in the other.
QWidget *ViewYGZConfirm::figureOutOfRange(QStringList *lines)
{
    const double area = typedFigure(m_frame->areaEdit());
    const double eaves = typedFigure(m_eaves.edit);
    const double span = typedFigure(m_span.edit);
    const int place = m_frame->combo(QStringLiteral("cmb_Gcdd"))->currentData().toInt();
    // Built on first use and rebuilt once the index no longer matches the model's tables;
    // saveInputs then normally finds it current and reuses it.
    if (!m_rateIndex || !m_rateIndex->isCurrent(m_model))
        m_rateIndex = std::make_unique<ygzbeijing::RateIndex>(m_model);
    for (auto it = groupCombos.cbegin(); it != groupCombos.cend(); ++it) {
        QComboBox *combo = it.value();
        const int category = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
        const ygzbeijing::BandFault fault = ygzbeijing::findBandFault(m_model, tradeGroups.value(it.key()), category,
                                                                      place, eaves, span, area, m_rateIndex.get());
        using Input = ygzbeijing::BandFault::Input;
        if (fault.input == Input::None)
            continue;
        const QString kind = combo->currentText();
        QString what;
        QString table = QStringLiteral("管理费费率表");
        QString unit = QStringLiteral("m");
        QLineEdit *field = nullptr;
        QString beside;
        switch (fault.input) {
        case Input::Span: what = QStringLiteral("跨度"); field = m_span.edit; break;
        case Input::Eaves:
            what = QStringLiteral("檐高");
            field = m_eaves.edit;
            // With a span in use as well, the message quotes it, so the user sees for which span
            // the eaves height was judged.
            if (spanNeeded && m_span.edit)
                beside = QStringLiteral("（跨度 %1 m）").arg(m_span.edit->text().trimmed());
            break;
        case Input::Area:
            what = QStringLiteral("建筑面积");
            field = m_frame->areaEdit();
            table = QStringLiteral("安全文明施工费费率表");
            unit = QStringLiteral("m2");
            break;
        case Input::None: break;
        }
        if (!field)
            continue;
        const QString after = QStringLiteral("修改后再点击“开始对比”");
        if (fault.bands.isEmpty()) {
            // No figure can be right: the category is what the tables lack.
            if (lines)
                *lines = QStringList{QStringLiteral("营改增模板的%1中没有“%2”%3按%4取的费率").arg(table, kind, beside, what),
                                     QStringLiteral("请选择其他工程类别，或更新营改增模板后重新转换")};
            // The combo is returned instead of the figure's field, which points the user to the
            // choice that has to change.
            return combo;
        }
        QString ranges = beijingRanges(fault.bands, unit);
        if (fault.input == Input::Area)
            ranges += QStringLiteral("（按整数部分比较）");
        if (lines)
            *lines = QStringList{QStringLiteral("%1 %2 %3 不在%4的范围内").arg(what, field->text().trimmed(), unit, table),
                                 QStringLiteral("“%1”%2的%3须%4：%5").arg(kind, beside, what, ranges, after)};
        return field;
    }
    return nullptr;
}

// Refreshes the page's look after each edit. An empty list tells the frame that nothing is
// missing.
void ViewYGZConfirm::onTextChanged()
{
    QStringList lines;
    if (!missingInput(&lines))
        lines.clear();
    m_frame->showLook(lines);
}

void ViewYGZConfirm::onStart()
{
    // Reported ahead of the checks, so a start that is then refused is reported too.
    doUserBehavior(QStringLiteral("startYGZCompare"), QString());
    QStringList lines;
    // This check has to come first: an empty text converts to 0, and the band check would
    // otherwise judge a figure nobody typed.
    if (QWidget *field = missingInput(&lines)) {
        ygzconfirm::tellMissingInput(field, lines);
        return;
    }
    // A figure of more digits than a double keeps would be computed as another than it shows.
    if (QWidget *field = figureWithUnkeptDigits(&lines)) {
        ygzconfirm::tellMissingInput(field, lines);
        return;
    }
    // A figure no band covers would take no rate, which the conversion reads as 0 %.
    if (QWidget *field = figureOutOfRange(&lines)) {
        ygzconfirm::tellMissingInput(field, lines);
        return;
    }
    // The order is fixed: writeBaseInfo copies the caption texts that fillCaptions sets, and the
    // signal goes out last so that its receivers find the model already written.
    saveInputs();
    fillCaptions();
    writeBaseInfo();
    Q_EMIT sig_finished();
}

void ViewYGZConfirm::saveInputs()
{
    const QString name = m_frame->nameEdit()->text();
    const double area = typedFigure(m_frame->areaEdit());
    const double eaves = typedFigure(m_eaves.edit);
    const double span = typedFigure(m_span.edit);
    const int place = m_frame->combo(QStringLiteral("cmb_Gcdd"))->currentData().toInt();
    // The rate tables are read once for all groups, and again only after they changed.
    if (!m_rateIndex || !m_rateIndex->isCurrent(m_model))
        m_rateIndex = std::make_unique<ygzbeijing::RateIndex>(m_model);
    for (auto it = groupCombos.cbegin(); it != groupCombos.cend(); ++it) {
        QComboBox *combo = it.value();
        const int category = combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
        // Runs before the ProjectInfo test below, so the rates are written even when that table
        // has no record and the method returns early.
        ygzbeijing::writeTempRates(m_model, tradeGroups.value(it.key()), category, place, eaves, span, area,
                                   m_rateIndex.get());
    }
    const KTBTable info = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    if (info.isNull() || info.recordCount() < 1)
        return;
    // The record acts as a handle on its table row: the setters work on a const object and nothing
    // is stored back afterwards.
    const KTBRecord first = info.records(0);
    first.setAsString(QStringLiteral("ProjectName"), name);
    // The figures typed, as the page shows them: 4000.0001 m2 computes as 4000.0001.
    first.setAsFloat(QStringLiteral("FloorArea"), area);
    // Both figures are stored whether or not their rows are shown; an empty or absent field gives
    // 0.
    first.setAsFloat(QStringLiteral("Yg"), eaves);
    first.setAsFloat(QStringLiteral("Kd"), span);
}

void ViewYGZConfirm::fillCaptions()
{
    m_fixedCaptions[0]->setText(m_frame->nameEdit()->text());
    m_fixedCaptions[1]->setText(m_frame->regionEdit()->text());
    // Converted once more because showInDigits acts only when editing of the field has finished.
    m_fixedCaptions[2]->setText(kfigureentry::withoutExponent(m_frame->areaEdit()->text()) + QStringLiteral(" m2"));
    m_fixedCaptions[3]->setText(m_frame->combo(QStringLiteral("cmb_Gcdd"))->currentText());
    if (m_eaves.caption)
        m_eaves.caption->setText(kfigureentry::withoutExponent(m_eaves.edit->text()) + QStringLiteral(" m"));
    if (m_span.caption)
        m_span.caption->setText(kfigureentry::withoutExponent(m_span.edit->text()) + QStringLiteral(" m"));
    // Pairs captions with combos by position, so groupCombos must iterate in the same order in
    // which buildTradeRows walked tradeGroups.
    int i = 0;
    for (QComboBox *combo : groupCombos)
        rowCaptions[i++]->setText(combo->currentText());
}

// Reads the page back from the grid and appends one BaseInfo record per shown title. A new row
// needs its title in column 0 and its caption in column 2 to be included.
void ViewYGZConfirm::writeBaseInfo()
{
    const KTBTable baseInfo = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("BaseInfo"));
    if (baseInfo.isNull())
        return;
    QGridLayout *grid = m_frame->rowGrid();
    for (int row = 0; row < grid->rowCount(); ++row) {
        // Rows emptied by an earlier project still count in rowCount; itemAtPosition returns null
        // there, and the title test skips them.
        QLayoutItem *titleItem = grid->itemAtPosition(row, 0);
        QLayoutItem *captionItem = grid->itemAtPosition(row, 2);
        auto *title = titleItem ? qobject_cast<QLabel *>(titleItem->widget()) : nullptr;
        // Rows on their way out (an earlier project's) are hidden, so they are left out too.
        if (!title || title->isHidden())
            continue;
        QString text = title->text();
        // The full-width colon belongs to the display only, so "檐    高：" is stored as "檐    高"
        // with its inner spaces.
        if (text.endsWith(QStringLiteral("：")))
            text = text.left(text.indexOf(QStringLiteral("：")));
        // The caption's own visibility is deliberately not part of the test: captions are created
        // hidden, and their text is what counts. A row without a caption gets an empty Content.
        auto *caption = captionItem ? qobject_cast<QLabel *>(captionItem->widget()) : nullptr;
        const KTBRecord record = baseInfo.newRecord();
        record.setAsString(QStringLiteral("title"), text);
        record.setAsString(QStringLiteral("Content"), caption ? caption->text() : QString());
        baseInfo.append(record);
    }
}
