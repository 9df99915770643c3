#pragma once
// The Beijing page: place, one category row per trade group, and eaves height and span rows
// shown while a chosen category needs them; the trades' overhead and safety rates go to
// "TempRate", and every shown row becomes a "BaseInfo" fact.
#include "confirm/confirmframe.h"
#include "confirm/ygzbeijingrates.h"
#include "core/ygzproject.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

class ViewYGZConfirm : public QWidget, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit ViewYGZConfirm(QWidget *parent = nullptr);
    ~ViewYGZConfirm() override;

    void setProject(YGZProject *project) override;
    bool checkInput();
    // The first input the start needs and does not have, with the user's lines for it.
    QWidget *missingInput(QStringList *lines) const;
    // The first typed figure shown (floor area, eaves height, span) of more significant digits than
    // a double keeps, with the user's lines for it.
    QWidget *figureWithUnkeptDigits(QStringList *lines) const;
    // The first typed figure (span, eaves height, floor area) that no band of the rate tables
    // covers for a trade that needs it, with the user's lines naming the range.
    QWidget *figureOutOfRange(QStringList *lines);
    // A category list the page puts into an in-list: integers, commas and blanks only.
    static bool isCategoryList(const QString &text);

Q_SIGNALS:
    void sig_finished();

public Q_SLOTS:
    void onStart();

protected Q_SLOTS:
    void onProjectChanged();
    void onTextChanged();

private:
    struct InputRow {
        QLabel *title = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *unit = nullptr;
        QLabel *caption = nullptr;
    };
    void refreshForm();
    void loadPlaces();
    void loadTradeGroups();
    void buildTradeRows();
    void fillCategories(QComboBox *combo, const QString &key);
    InputRow buildInputRow(const char *title, const char *text, const char *edit, const char *placeholder,
                           const char *caption, const QString &keep);
    void removeInputRow(InputRow &row);
    void showInputRow(const InputRow &row, bool visible);
    void saveInputs();
    void fillCaptions();
    void writeBaseInfo();

    KTBModel m_model;
    // Keyed by the group's category list; a map, so every walk pairs the same rows.
    QMap<QString, QList<int>> tradeGroups;
    QMap<QString, QString> groupTitles;
    QMap<QString, QComboBox *> groupCombos;
    QList<QLabel *> rowLabels;
    QList<QLabel *> rowCaptions;
    bool eavesNeeded = false;
    bool spanNeeded = false;
    InputRow m_span;
    InputRow m_eaves;
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
    // The rate tables read for the last start; a later start reuses them while they are unchanged.
    std::unique_ptr<ygzbeijing::RateIndex> m_rateIndex;
    QList<QLabel *> m_fixedCaptions;
};
