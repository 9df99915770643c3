/*
 * Colours table cells through a model and the surrounding view through a style sheet. The model
 * answers background queries from its switches and marks edited cells by storing a text colour in
 * them. The view keeps the header and alternating row colours itself, writing them into
 * placeholders in the theme's sheet, and forwards the cell settings to the model. Those forwarded
 * settings need a KVNCustomTableViewModel to be installed first. Grid colouring and alternating
 * rows are kept mutually exclusive.
 */
#include "kvncustomtableview.h"

#include "themeengine/kvnthemeengine.h"

#include <QScrollBar>

class KVNCustomTableViewModelPrivate {
public:
    explicit KVNCustomTableViewModelPrivate(KVNCustomTableViewModel *model) : q(model) {}
    bool nonEditableOn = false;
    QColor nonEditableColour{QStringLiteral("#EBEBEB")};
    bool gridOn = false;
    QColor gridColour{255, 255, 255, 255};
    bool editedOn = false;
    QColor editedColour{QStringLiteral("#ff0000")};
    KVNCustomTableViewModel *q;
};

KVNCustomTableViewModel::KVNCustomTableViewModel(QObject *parent)
    : QStandardItemModel(parent), d(new KVNCustomTableViewModelPrivate(this))
{
}

KVNCustomTableViewModel::~KVNCustomTableViewModel() = default;

void KVNCustomTableViewModel::setIsChangedNonEditableBackColor(bool on) { d->nonEditableOn = on; }
bool KVNCustomTableViewModel::isChangedNonEditableBackColor() const { return d->nonEditableOn; }
void KVNCustomTableViewModel::setNonEditableBackColor(const QColor &colour) { d->nonEditableColour = colour; }
QColor KVNCustomTableViewModel::nonEditableBackColor() const { return d->nonEditableColour; }
void KVNCustomTableViewModel::setIsGridBackColor(bool on) { d->gridOn = on; }
bool KVNCustomTableViewModel::isGridBackColor() const { return d->gridOn; }
// Choosing a colour also switches grid colouring on; setIsGridBackColor(false) is the way to turn
// it off.
void KVNCustomTableViewModel::setGridBackColor(const QColor &colour)
{
    d->gridColour = colour;
    d->gridOn = true;
}
QColor KVNCustomTableViewModel::gridBackColor() const { return d->gridColour; }
void KVNCustomTableViewModel::setIsChangedEditedTextColor(bool on) { d->editedOn = on; }
bool KVNCustomTableViewModel::isChangedEditedTextColor() const { return d->editedOn; }
void KVNCustomTableViewModel::setEditedTextColor(const QColor &colour) { d->editedColour = colour; }
QColor KVNCustomTableViewModel::editedTextColor() const { return d->editedColour; }

QVariant KVNCustomTableViewModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::BackgroundRole) {
        // The read-only colour takes precedence over the grid colour. With both on and default
        // colours, a read-only cell is #EBEBEB and an editable one white. Either one hides a
        // background stored on the item itself.
        if (d->nonEditableOn && !(flags(index) & Qt::ItemIsEditable))
            return d->nonEditableColour;
        if (d->gridOn)
            return d->gridColour;
    }
    return QStandardItemModel::data(index, role);
}

bool KVNCustomTableViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Compares with the displayed value before it is overwritten, so committing an editor without
    // a change leaves the text colour alone. Typing the original value back later still counts as
    // an edit.
    if (index.isValid() && role == Qt::EditRole && d->editedOn && value != index.data(Qt::DisplayRole))
        QStandardItemModel::setData(index, d->editedColour, Qt::ForegroundRole);
    return QStandardItemModel::setData(index, value, role);
}

class KVNCustomTableViewPrivate {
public:
    explicit KVNCustomTableViewPrivate(KVNCustomTableView *view) : q(view) {}
    QColor headerSelectedColour{51, 153, 255, 102};
    QColor alternateColour{QStringLiteral("#FCFCFC")};
    bool alternateOn = false;
    KVNCustomTableView *q;
};

KVNCustomTableView::KVNCustomTableView(QWidget *parent)
    : KorvanTableView(parent), d(new KVNCustomTableViewPrivate(this))
{
    applySheet();
    // Qt does not pass a widget's style on to its children, so each scroll bar gets its own. A bar
    // installed later would not have it.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        if (QStyle *style = getStyle(ScrollStyle, bar))
            bar->setStyle(style);
    }
}

KVNCustomTableView::~KVNCustomTableView() = default;

QColor KVNCustomTableView::alternateBackColor() const { return d->alternateColour; }
bool KVNCustomTableView::isAlternateBackColor() const { return d->alternateOn; }
QColor KVNCustomTableView::headerSelectedBackColor() const { return d->headerSelectedColour; }

void KVNCustomTableView::setAlternateBackColor(const QColor &colour)
{
    d->alternateColour = colour;
    // With alternating off the colour is just stored; switching it on applies the sheet and picks
    // it up.
    if (d->alternateOn)
        applySheet();
}

void KVNCustomTableView::setIsAlternateBackColor(bool on)
{
    if (on == d->alternateOn)
        return;
    const KVNCustomTableViewModel *model = customModel();
    // A request to switch on is refused while the model paints grid colours, since those would
    // cover the row colours. The state then stays false, and a later request is tested afresh.
    d->alternateOn = (model && model->isGridBackColor()) ? false : on;
    // Must precede applySheet(), because Qt evaluates property selectors when the sheet is
    // applied.
    setProperty("isAlternateBackColor", d->alternateOn);
    applySheet();
}

void KVNCustomTableView::setHeaderSelectedBackColor(const QColor &colour)
{
    d->headerSelectedColour = colour;
    applySheet();
}

void KVNCustomTableView::setIsChangedNotEditableBackColor(bool on)
{
    // The setting lives in the model, not in the view. Without a suitable model the call has no
    // effect, and a model installed later starts with its own defaults.
    if (KVNCustomTableViewModel *model = customModel())
        model->setIsChangedNonEditableBackColor(on);
}
bool KVNCustomTableView::isChangedNotEditableBackColor() const
{
    const KVNCustomTableViewModel *model = customModel();
    return model && model->isChangedNonEditableBackColor();
}
void KVNCustomTableView::setNotEditableBackColor(const QColor &colour)
{
    if (KVNCustomTableViewModel *model = customModel())
        model->setNonEditableBackColor(colour);
}
QColor KVNCustomTableView::notEditableBackColor() const
{
    const KVNCustomTableViewModel *model = customModel();
    // An invalid QColor tells the caller that no custom model is installed.
    return model ? model->nonEditableBackColor() : QColor();
}
void KVNCustomTableView::setIsChangedEditedTextColor(bool on)
{
    if (KVNCustomTableViewModel *model = customModel())
        model->setIsChangedEditedTextColor(on);
}
bool KVNCustomTableView::isChangedEditedTextColor() const
{
    const KVNCustomTableViewModel *model = customModel();
    return model && model->isChangedEditedTextColor();
}
void KVNCustomTableView::setEditedTextColor(const QColor &colour)
{
    if (KVNCustomTableViewModel *model = customModel())
        model->setEditedTextColor(colour);
}
QColor KVNCustomTableView::editedTextColor() const
{
    const KVNCustomTableViewModel *model = customModel();
    return model ? model->editedTextColor() : QColor();
}

void KVNCustomTableView::setGridBackColor(const QColor &colour)
{
    // The other half of the exclusion: setIsAlternateBackColor refuses while the grid is on, and
    // choosing a grid colour ends alternating.
    d->alternateOn = false;
    setProperty("isAlternateBackColor", false);
    if (KVNCustomTableViewModel *model = customModel())
        model->setGridBackColor(colour);
}

QColor KVNCustomTableView::gridBackColor() const
{
    const KVNCustomTableViewModel *model = customModel();
    return model ? model->gridBackColor() : QColor();
}

QString KVNCustomTableView::colourText(const QColor &colour)
{
    // Opaque colours become "#rrggbb". The default header colour has alpha 102 and becomes
    // "rgb(51, 153, 255, 102)", with alpha as a number from 0 to 255.
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb);
    return QStringLiteral("rgb(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

void KVNCustomTableView::onThemeChanged() { applySheet(); }

KVNCustomTableViewModel *KVNCustomTableView::customModel() const
{
    // Gives null both for no model and for a model of another class, including a proxy wrapped
    // around the custom one, so callers must test the result.
    return qobject_cast<KVNCustomTableViewModel *>(model());
}

void KVNCustomTableView::applySheet()
{
    // Starts from the theme's text each time, because the placeholders are gone once replaced.
    QString sheet = getQssString(this);
    sheet.replace(QLatin1String("headerSelectedColor"), colourText(d->headerSelectedColour));
    // The match is case-sensitive, so a selector on the isAlternateBackColor property, with its
    // capital A, is left intact.
    sheet.replace(QLatin1String("alternateBackColor"), colourText(d->alternateColour));
    setStyleSheet(sheet);
}
