#pragma once
// What every confirmation page shares: the form with its three rows and the start button, the
// check, the looks of the button and the write-back, driven by one table per page. The pages are
// thin Qt classes over this frame.
#include "ktb/ktb.h"
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class YGZProject;

namespace ygzconfirm {

extern const char *const kEnabledSheet;
extern const char *const kDisabledSheet;

// An option row below the three edits: a label and a combo box.
struct RowSpec {
    QString labelObject;
    QString labelText;
    QString comboObject;
    QStringList items;       // fixed items, added by the constructor
    bool wideLabel = false;  // at least 228 wide, as the frame's labels
    bool editSheet = false;  // the line-edit sheet on the combo box itself
    // A ratio-catalogue list: filled from this query on the regional special model, one item per
    // record ("Description" shown, "RatioCatalogID" under Qt::UserRole).
    QString catalogueQuery;
};

// The fact captions and where their values come from.
enum class Source { Name, Region, Area, Combo };
struct FactSpec {
    QString caption;
    Source source;
    QString comboObject; // for Source::Combo
    bool onlyWhenCategoryShown = false;
};

// One rate file of the province folder, its query and the combo box whose text fills its "%1".
struct RateFileSpec {
    QString file;
    QString query;
    QString markerCombo;
};

enum class Step {
    RateFiles,       // every RateFileSpec in order
    Facts,           // the facts into "BaseInfo" of the conversion model
    RegionalFacts,   // the same facts into "BaseInfo" of the regional special model
    ProjectInfo,     // name and floor area back to record 0 of "ProjectInfo"
    Custom,          // the page's own step
    Ratios,          // the page's ratio getter
};

struct PageSpec {
    QString className;
    QString region;
    QSize size;
    bool fixedBands = false; // bands at fixed places instead of a layout
    int outerTopMargin = 0;
    QString labelObjects[3] = {QStringLiteral("label_2"), QStringLiteral("label_4"), QStringLiteral("label_3")};
    QVector<RowSpec> rows;
    bool combosRecheck = false; // the combo boxes' text changes re-run the check
    QStringList recheckCombos;  // only these combo boxes re-run the check (when not empty)
    bool onlyAreaEdit = false;  // of the edits, only the floor area re-runs the check
    QStringList checkedCombos;  // combo boxes that must have a current item
    // Fills the first option row from the conversion model when the project is set; an empty
    // list hides the row when hideEmptyCategory is set.
    std::function<QStringList(const KTBModel &)> categories;
    bool hideEmptyCategory = false;
    bool noCurrentItems = false;    // the combo boxes start without a current item
    bool areaValidator = false;     // a plain double validator on the floor-area edit
    QString scrollBarSheet;         // a sheet of its own for the vertical scroll bar
    QVector<FactSpec> facts;
    QVector<RateFileSpec> rateFiles;
    QVector<Step> steps;
};

// The frame's cases as functions, so they can be tested without a page.
// A floor-area text the check accepts: a finite number above 0, read as the double the page
// computes with.
bool areaAccepted(const QString &text);
// The user's lines for an input left empty ("工程名称", "檐高") or a list without a choice.
QStringList fillInLines(const QString &field);
QStringList chooseLines(const QString &field);
// A name longer than the pages' rows show: its length, and what to do.
QStringList nameTooLongLines(const QString &name);
QStringList areaLines();
// Says which input the start needs, where the page shows it: the message goes to the main view
// (the host's message box), then the field takes the focus, scrolled into sight.
void tellMissingInput(QWidget *field, const QStringList &lines);
// The stored floor area as the page and the result page show it, one figure from the file to the
// label: a double in the shortest digits that read back to it (1234567.125 whole), and a
// single-precision value widened to a double (one that needs more than 15 digits as a double and
// reads back from its float) in the float's own digits, so an untouched start writes the figure
// shown.
QString areaText(double stored);

// Appends one "TradeRate" row per result record: "TradeID" from "ZYDM", "RateCode" from "FYDM",
// "RateZZS" from "Value" (any letter case). The count appended.
int appendTradeRates(const KTBTable &result, const KTBTable &tradeRate);
// Loads the rate file (its name found ignoring case in the folder), runs the query on it and
// appends the rows; 0 when the file, its table or the target is missing.
int appendRateFileRows(const QString &folder, const QString &file, const QString &query,
                       const KTBTable &tradeRate);
// Fills a ratio-catalogue list; it stays empty without a model or a regional special model.
void loadRatioCatalog(QComboBox *box, const KTBModel &pageModel, YGZProject *project, const QString &query);
// The catalogue number of the list's current item; 0 without one.
int catalogueNumber(const QComboBox *box);
// The list takes the mouse wheel only once it has focus (a click or the tab key); until then the
// wheel scrolls the page, so scrolling past a list never changes its choice unnoticed.
void takeWheelOnlyWithFocus(QComboBox *box);

// A query's result, or null when the engine refuses it.
KTBTable runQuery(const KTBModel &model, const QString &statement);
// "TradeSummaryID" of every trade node, in node order.
QList<int> tradeSummaryIds(const KTBModel &ygzModel);

class ConfirmFrame {
public:
    ConfirmFrame(QWidget *page, PageSpec spec);
    ConfirmFrame(const ConfirmFrame &) = delete;
    ConfirmFrame &operator=(const ConfirmFrame &) = delete;

    const PageSpec &spec() const { return m_spec; }
    // Connects the edits (and, when asked, the combo boxes) to the page's text slot and the
    // start button to its start slot.
    void connectTo(QWidget *page, const char *textSlot, const char *startSlot);
    // For the page's own step.
    void setCustomStep(std::function<void()> step) { m_custom = std::move(step); }
    void setRatioStep(std::function<void()> step) { m_ratios = std::move(step); }
    // Fills every ratio-catalogue list of the rows anew.
    void loadCatalogues();

    void setProject(YGZProject *project);
    YGZProject *project() const { return m_project; }
    KTBModel model() const { return m_model; }
    KTBModel regionalModel() const;

    void loadProjectInfo();
    bool checkInput() const;
    // The first input the check refuses, with the user's lines for it; null when there is none.
    QWidget *missingInput(QStringList *lines) const;
    void updateLook();
    // The start button's look for the input as it is: enabled without missing lines, else greyed
    // with the first line beside it on the page, so a greyed button says what it waits for.
    void showLook(const QStringList &missingLines);
    QLabel *missingLabel() const { return m_missing; }
    // Lays `rows` rows of 32 px into the body as the scroll area's height allows: the frame's
    // margin and spacing where they fit, closer up to a least spacing where not, so that every
    // row of a page at its window's size is in sight. Fitted again as the body is resized.
    void fitRows(int rows);
    // False when the check refused: nothing was written, the user was told which input to fill
    // (its field has the focus) and the page must not signal.
    bool start();

    bool categoryShown() const { return m_categoryShown; }
    QString factValue(const FactSpec &fact) const;
    void writeFacts(const KTBTable &baseInfo) const;
    void writeProjectInfo() const;
    void writeRateFiles() const;

    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *regionEdit() const { return m_region; }
    QLineEdit *areaEdit() const { return m_area; }
    QPushButton *startButton() const { return m_start; }
    QComboBox *combo(const QString &object) const;
    QGridLayout *rowGrid() const { return m_rows; }
    QWidget *rowParent() const { return m_contents; }

private:
    void build(QWidget *page);
    QWidget *buildBody(QWidget *parent);
    void refit();

    PageSpec m_spec;
    YGZProject *m_project = nullptr;
    KTBModel m_model;
    bool m_categoryShown = true;
    std::function<void()> m_custom;
    std::function<void()> m_ratios;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_region = nullptr;
    QLineEdit *m_area = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_missing = nullptr;
    QWidget *m_scroll = nullptr;
    int m_fitRows = 0;
    QGridLayout *m_rows = nullptr;
    QWidget *m_contents = nullptr;
    QVector<QLabel *> m_rowLabels;
    QVector<QComboBox *> m_combos;
};

} // namespace ygzconfirm
