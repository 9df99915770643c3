#pragma once
// The pop-up flow's confirmation page: the project name, category and building area proposed
// from the job and from the facts the pricing program handed over; its next button goes on only
// when all three are there, writes them into the job and starts the calculation.
#include "flows/valuation/kmxprotyframes.h"
#include "flows/widgets/kmxfacteditors.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>

namespace kpopup {
// The level-2 category name found from keywords in the project name (null when none): the
// keyword whose last occurrence starts latest wins, the later key on a tie.
QString categoryFromName(const QString &projectName);
// The level-1 name of the level-2 name (null when no list of g_mapProjCategory holds it).
QString parentCategory(const QString &level2Name);
// The first bid node's floor area as the page shows it, "0.00m2" while unknown.
QString areaTextOf(const QString &uuid);
} // namespace kpopup

class KMXKCE5ValuaConfirmFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXKCE5ValuaConfirmFrame(const QString &uuid, QWidget *parent = nullptr);
    ~KMXKCE5ValuaConfirmFrame() override;

    // Builds the page for the job; a second build replaces the first set of fields.
    void buildPage(const QString &uuid);

    QPushButton *nextButton() const { return m_pNextBtn; }
    QString level1Name() const { return m_strLevel1Name; }
    QString level2Name() const { return m_strLevel2Name; }

Q_SIGNALS:
    void sig_clickNextBtn(QString uuid, int step);
    void sig_startGetTemplate(QString uuid);
    void sig_sendCalStepNum(QString uuid, int step, int percent);

public Q_SLOTS:
    void slot_checkInfo();
    void slot_HidepromptLabel(bool show);
    void slot_ClassificationShow();
    void slot_selectProName(QString uuid, QString level2Name, QString level1Name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

public:
    QPointer<QLabel> m_pPromptLabel;
    QString m_strUuid;
    QPointer<lineEditFrame> m_pNameEdit;
    QPointer<lineEditFrame> m_pAreaEdit;
    QPointer<KMXProtypeLabelFrame> m_pCategoryFrame;
    bool m_bListShown = false;
    QPointer<QLabel> m_pMeasureLabel;

private:
    QPointer<QFrame> m_pContent;
    QPointer<QPushButton> m_pNextBtn;
    QString m_strUnit;
    QString m_strLevel1Name;
    QString m_strLevel2Name;
};
