#pragma once
// The tree page of the pricing flow: one check-box tree per pricing file of the job in a scroll
// area, and the next button that starts the extraction of the ticked nodes.
#include <QFrame>
#include <QPointer>
#include <QString>

class KMXValuaTree;
class QScrollArea;

class KMXValuaTreeFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXValuaTreeFrame(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaTreeFrame() override;

    // Builds the page for this job (again, replacing an earlier build) and reports the analysing
    // step complete; true in every case.
    bool loadTree(const QString &uuid);

    KMXValuaTree *tree() const;
    QScrollArea *scrollArea() const;
    QFrame *leftFrame() const;
    QWidget *nextButton() const;

Q_SIGNALS:
    void sig_clickNextBtn(const QString &uuid, int step);
    void sig_nextGetQueryData(const QString &uuid);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

public Q_SLOTS:
    void slot_checkInfo();
    void slot_treeItemClick();

private:
    void buildUi();

    QString m_strUuid;
    QPointer<KMXValuaTree> m_tree;
    QPointer<QScrollArea> m_scrollArea;
    QPointer<QFrame> m_leftFrame;
    QPointer<QWidget> m_nextBtn;
};

namespace kflows {
// The vertical scroll bar of the flows' pages: 18 px wide, arrow buttons at both ends.
QString flowScrollBarStyle();
}
