#pragma once
// The two category fields of the project-information pages. Each owns a hidden drop-down picker
// built for its id; a click opens it, and the message centre's sig_selectProName for the same id
// takes the choice. Choices made for other ids are ignored.
#include <QFrame>
#include <QString>

class KMXBuildClaWidget;
class QLabel;
class tablewidget;

// A one-line box with an arrow (240 x 32) over the classification tree.
class KMXProtyLineFrame : public QFrame {
    Q_OBJECT
public:
    KMXProtyLineFrame(const QString &id, const QString &text, const QString &secondText, bool greyed,
                      QWidget *parent = nullptr);

    // "" while the placeholder shows, else "<parent>-<name>".
    QString selectedText() const;
    void hideDropDown();
    void setNoEditStyle();
    QString id() const { return m_strId; }

    // The parent text of the last choice; pages that preselect a category set it directly.
    QString m_strParentName;

    QFrame *m_textFrame = nullptr;
    QLabel *m_emptyLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    KMXBuildClaWidget *m_dropDown = nullptr;

Q_SIGNALS:
    void sig_frameShow();
    void sig_ProIsSelect(const QString &id, bool selected);

public Q_SLOTS:
    void slot_selectProName(const QString &uuid, const QString &name, const QString &parentName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void open();
    void setTextStyle(bool greyed);

    QString m_strId;
    QString m_strText;
    QString m_strSecondText;
    bool m_bGreyed = false;
};

// A 560-wide header line (title, arrow, value text, status icon) over the classification table.
class KMXProtypeLabelFrame : public QFrame {
    Q_OBJECT
public:
    KMXProtypeLabelFrame(const QString &id, const QString &text, const QString &secondText, bool greyed,
                         QWidget *parent = nullptr);

    QString selectedText() const;
    void setDropDownHeight(int height);
    // Drop-down hidden, 30 high, the normal border.
    void collapse();
    QString id() const { return m_strId; }
    bool isOpen() const;

    QString m_strParentName;

    QFrame *m_headerFrame = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_arrowLabel = nullptr;
    QLabel *m_valueLabel = nullptr;
    QLabel *m_statusIcon = nullptr;
    tablewidget *m_dropDown = nullptr;

Q_SIGNALS:
    void sig_frameShow();

public Q_SLOTS:
    void slot_hide();
    void slot_show();
    void slot_selectProName(const QString &uuid, const QString &name, const QString &parentName);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setTitleStyle(bool greyed);

    QString m_strId;
    QString m_strText;
    QString m_strSecondText;
    bool m_bGreyed = false;
};

namespace kflows {
// The placeholder of a category field that has no choice yet.
QString categoryPlaceholder();
}
