#pragma once
// The result page of the pricing flow: three cards (problem indicators, examination of the unit
// prices, index results) with their counts; a click on a card asks for its web result page.
#include <QString>
#include <QWidget>

class KMXClickLabel;
class KThreadData;
class QFrame;
class QLabel;
class QPushButton;

class KMXValuaResultwidget : public QWidget {
    Q_OBJECT
public:
    explicit KMXValuaResultwidget(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaResultwidget() override;

    // Reads the counts of the job and places their labels; "0" without job data.
    void loadCounts();

    QFrame *m_cardFrame = nullptr;
    KMXClickLabel *m_ProblemCLabel = nullptr;
    KMXClickLabel *m_CheckCLabel = nullptr;
    KMXClickLabel *m_ResultCLabel = nullptr;
    KMXClickLabel *m_problemNumLabel = nullptr;
    KMXClickLabel *m_problemSLabel = nullptr;
    QPushButton *m_problemPromptLabel = nullptr;
    KMXClickLabel *m_problemIconCLabel = nullptr;
    QLabel *m_problemLabel = nullptr;
    KMXClickLabel *m_checkNumLabel = nullptr;
    KMXClickLabel *m_checkSLabel = nullptr;
    QPushButton *m_checkPromptLabel = nullptr;
    QLabel *m_checkLabel = nullptr;
    KMXClickLabel *m_checkIconCLabel = nullptr;
    KMXClickLabel *m_resultNumLabel = nullptr;
    KMXClickLabel *m_resultSLabel = nullptr;
    QPushButton *m_resultPromptLabel = nullptr;
    KMXClickLabel *m_resultIconCLabel = nullptr;
    QLabel *m_resultLabel = nullptr;
    // Shown when some units got no indices: the counts and pages are those of the others.
    QLabel *m_partialLabel = nullptr;

Q_SIGNALS:
    // 0 problem indicators, 1 examination, 2 index results.
    void sig_setResultType(const QString &uuid, int type);

public Q_SLOTS:
    void initUI();
    void setStyleSheets();
    void slot_openProblem();
    void slot_openResult();
    void slot_openCheck();
    void slot_changeResultTitleNum(const QString &uuid, const QString &strNum);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_strUuid;
    KThreadData *m_pThreadData = nullptr;
};
