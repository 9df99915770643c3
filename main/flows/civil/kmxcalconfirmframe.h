#pragma once
// Page 1 of the civil-works flow window: the project facts of the check (name, category, total
// and underground area, the floors with their areas) for the user to complete; its next step
// starts the extraction task with them.
#include "flows/widgets/kmxbuildingwidget.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class KMXProtypeLabelFrame;
class lineEditFrame;

class KMXCalConfirmFrame : public QFrame {
    Q_OBJECT
public:
    KMXCalConfirmFrame(const QString &uuid, QWidget *parent = nullptr);

    // Fills and builds the page from g_mapFloorFromExtractor; nothing for another uuid or a
    // project without check data.
    void setData(const QString &uuid);
    QString categoryCode() const { return m_strCategoryCode; }

    // The page's parts, for the window and the tests (null before the first setData).
    lineEditFrame *nameFrame() const { return m_nameFrame; }
    lineEditFrame *floorAreaFrame() const { return m_floorAreaFrame; }
    lineEditFrame *underAreaFrame() const { return m_underAreaFrame; }
    KMXProtypeLabelFrame *categoryFrame() const { return m_categoryFrame; }
    KMXBuildingWidget *buildingWidget() const { return m_buildingWidget; }
    QLabel *promptLabel() const { return m_promptLabel; }
    QPushButton *nextButton() const { return m_nextButton; }
    QLabel *floorCaption() const { return m_floorCaption; }
    KMXBuildingWidget::FloorMap floors() const { return m_hashFloors; }
    double floorTotal() const { return m_dFloorTotal; }
    double underTotal() const { return m_dUnderTotal; }
    bool isFloorAreaMissing() const { return m_bFloorAreaMissing; }
    bool isUnderAreaMissing() const { return m_bUnderAreaMissing; }

Q_SIGNALS:
    void sig_clickNextBtn(const QString &uuid, int step);
    void sig_startExtractorKRBCalculate(const QString &uuid, const QString &strNextJsonData);
    void sig_startGetTemplate(const QString &uuid);

public Q_SLOTS:
    void slot_checkInfo();
    void slot_HidepromptLabel(bool show);
    void slot_changedFloorItemArea(int order, double dArea, double dUnderArea);
    void slot_changedBaseFloorItemArea(int order, double dArea, double dUnderArea);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A click on the page takes the focus, so an edited field loses it and formats its value.
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void fill();
    void buildPage();
    QLabel *addLabel(const QString &text, int x, int y, const QString &style = QString());

    QLabel *m_promptLabel = nullptr;
    lineEditFrame *m_floorAreaFrame = nullptr;
    QString m_strUUID;
    lineEditFrame *m_nameFrame = nullptr;
    lineEditFrame *m_underAreaFrame = nullptr;
    KMXProtypeLabelFrame *m_categoryFrame = nullptr;
    bool m_bCategoryOpened = false;
    QString m_strFloorArea = QStringLiteral("0.00");
    QString m_strUnderArea = QStringLiteral("0.00");
    QString m_strProjName;
    KMXBuildingWidget *m_buildingWidget = nullptr;
    // Key: the floor's position in the check; texts: name, area, kind, floor ID.
    KMXBuildingWidget::FloorMap m_hashFloors;
    double m_dFloorTotal = 0;
    double m_dUnderTotal = 0;
    bool m_bHasUnder = false;
    bool m_bFloorAreaMissing = false;
    bool m_bUnderAreaMissing = false;
    QString m_strCategoryCode;

    QPushButton *m_nextButton = nullptr;
    QLabel *m_floorCaption = nullptr;
    // Everything the builder made, replaced by the next build.
    QList<QPointer<QWidget>> m_built;
};
