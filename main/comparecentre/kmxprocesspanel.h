#pragma once
// The list of the projects of a comparison while they are opened and confirmed: one row each,
// with its number, its name and, in one place, the progress bar, the floor-area entry or the
// error. The panel checks names and floor areas and reports whether the comparison may start.
#include "icompareprocesspaneldatasource.h"

#include <QMap>
#include <QStringList>
#include <QVector>
#include <QWidget>

class KMXInfoEdit;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace kprocess {
// Registers the comparison centre's images; safe to call many times.
void initResources();
// The floor-area entry's rule on focus loss: a plain decimal number with at most 15 decimals.
bool isAreaText(const QString &text);
// The text as a number rounded up to two decimals, on its decimal digits: "12.341" gives 12.35
// and "1.10" stays 1.10. A text that is no finite number gives 0.
double roundedUpArea(const QString &text);
} // namespace kprocess

class KMXProcessItem : public QWidget {
    Q_OBJECT
public:
    KMXProcessItem(const QString &projectId, QWidget *parent);

    QString projectId() const { return m_strProjID; }
    void setItemNumber(int index);
    int index() const { return m_nIndex; }
    void setName(const QString &name);
    void setItemInfo(const QString &name, double area);
    // The controls' signals to the item's slots; run once by the constructor.
    void initConnections();
    void setFloorArea(double area);
    void setEditIcon(const QString &fileName);
    void setDeleteIcon(const QString &fileName);
    void setMeasureCaption(const QString &text);
    void setUnitText(const QString &text);
    void setPercent(int percent);
    int percent() const { return m_nPercent; }
    void showRunning(bool running);
    void showError(const QString &text);
    // Running again after an error: the error is no longer the row's.
    void clearError();
    void setDeleteLocked(int locked);
    void setFloorAreaFrameVisible(bool visible);
    void setErrorFrameVisible(bool visible);
    void setEditButtonVisible(bool visible);
    bool isInfoValid() const { return m_bAreaValid && m_bNameValid; }
    bool isAreaValid() const { return m_bAreaValid; }
    bool hasError() const { return m_bError; }
    bool hasSameName() const { return !m_sameNames.isEmpty(); }
    QString projectName() const;
    double floorArea() const;
    // The row's own name error (a name another row has too); a name too long to show says so
    // in its place.
    void setNameErrorText(const QString &text);
    void addSameName(const QString &id);
    void removeSameName(const QString &id);

    // For the hosts' tests: the row's widgets.
    QLabel *numberLabel() const { return m_pNumberLabel; }
    QLabel *percentLabel() const { return m_pPercentLabel; }
    QLabel *areaErrorLabel() const { return m_pAreaErrorLabel; }
    QLabel *nameErrorLabel() const { return m_pNameErrorLabel; }
    QLabel *errorMessageLabel() const { return m_pErrorMessageLabel; }
    QProgressBar *percentBar() const { return m_pPercentBar; }
    KMXInfoEdit *nameField() const { return m_pNameEdit; }
    KMXInfoEdit *areaField() const { return m_pAreaEdit; }
    QPushButton *deleteButton() const { return m_pDeleteButton; }
    QPushButton *editButton() const { return m_pEditButton; }
    QFrame *floorAreaFrame() const { return m_pFloorAreaFrame; }
    QFrame *processBarFrame() const { return m_pProcessBarFrame; }
    QFrame *errorMessageFrame() const { return m_pErrorMessageFrame; }

Q_SIGNALS:
    void sig_delete(const QString &strProjID);
    void sig_infoIsValid(bool bIsValid);
    void sig_editprojname(const QString &strProjID, const QString &strProjName);

public Q_SLOTS:
    void slot_setProjNameEdit();
    void slot_delete();
    void slot_namefocuskill(const QString &strName);
    void slot_areaChanged(const QString &strArea);
    void slot_projnameChanged(const QString &strName);
    void slot_areaTextChanged(const QString &strArea);
    void slot_areaFocusIn();
    void slot_projnameFocusIn();
    void slot_timerOut();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applySameNameStyle();
    void showNameError();
    // Sets a field's text without its text-changed report.
    void setFieldText(KMXInfoEdit *field, const QString &text, bool name);

    bool m_bAreaValid = false;
    bool m_bNameValid = true;
    int m_nIndex = 0;
    bool m_bError = false;
    int m_nDeleteLocked = 0;
    QString m_strFloorArea;
    QString m_strProjName;
    QString m_strNameError;
    QString m_strProjID;
    QLabel *m_pNumberLabel;
    QLabel *m_pAreaCaptionLabel;
    QLabel *m_pUnitLabel;
    QLabel *m_pPercentLabel;
    QLabel *m_pAreaErrorLabel;
    QLabel *m_pNameErrorLabel;
    QLabel *m_pErrorMessageLabel;
    QPushButton *m_pEditButton;
    QPushButton *m_pDeleteButton;
    KMXInfoEdit *m_pNameEdit;
    KMXInfoEdit *m_pAreaEdit;
    QProgressBar *m_pPercentBar;
    QFrame *m_pFloorAreaFrame;
    QFrame *m_pProcessBarFrame;
    QFrame *m_pErrorMessageFrame;
    QFrame *m_pEditFrame;
    QStringList m_sameNames;
    int m_nPercent = 0;
    QTimer *m_pTimer;
};

class KMXProcessPanel : public QWidget {
    Q_OBJECT
public:
    explicit KMXProcessPanel(QWidget *parent = nullptr);
    ~KMXProcessPanel() override;

    virtual void setPanelWidth(int width);
    void setPanelSize(int width, int height);
    void setEditIcon(const QString &fileName);
    void setDeleteIcon(const QString &fileName);
    void setMeasureCaption(const QString &text);
    void setUnitText(const QString &text);
    void removeItem(const QString &id);
    void setItemResult(const QString &id, const QString &name, double area);
    // The keyboard focus to the panel: a row editor that had it reports its value.
    void setPanelFocus();
    void showItemError(const QString &id, const QString &text);
    void showItemRunning(const QString &id);
    void showItemLocked(const QString &id);
    void itemInfo(const QString &id, QString &name, double &area);

    KMXProcessItem *item(const QString &id) const { return m_items.value(id, nullptr); }
    int itemCount() const { return m_items.size(); }
    QFrame *mainFrame() const { return m_pMainFrame; }
    QScrollArea *scrollArea() const { return m_pScrollArea; }

Q_SIGNALS:
    void sig_delete(const QString &strProjID);
    void sig_isValid(bool bIsValid);

public Q_SLOTS:
    void sot_AddTaskItem(const QString &strProjID, const QString &strFileName);
    void sot_complutepercent(const QString &strProjID, int nPercent);
    void sot_delete(const QString &strProjID);
    void sot_ValidCheck(bool bIsValid);
    void sot_projnameCheck(const QString &strProjID, const QString &strProjName);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QMap<QString, KMXProcessItem *> m_items;
    QVBoxLayout *m_pLayout;
    QFrame *m_pMainFrame;
    int m_nIndex = 1;
    QString m_strEditIcon;
    QString m_strDeleteIcon;
    QString m_strAreaCaption;
    QString m_strUnit;
    QScrollArea *m_pScrollArea;
};

// Fills a process panel from a data source.
class KCompareProcessPanel : public QWidget {
    Q_OBJECT
public:
    explicit KCompareProcessPanel(QWidget *parent = nullptr);
    ~KCompareProcessPanel() override;

    void setDataSource(ICompareProcessPanelDataSource *source) { m_source = source; }
    void refresh();
    void updateItem(const QString &id);
    KMXProcessPanel *panel() const { return m_pPanel; }

public Q_SLOTS:
    void slot_onDelete(const QString &strProjID);

private:
    void apply(const QString &id);

    KMXProcessPanel *m_pPanel;
    ICompareProcessPanelDataSource *m_source = nullptr;
    QVector<QString> m_ids;
};
