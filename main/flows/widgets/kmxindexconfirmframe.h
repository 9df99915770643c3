#pragma once
// Page 1 of an index flow window (civil works, rebar): the project facts of the check (name,
// category, total and underground area, the floors with their areas) for the user to complete;
// its next step starts the extraction with them. Each flow's page gives what differs: its
// images, its remembered category, its usage events and how the start request is recorded.
#include "flows/widgets/kmxbuildingwidget.h"

#include <QFrame>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class KMXProtypeLabelFrame;
class lineEditFrame;

class KMXIndexConfirmFrame : public QFrame {
    Q_OBJECT
public:
    // What one flow's page does its own way.
    struct Flavour {
        // The text of a floor area below 1 in the floor table.
        QString smallFloorArea;
        QString nextImage;
        QString nextHoverImage;
        QString categoryClickEvent;
        // A click elsewhere on the page, or on the category, makes a shown floor table take
        // its edited areas.
        bool tableTakesAreasOnClick = false;
    };
    // Fills and builds the page from g_mapFloorFromExtractor; nothing for another uuid or a
    // project without check data.
    void showCheck(const QString &uuid);

    // The page's parts, for the window and the tests (null before the first check is shown).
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
    KMXIndexConfirmFrame(const QString &uuid, const Flavour &flavour, QWidget *parent);

    virtual QString rememberedCategory() const = 0;
    // After the page is built: the parts whose clicks this page watches besides its own.
    virtual void watchParts() = 0;
    // A confirmed start: usage events of what the user changed.
    virtual void recordChanges(const QString &name, const QString &floorText, const QString &underText) = 0;
    // The chosen category is kept for the next project.
    virtual void keepCategory(const QString &code) = 0;
    // The auto-save choice that goes with the start request.
    virtual void addAutoSave(QJsonObject &task) = 0;
    virtual void recordStart(const QString &name, const QString &json) = 0;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // A click on the page takes the focus, so an edited field loses it and formats its value.
    void mouseReleaseEvent(QMouseEvent *event) override;

    QString m_strUUID;
    QString m_strProjName;
    QString m_strFloorArea = QStringLiteral("0.00");
    QString m_strUnderArea = QStringLiteral("0.00");
    lineEditFrame *m_nameFrame = nullptr;
    lineEditFrame *m_floorAreaFrame = nullptr;
    lineEditFrame *m_underAreaFrame = nullptr;
    KMXBuildingWidget *m_buildingWidget = nullptr;
    double m_dFloorTotal = 0;
    bool m_bFloorAreaMissing = false;

private:
    void fill();
    void buildPage();
    QLabel *addLabel(const QString &text, int x, int y, const QString &style = QString());

    const Flavour m_flavour;
    QLabel *m_promptLabel = nullptr;
    KMXProtypeLabelFrame *m_categoryFrame = nullptr;
    bool m_bCategoryOpened = false;
    // Key: the floor's position in the check; texts: name, area, kind, floor ID.
    KMXBuildingWidget::FloorMap m_hashFloors;
    double m_dUnderTotal = 0;
    bool m_bHasUnder = false;
    bool m_bUnderAreaMissing = false;

    QPushButton *m_nextButton = nullptr;
    QLabel *m_floorCaption = nullptr;
    // Everything the builder made, replaced by the next build.
    QList<QPointer<QWidget>> m_built;
};
