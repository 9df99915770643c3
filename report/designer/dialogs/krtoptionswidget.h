#pragma once
// The designer's report option window: shows the template's option list and writes it back on
// "ok". The list is the template's own, so "ok" changes the template at once.
#include "krtcommonexport.h"
#include "krtwrappers.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class KColorList;
class KVNLineWidthComboBox;

class KRTCOMMON_EXPORT KRTOptionsWidget : public QWidget {
    Q_OBJECT
public:
    explicit KRTOptionsWidget(QWidget *parent = nullptr);
    ~KRTOptionsWidget() override;

    void loadOptions(KRTOptions options);
    bool doSubmitted() const { return m_submitted; }

public Q_SLOTS:
    void submit();
    void doDefault();
    void useMultiColumnPrint();
    void adjustToPageWidth();
    void doSameBorderLineWidth();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Switch {
        QCheckBox *box;
        KRTOptionType item;
        bool byDefault;
    };
    void build();
    // Values outside a control's range show its first entry; only what the user changed
    // goes back, so an unknown stored value survives an "ok".
    void setComboFromItem(QComboBox *box, KRTOptionType item);
    void setSpinFromItem(QSpinBox *box, KRTOptionType item);
    void writeCombo(QComboBox *box, KRTOptionType item);
    void writeSpin(QSpinBox *box, KRTOptionType item);

    KRTOptions m_options;
    QList<Switch> m_switches;
    KColorList *m_colour = nullptr;
    QCheckBox *m_sameWidth = nullptr;
    KVNLineWidthComboBox *m_left = nullptr, *m_right = nullptr, *m_top = nullptr, *m_bottom = nullptr;
    QLabel *m_rightLabel = nullptr, *m_topLabel = nullptr, *m_bottomLabel = nullptr;
    QComboBox *m_pageEnd = nullptr;
    QCheckBox *m_multiColumns = nullptr;
    QSpinBox *m_columnSpace = nullptr;
    QSpinBox *m_pageCount = nullptr;
    QCheckBox *m_lastPageOnly = nullptr;
    // What each loaded control showed, and the stored value behind it (-1 when not loaded).
    QHash<QWidget *, QPair<int, int>> m_loaded;
    bool m_submitted = false;
};
