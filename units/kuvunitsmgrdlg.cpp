/*
 * Shows ten measures of the current unit system with an example value for each, and lets the user
 * change the system, the digit grouping, the separators and the format of a single measure.
 * Changes go into the settings KUVMgr holds; after them updateDisplayValue recomputes the example
 * texts and refreshBtnsContent shows them. In the table the delegate gives the format column an
 * editor with an ellipsis button, whose click travels through itemClicked to configUnit, which
 * runs KUVUnitConfigDlg. OK saves the held settings to files, while Cancel and closing the window
 * read the configuration file again to drop the changes.
 */
#include "kuvunitsmgrdlg.h"

#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kuvparsers.h"
#include "kuvunitconfigdlg.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvntableview/korvantableview.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnxml/kvnxml.h"
#include "modal/kmodal.h"
#include "uiextends/korvanbasicwidgets.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalMapper>
#include <QTimer>
#include <QVBoxLayout>

namespace KUV {

namespace {

QString dlgText(const char *text) { return QCoreApplication::translate("UnitMgrDlg", text); }

// The position is the table row, and unitCellText asks the configuration for a measure by the same
// number, so reordering the names would label the wrong values. The macro merely marks the texts
// for translation; measureName translates them when called.
const char *const measureNames[] = {
    QT_TRANSLATE_NOOP("KUV", "Length (Basic Information)"),
    QT_TRANSLATE_NOOP("KUV", "Length (Calculation Result)"),
    QT_TRANSLATE_NOOP("KUV", "Elevation/Segment"),
    QT_TRANSLATE_NOOP("KUV", "Area"),
    QT_TRANSLATE_NOOP("KUV", "Volume"),
    QT_TRANSLATE_NOOP("KUV", "Mass"),
    QT_TRANSLATE_NOOP("KUV", "Mass Density"),
    QT_TRANSLATE_NOOP("KUV", "Volume per Unit Length"),
    QT_TRANSLATE_NOOP("KUV", "Mass per Unit Length"),
    QT_TRANSLATE_NOOP("KUV", "Volume per Unit Area"),
};
// Must equal the number of names above, since measureName uses it as the bound before indexing the
// array.
constexpr int measureRows = 10;

} // namespace

// ---- the measures table ----

KUVUnitSMgrModel::KUVUnitSMgrModel(QObject *parent) : QAbstractTableModel(parent) {}

KUVUnitSMgrModel::~KUVUnitSMgrModel() = default;

// A valid parent is a cell, and cells of a flat table have no rows beneath them.
int KUVUnitSMgrModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : measureRows; }

int KUVUnitSMgrModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

bool KUVUnitSMgrModel::hasChildren(const QModelIndex &parent) const { return !parent.isValid(); }

// Also supplies the title of the configuration dialog; a row outside 0 to 9 gives the "not
// defined" text.
QString KUVUnitSMgrModel::measureName(int row)
{
    if (row < 0 || row >= measureRows)
        return QCoreApplication::translate("KUV", "not defined");
    return QCoreApplication::translate("KUV", measureNames[row]);
}

// Reads the current configuration on each call and caches nothing, so after a settings change the
// view just has to ask again. Without a configuration or measure the cell is empty.
QString KUVUnitSMgrModel::unitCellText(int row)
{
    const KConfig *config = KUVMgr::curConfig();
    const KMeasure *measure = config ? config->getMeasure(row, false) : nullptr;
    if (!measure)
        return QString();
    return measure->getExampleDisplayValue() + unitSymbolSuffix(measure->getCurUnit());
}

QVariant KUVUnitSMgrModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return index.column() == 0 ? measureName(index.row()) : unitCellText(index.row());
}

// Reports success but stores nothing: the cell text is derived from the settings, which change
// through the configuration dialog.
bool KUVUnitSMgrModel::setData(const QModelIndex &, const QVariant &, int) { return true; }

QVariant KUVUnitSMgrModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return section == 0 ? dlgText("Units") : dlgText("Format");
}

bool KUVUnitSMgrModel::setHeaderData(int, Qt::Orientation, const QVariant &, int) { return true; }

Qt::ItemFlags KUVUnitSMgrModel::flags(const QModelIndex &index) const
{
    // Names in column 0 can be neither selected nor edited. Column 1 has ItemIsEditable among its
    // flags, which the view needs to open the ellipsis editor.
    return index.column() == 0 ? Qt::NoItemFlags : Qt::ItemFlags(0xFF);
}

void KUVUnitSMgrModel::refresh()
{
    // The range spans both columns of all ten rows, so the view fetches every cell again through
    // data().
    Q_EMIT dataChanged(index(0, 0), index(measureRows - 1, 1));
}

// ---- the unit cell's editor ----

KUVUnitSMgrDelegate::KUVUnitSMgrDelegate(QObject *parent) : KorvanDefaultItemDelegate(parent) {}

KUVUnitSMgrDelegate::~KUVUnitSMgrDelegate() = default;

int KUVUnitSMgrDelegate::editStyle(const QModelIndex &index, bool &flag) const
{
    // Column 1 gets the line edit with a button; other columns keep the base delegate's style.
    return index.column() == 1 ? esLineButtonEx : KorvanDefaultItemDelegate::editStyle(index, flag);
}

void KUVUnitSMgrDelegate::initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &) const
{
    connect(edit, &KVNAbstractButtonEdit::ellipsisButtonClicked, this,
            &KUVUnitSMgrDelegate::slotDelegateEllipsisClicked);
}

void KUVUnitSMgrDelegate::slotDelegateEllipsisClicked(const QModelIndex &index)
{
    // The editor sits in the view's viewport; the view maps the cell to its data.
    const KorvanTableView *view = nullptr;
    // Climbs from the editor that sent the click to the first table view above it. sender() is
    // valid only while a signal is being handled, so this slot cannot be called directly. If no
    // view is found, the index is used unmapped.
    for (QObject *o = sender(); o && !view; o = o->parent())
        view = qobject_cast<KorvanTableView *>(o);
    const QModelIndex data = view ? view->dataIndex(index) : index;
    Q_EMIT itemClicked(data.row());
}

// ---- the dialog ----

KUVUnitsMgrDlg::KUVUnitsMgrDlg(QString &configFile, QWidget *parent)
    : KorvanFrame(parent, QString())
    , m_configFile(configFile)
{
    // init creates the widgets that initData fills and the label that sayUnknownParsers uses, so
    // it has to come first.
    init();
    initData();
    sayUnknownParsers();
    // A file that gives no document is named at once; the settings held stay as they were.
    const QString reason = damagedReason();
    if (!reason.isEmpty())
        promptDamaged(reason);
}

// The hash is a plain heap object and needs deleting by hand; the line edits in it are children of
// the dialog and go with it.
KUVUnitsMgrDlg::~KUVUnitsMgrDlg() { delete m_rowEdits; }

void KUVUnitsMgrDlg::init()
{
    setMoveResizeEnabled(false);
    KorvanFrame::setWindowFlags(Qt::WindowFlags(0x08000000));

    auto *layout = new QVBoxLayout(this);

    auto *configRow = new QHBoxLayout;
    m_configLabel = new QLabel(dlgText("Config:"), this);
    m_unitSystemCmb = new KorvanComboBox(this);
    m_unitSystemCmb->setObjectName(QStringLiteral("unitSystemCmb"));
    configRow->addWidget(m_configLabel, 1);
    configRow->addWidget(m_unitSystemCmb, 3);
    layout->addLayout(configRow);
    // Connected before the combo has items, which is why initData blocks its signals while filling
    // it.
    connect(m_unitSystemCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitsMgrDlg::currentUnitSystemConfigChanged);

    m_tableView = new KorvanTableView(this);
    m_model = new KUVUnitSMgrModel(this);
    m_tableView->setModel(m_model);
    // The view keeps the delegate; it goes with the view.
    m_delegate = new KUVUnitSMgrDelegate(m_tableView);
    m_tableView->setItemDelegate(m_delegate);
    connect(m_delegate, &KUVUnitSMgrDelegate::itemClicked, this, &KUVUnitsMgrDlg::configUnit);
    m_tableView->horizontalHeader()->show();
    m_tableView->horizontalHeader()->setDefaultSectionSize(195);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setEditTriggers(QAbstractItemView::EditTriggers(31));
    layout->addWidget(m_tableView);
    m_unknownParsersLabel = new KorvanLocallyPromptLabel(ErrorPromptLabel, this);
    m_unknownParsersLabel->setObjectName(QStringLiteral("unknownParsersLabel"));
    m_unknownParsersLabel->setWordWrap(true);
    // Stays hidden until sayUnknownParsers finds names to report.
    m_unknownParsersLabel->hide();
    layout->addWidget(m_unknownParsersLabel);

    auto *separators = new QGridLayout;
    m_deciSeparatorLabel = new QLabel(dlgText("Decimal Separator:"), this);
    m_thouSeparatorLabel = new QLabel(dlgText("Thousands Separator:"), this);
    m_deciSeparatorCmb = new KorvanComboBox(this);
    m_thouSeparatorCmb = new KorvanComboBox(this);
    separators->addWidget(m_deciSeparatorLabel, 0, 0);
    separators->addWidget(m_thouSeparatorLabel, 0, 1);
    separators->addWidget(m_deciSeparatorCmb, 1, 0);
    separators->addWidget(m_thouSeparatorCmb, 1, 1);
    layout->addLayout(separators);

    m_digitGroupLabel = new QLabel(dlgText("Decimal Symbol/Digit Grouping(&G):"), this);
    m_digitGroupCmb = new KorvanComboBox(this);
    m_digitGroupLabel->setBuddy(m_digitGroupCmb);
    layout->addWidget(m_digitGroupLabel);

    auto *groupRow = new QHBoxLayout;
    auto *defaultBtn = new KorvanPushButton(dlgText("Default"), this);
    groupRow->addWidget(m_digitGroupCmb, 3);
    groupRow->addWidget(defaultBtn, 1);
    layout->addLayout(groupRow);

    auto *buttonRow = new QHBoxLayout;
    auto *okBtn = new KorvanPushButton(dlgText("OK"), this);
    auto *cancelBtn = new KorvanPushButton(dlgText("Cancel"), this);
    auto *helpBtn = new KorvanPushButton(dlgText("Help"), this);
    okBtn->setDefault(true);
    helpBtn->setEnabled(false);
    // An empty label with the same stretch as a button pushes the three buttons to the right.
    buttonRow->addWidget(new QLabel(this), 1);
    buttonRow->addWidget(okBtn, 1);
    buttonRow->addWidget(cancelBtn, 1);
    buttonRow->addWidget(helpBtn, 1);
    layout->addLayout(buttonRow);

    // One hidden line edit per table row, kept outside any layout. Its object name carries the
    // classify code of the row's measure, and configUnit reads the code back from there, so the
    // name's form must not change on one side alone.
    m_rowEdits = new QHash<int, KorvanLineEdit *>;
    const KConfig *config = KUVMgr::curConfig();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        auto *edit = new KorvanLineEdit(this);
        edit->hide();
        const KMeasure *measure = config ? config->getMeasure(r, true) : nullptr;
        edit->setObjectName(QStringLiteral("BtnClassifyCode_")
                            + (measure ? QString::number(measure->getClassifyCode()) : QString()));
        m_rowEdits->insert(r, edit);
    }

    // The four buttons share one slot and are told apart by these fixed English names, so the
    // comparisons in onBtnClicked do not depend on the interface language.
    m_signalMapper = new QSignalMapper(this);
    const QPair<KorvanPushButton *, const char *> buttons[] = {
        {defaultBtn, "Default"}, {okBtn, "OK"}, {cancelBtn, "Cancel"}, {helpBtn, "Help"}};
    for (const auto &b : buttons) {
        b.first->setObjectName(QLatin1String(b.second) + QStringLiteral("Btn"));
        connect(b.first, &QPushButton::clicked, m_signalMapper, QOverload<>::of(&QSignalMapper::map));
        m_signalMapper->setMapping(b.first, QLatin1String(b.second));
    }
    connect(m_signalMapper, &QSignalMapper::mappedString, this, &KUVUnitsMgrDlg::onBtnClicked);

    resize(420, 560);
    setWindowTitle(dlgText("Manage Units"));
    // Refreshes the cells again once the event loop runs. The dialog is the context object, so the
    // call is dropped if the dialog is gone by then.
    QTimer::singleShot(20, this, &KUVUnitsMgrDlg::setBtns);
}

void KUVUnitsMgrDlg::initData()
{
    // Filled before decimalChanged is connected, so the first fill does not change the current
    // digit group.
    initDecialCmb();
    connect(m_digitGroupCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitsMgrDlg::decimalChanged);
    initSeparatorCmb();

    // Adding the first item makes row 0 current; unblocked, that would switch KUVMgr to the first
    // unit system before the remembered one is selected.
    const bool blocked = m_unitSystemCmb->blockSignals(true);
    m_unitSystemCmb->clear();
    if (const QList<KConfig *> *configs = KUVMgr::curUseUnitConfigContainer()) {
        for (KConfig *config : *configs)
            m_unitSystemCmb->addItem(QCoreApplication::translate("KUV", config->getDescription().toUtf8().constData()),
                                     QVariant::fromValue(static_cast<void *>(config)));
    }
    m_unitSystemCmb->blockSignals(blocked);
    // Emits a signal only if the row changes. With a remembered index of 2 the slot runs and sets
    // m_bUnitSystemInited; with 0 the combo already stands there, no slot runs, and the block
    // below does the same work.
    m_unitSystemCmb->setCurrentIndex(KUVMgr::getCurConfigIndex());

    if (!m_bUnitSystemInited) {
        const int i = KUVMgr::getCurConfigIndex();
        if (i >= 0)
            KUVMgr::configUnitSystem(static_cast<KConfigureType>(i));
        KUVMgr::updateDisplayValue();
        refreshBtnsContent(-1);
        m_bUnitSystemInited = true;
        selectGroupingFor(i);
    }
}

void KUVUnitsMgrDlg::initDecialCmb()
{
    // saveSeparatorData calls this again after decimalChanged is connected. The refill then
    // selects row 0 and so stores group 0, which is why the index is remembered here and put back
    // after the loop.
    const int remembered = KUVMgr::getCurDigitGroupIndex();
    m_digitGroupCmb->clear();
    for (int i = 0; i < KUVMgr::digitGroupCount(); ++i) {
        if (const KDigitGroup *group = KUVMgr::digitGroup(i))
            m_digitGroupCmb->addItem(group->description);
    }
    KUVMgr::setCurDigitGroupIndex(remembered);
    // The combo is matched by description, read again after the index is restored.
    if (const KDigitGroup *current = KUVMgr::curDigitGroup())
        m_digitGroupCmb->setCurrentText(current->description);
}

void KUVUnitsMgrDlg::initSeparatorCmb()
{
    // The two lists run in opposite order, so equal rows form a usable pair: row 0 is "." with
    // ",", row 1 is "," with ".". This method must run once, as a second call would add the items
    // and connections again.
    m_deciSeparatorCmb->addItems({QStringLiteral("."), QStringLiteral(",")});
    m_thouSeparatorCmb->addItems({QStringLiteral(","), QStringLiteral(".")});
    if (const KDigitFormat *format = KUVMgr::curUseDigitFormat()) {
        // A separator that is not in the list gives -1 and leaves row 0 selected. The selection is
        // made before the signals are connected, so opening the dialog does not write the format
        // back.
        const int d = m_deciSeparatorCmb->findText(format->decimalFormat, Qt::MatchExactly | Qt::MatchCaseSensitive);
        const int t =
            m_thouSeparatorCmb->findText(format->digitSeparatorFormat, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (d >= 0)
            m_deciSeparatorCmb->setCurrentIndex(d);
        if (t >= 0)
            m_thouSeparatorCmb->setCurrentIndex(t);
    }
    connect(m_deciSeparatorCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitsMgrDlg::deciSeparatorChanged);
    connect(m_thouSeparatorCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitsMgrDlg::thouSeparatorChanged);
}

void KUVUnitsMgrDlg::refreshBtnsContent(int row)
{
    // A negative row updates the text of all row edits, a valid one just its own; a row past the
    // end updates none. The table itself is refreshed as a whole in each case.
    if (row < 0) {
        for (int r = 0; r < m_rowEdits->size(); ++r) {
            if (KorvanLineEdit *edit = m_rowEdits->value(r))
                edit->setText(KUVUnitSMgrModel::unitCellText(r));
        }
    } else if (row < m_rowEdits->size()) {
        if (KorvanLineEdit *edit = m_rowEdits->value(row))
            edit->setText(KUVUnitSMgrModel::unitCellText(row));
    }
    m_model->refresh();
    m_tableView->hide();
    m_tableView->setColumnWidth(0, 240);
    m_tableView->setColumnWidth(1, 150);
    m_tableView->show();
}

void KUVUnitsMgrDlg::saveSeparatorData()
{
    // The format is stored first because the grouping descriptions and the example values are read
    // again after it.
    KUVMgr::setCurDigitFormat(m_deciSeparatorCmb->currentText(), m_thouSeparatorCmb->currentText());
    initDecialCmb();
    KUVMgr::updateDisplayValue();
    refreshBtnsContent(-1);
}

void KUVUnitsMgrDlg::configUnit(int nRowIndex)
{
    m_tableView->clearSelection();
    const KorvanLineEdit *edit = m_rowEdits->value(nRowIndex);
    // The row number is the fallback code. An edit named "BtnClassifyCode_7" gives 7; a row that
    // had no measure has nothing after the underscore, the conversion fails and the row number
    // stays.
    int classifyCode = nRowIndex;
    if (edit) {
        const QString name = edit->objectName();
        const int underscore = name.indexOf(QLatin1Char('_'));
        bool ok = false;
        const int code = underscore >= 0 ? name.mid(underscore + 1).toInt(&ok) : 0;
        if (ok)
            classifyCode = code;
    }
    KUVUnitConfigDlg dlg(m_unitSystemCmb->currentIndex(), classifyCode, KUVUnitSMgrModel::measureName(nRowIndex),
                         nullptr);
    kmodal::runModal(&dlg);
    // Runs whether the dialog was accepted or cancelled, and updates the text of the row that was
    // opened.
    refreshBtnsContent(nRowIndex);
}

void KUVUnitsMgrDlg::sayUnknownParsers()
{
    const QStringList unknown = unknownUnitParserNames();
    // An empty list also hides a message left from an earlier call.
    if (unknown.isEmpty()) {
        m_unknownParsersLabel->hide();
        return;
    }
    const QString text = QCoreApplication::translate("KUV", "The unit settings name parsers that do not exist: %1. "
                                                            "Values in their units are shown as bare numbers.")
                             .arg(unknown.join(QStringLiteral(", ")));
    m_unknownParsersLabel->setText(text);
    m_unknownParsersLabel->show();
    qWarning("%s: %s", qPrintable(QDir::toNativeSeparators(m_configFile)), qPrintable(text));
}

void KUVUnitsMgrDlg::selectGroupingFor(int unitSystemIndex)
{
    // Choosing a unit system also resets the grouping: ctIndiaMetric takes row 2, other systems
    // row 0. If the row changes, decimalChanged stores it in KUVMgr.
    m_digitGroupCmb->setCurrentIndex(unitSystemIndex == ctIndiaMetric ? 2 : 0);
}

void KUVUnitsMgrDlg::setBtns() { refreshBtnsContent(-1); }

void KUVUnitsMgrDlg::currentUnitSystemConfigChanged(int index)
{
    // A negative index means no selection, and the configured system is kept.
    if (index >= 0)
        KUVMgr::configUnitSystem(static_cast<KConfigureType>(index));
    KUVMgr::updateDisplayValue();
    refreshBtnsContent(-1);
    m_bUnitSystemInited = true;
    // Comes last, as a changed row runs decimalChanged, which recomputes and refreshes on top of
    // the new system.
    selectGroupingFor(index);
}

void KUVUnitsMgrDlg::decimalChanged(int index)
{
    // Clearing the combo for a refill reports -1, which must not reach KUVMgr as a group index.
    if (index < 0)
        return;
    KUVMgr::setCurDigitGroupIndex(index);
    KUVMgr::updateDisplayValue();
    refreshBtnsContent(-1);
}

void KUVUnitsMgrDlg::deciSeparatorChanged(int)
{
    // Keeps the two separators different. Choosing "," moves the thousands combo to row 1, ".",
    // which runs thouSeparatorChanged; that finds this combo already on row 1, so no further
    // signal follows and the exchange ends. The format is then saved by both slots, with the same
    // pair.
    m_thouSeparatorCmb->setCurrentIndex(m_deciSeparatorCmb->currentText() == QLatin1String(".") ? 0 : 1);
    saveSeparatorData();
}

void KUVUnitsMgrDlg::thouSeparatorChanged(int)
{
    m_deciSeparatorCmb->setCurrentIndex(m_thouSeparatorCmb->currentText() == QLatin1String(",") ? 0 : 1);
    saveSeparatorData();
}

void KUVUnitsMgrDlg::onBtnClicked(const QString &btnName)
{
    const int index = m_unitSystemCmb->currentIndex();
    if (btnName == QLatin1String("Default")) {
        // Acts on the system selected in the combo; the example values are recomputed before the
        // cells are redrawn.
        KUVMgr::restoreDefaultUnitSystem(index);
        KUVMgr::updateDisplayValue();
        refreshBtnsContent(-1);
    } else if (btnName == QLatin1String("OK")) {
        // Both files or a prompt: the dialog stays open with the changes held when either fails.
        const bool sysSaved = KUVMgr::savetoModel(static_cast<KConfigureType>(index));
        // Both saves are attempted before either result is tested, so a failure of the first does
        // not prevent the second.
        const bool configSaved = KUVMgr::saveConfigFile(m_configFile);
        if (!sysSaved || !configSaved) {
            // The prompt names one file: the configuration file if that save failed, even when
            // both did, otherwise SysUnit.xml.
            const QString failed = !configSaved ? m_configFile : KUVMgr::sysUnitFolder() + QStringLiteral("SysUnit.xml");
            showPrompt(QCoreApplication::translate("KUV", "The unit settings could not be saved to \"%1\".")
                           .arg(QDir::toNativeSeparators(failed)),
                       true, nullptr);
            return;
        }
        accept();
    } else if (btnName == QLatin1String("Cancel")) {
        cancel();
    } else if (btnName == QLatin1String("Help")) {
        showPrompt(dlgText("For help with the unit settings, please contact your system administrator."), true,
                   nullptr);
    }
}

QString KUVUnitsMgrDlg::damagedReason() const
{
    // An empty path or a file that does not exist is not damage, so it yields the empty string
    // that callers take as "nothing to report".
    if (m_configFile.isEmpty() || !QFileInfo::exists(m_configFile))
        return QString();
    QString reason;
    if (!loadXMLDocumentReporting(m_configFile, &reason).isNull())
        return QString();
    // The fallback text keeps the result from being empty for an unreadable document, which would
    // otherwise pass as readable.
    return reason.isEmpty() ? QCoreApplication::translate("KUV", "not well-formed") : reason;
}

void KUVUnitsMgrDlg::promptDamaged(const QString &reason) const
{
    // The reason names the file, with line and column for a document that is not well-formed.
    showPrompt(QCoreApplication::translate("KUV", "The unit settings could not be read. %1").arg(reason), true,
               nullptr);
}

void KUVUnitsMgrDlg::reloadFromFile()
{
    // The check has to precede freeUnitSystemSetting: once the held settings are freed, an
    // unreadable file could not replace them.
    const QString reason = damagedReason();
    if (!reason.isEmpty()) {
        // Reading it would empty the lists; what is held stays.
        promptDamaged(reason);
        return;
    }
    KUVMgr::freeUnitSystemSetting();
    KUVMgr::reloadUnitSystemSetting(m_configFile, static_cast<KConfigureType>(m_unitSystemCmb->currentIndex()), true);
}

void KUVUnitsMgrDlg::cancel()
{
    // Stops a second entry while the reload or reject() is still running, so the settings are not
    // freed and read twice.
    if (m_closing)
        return;
    m_closing = true;
    // Hidden before the reload, because closeEvent calls cancel() only for a visible dialog.
    hide();
    reloadFromFile();
    reject();
    // Cleared again so that the same dialog object can be shown and cancelled another time.
    m_closing = false;
}

void KUVUnitsMgrDlg::closeEvent(QCloseEvent *event)
{
    // Closing the window while it is visible counts as Cancel and drops the changes. A dialog
    // already hidden by accept() does not reload.
    if (isVisible())
        cancel();
    KorvanFrame::closeEvent(event);
}

} // namespace KUV
