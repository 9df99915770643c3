#pragma once
// The design surface's modeless find-and-replace window, which also keeps the surface's search
// state between two searches, and the small dialog that asks for the report's name.
#include "krtcommonexport.h"
#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QVector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// One found place: the cell's index in its grid model and the cell text that was found.
struct KRTCOMMON_EXPORT FindContent {
    QModelIndex index;
    QString text;
};

class KRTCOMMON_EXPORT KRTFindAndReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTFindAndReplaceDialog(QWidget *parent = nullptr);
    ~KRTFindAndReplaceDialog() override;

    QWidget *createFindDlg(QWidget *parent);
    QWidget *createReplaceDlg(QWidget *parent);

    // The search state; what it means is the design surface's business.
    void setFindContentVector(const QVector<FindContent> &places) { m_places = places; }
    QVector<FindContent> *findContentVector() { return &m_places; }
    bool isIteratorModel() const { return m_iterator; }
    void setIsIteratorModel(bool on) { m_iterator = on; }
    QString findString() const { return m_findString; }
    void setFindString(const QString &text) { m_findString = text; }
    int resultCount() const { return m_resultCount; }
    void setResultCount(int count) { m_resultCount = count; }

    QTabWidget *findAndReplaceTabWidget() const { return m_tabs; }
    QWidget *tabFindWidget() const { return m_findPage; }
    QWidget *tabReplaceWidget() const { return m_replacePage; }

    // The fields, boxes and buttons, for tests.
    QLineEdit *findEdit() const { return m_findEdit; }
    QLineEdit *replaceFindEdit() const { return m_replaceFindEdit; }
    QLineEdit *replaceWithEdit() const { return m_replaceWithEdit; }
    QCheckBox *findWholeBox() const { return m_findWhole; }
    QCheckBox *findCaseBox() const { return m_findCase; }
    QCheckBox *replaceWholeBox() const { return m_replaceWhole; }
    QCheckBox *replaceCaseBox() const { return m_replaceCase; }
    QPushButton *findButton() const { return m_findButton; }
    QPushButton *replaceFindButton() const { return m_replaceFindButton; }
    QPushButton *replaceButton() const { return m_replaceButton; }
    QPushButton *replaceAllButton() const { return m_replaceAllButton; }

Q_SIGNALS:
    void findNext(QString str, Qt::CaseSensitivity cs, bool b);
    void replace(QString strFind, Qt::CaseSensitivity cs, bool b, QString strReplace);
    void replaceAll(QString strFind, Qt::CaseSensitivity cs, bool b, QString strReplace);

public Q_SLOTS:
    void findClicked();
    void findReplaceClicked();
    void replaceClicked();
    void replaceAllClicked();
    void enableFindButton(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTabWidget *m_tabs = nullptr;
    QWidget *m_findPage = nullptr;
    QWidget *m_replacePage = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLineEdit *m_replaceFindEdit = nullptr;
    QLineEdit *m_replaceWithEdit = nullptr;
    // "Match &case" asks for the whole cell; "Case-sensitive" for the letter case.
    QCheckBox *m_findWhole = nullptr;
    QCheckBox *m_findCase = nullptr;
    QCheckBox *m_replaceWhole = nullptr;
    QCheckBox *m_replaceCase = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_replaceFindButton = nullptr;
    QPushButton *m_findCloseButton = nullptr;
    QPushButton *m_replaceCloseButton = nullptr;
    QPushButton *m_replaceButton = nullptr;
    QPushButton *m_replaceAllButton = nullptr;
    QVector<FindContent> m_places;
    bool m_iterator = true;
    QString m_findString;
    int m_resultCount = 0;
};

class KRTCOMMON_EXPORT KRTSetReportNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit KRTSetReportNameDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~KRTSetReportNameDialog() override;

    QLineEdit *nameEdit() const { return m_nameEdit; }
    QPushButton *yesButton() const { return m_yesButton; }
    QPushButton *closeButton() const { return m_closeButton; }

    // Empty until the user accepts; an empty name means no change.
    QString reportName;

public Q_SLOTS:
    void yesClicked();

private:
    QLineEdit *m_nameEdit = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_yesButton = nullptr;
};
