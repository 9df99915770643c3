#pragma once
// The confirmation page of the pricing flow: the user confirms the project name, its category and
// its building area; next writes them into the job's match result and starts the calculation.
#include <QFrame>
#include <QPointer>
#include <QString>

class KMXProtypeLabelFrame;
class QLabel;
class QPushButton;
class lineEditFrame;

class KMXValuaConfirmFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXValuaConfirmFrame(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaConfirmFrame() override;

    // Builds the page from the job's data (again, replacing an earlier build); only for this job.
    void initConfirmInfo(const QString &uuid);

    lineEditFrame *nameField() const;
    lineEditFrame *areaField() const;
    KMXProtypeLabelFrame *categoryField() const;
    QLabel *areaLabel() const;
    QLabel *promptLabel() const;
    QPushButton *nextButton() const;
    bool isCategoryListOpened() const { return m_bClassificationShown; }

    // The building area of the ticked units, each distinct floor area once, with two decimals and the unit.
    QString computedAreaText() const;
    QString fileProjectName() const;

Q_SIGNALS:
    void sig_clickNextBtn(const QString &uuid, int step);
    void sig_startGetTemplate(const QString &uuid);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

public Q_SLOTS:
    void slot_checkInfo();
    void slot_HidepromptLabel(bool show);
    void slot_ClassificationShow();
    void slot_selectProName(const QString &uuid, const QString &name, const QString &parentName);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPage();
    QString userCategoryName() const;

    QString m_strUuid;
    QPointer<lineEditFrame> m_nameField;
    QPointer<lineEditFrame> m_areaField;
    QPointer<KMXProtypeLabelFrame> m_categoryField;
    QPointer<QLabel> m_areaLabel;
    QPointer<QLabel> m_promptLabel;
    QPointer<QPushButton> m_nextBtn;
    QPointer<QLabel> m_categoryCaption;
    QPointer<QFrame> m_content;
    bool m_bClassificationShown = false;
};

namespace kflows {
// The confirmation pages' shared mouse release: the page takes the focus, so an edited field
// loses it and formats its value.
void confirmPageMouseRelease(QWidget *page);
// The level-1 code of a level-2 category code: its first three characters.
QString level1CodeOf(const QString &code);
// The level-1 name whose list in g_mapProjCategory holds the level-2 name (key order); null when none.
QString level1NameOf(const QString &level2Name);
} // namespace kflows
