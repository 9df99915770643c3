#pragma once
// The index item selector: a blue line between a left and a right arrow with one node button per
// quantity index of a trade; one node is selected at a time and its name is reported.
#include "kmxindexitemdatasource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

// One node of the selector: a small button on the line and the index name under it.
class KMXCompareHxBtn : public QObject {
    Q_OBJECT
public:
    KMXCompareHxBtn(QWidget *parent, const QString &code);
    ~KMXCompareHxBtn() override;

    QString code() const { return m_strCode; }
    bool isSelected() const { return m_bSelected; }
    void setUnselected();
    QPushButton *button() const;
    QLabel *label() const;

Q_SIGNALS:
    void selectSelf(QString &code);

public Q_SLOTS:
    void statusSelected();

private:
    QString m_strCode;
    bool m_bSelected = false;
    QPointer<QPushButton> m_pButton;
    QPointer<QLabel> m_pLabel;
};

class KMXIndexItem : public QObject {
    Q_OBJECT
public:
    // Arrows, line and nodes are made on parent; the selector itself has no Qt parent.
    explicit KMXIndexItem(QWidget *parent);
    ~KMXIndexItem() override;

    // Not owned.
    void setIndexDataSource(KMXIndexItemDataSource *source) { m_pDataSource = source; }
    void reloadData();
    void layout(int y, int width);

    QPushButton *leftArrow() const;
    QPushButton *rightArrow() const;
    QLabel *line() const;
    const QList<KMXCompareHxBtn *> &nodes() const { return m_lstNodes; }
    int selectedIndex() const { return m_nSelected; }

Q_SIGNALS:
    void selectIndex(QString &strElementCode);

public Q_SLOTS:
    void selectNode(QString &strElementCode);
    void selectPre();
    void selectNext();

private:
    // The arrows' enabled look and links and the marker's colour; the constructor's last step.
    void initArrowButtons();
    void setLeftEnabled(bool on);
    void setRightEnabled(bool on);
    void clearNodes();

    QPointer<QPushButton> m_pLeft;
    QPointer<QPushButton> m_pRight;
    QPointer<QLabel> m_pLine;
    QPointer<QWidget> m_pParent;
    int m_nSelected = -1;
    KMXIndexItemDataSource *m_pDataSource = nullptr;
    QList<KMXCompareHxBtn *> m_lstNodes;
    bool m_bLeftOn = false;
    bool m_bRightOn = false;
};
