#pragma once
// The editors of the project facts on the confirmation pages and the comparison items: a line
// edit with a grey hint of its own, a value label that turns into such an edit, the borderless
// fact edit that knows numbers with a unit, and the framed fact field with its status text.
#include "kvncommon/kvnfigureentry.h"
#include "kvncommon/kvnnameentry.h"

#include <QFrame>
#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QLabel;
class KMXClickLabel;

class ItemLineEdit : public QLineEdit {
    Q_OBJECT
public:
    ItemLineEdit();

    // Empty while the user's text is: the hint shown in its place never counts as a value.
    virtual QString inputText() const;
    void restoreHint();

    void setHintText(const QString &text);
    QString hintText() const { return m_strHintText; }
    bool isEmptyText() const { return m_bEmpty; }
    void setNormalStyle();
    void setWrongStyle();

Q_SIGNALS:
    void killFocus(const QString &text);
    void fillFocus();
    void changeText(const QString &text);

public Q_SLOTS:
    void sot_textChanged(const QString &text);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_strHintText;
    bool m_bEmpty = true;
};

class KMXInfoEdit : public QWidget {
    Q_OBJECT
public:
    explicit KMXInfoEdit(QWidget *parent = nullptr);

    virtual void setEditSize(int w, int h);
    virtual void setEditFocus();

    void setEditMode(bool edit);
    void setHintText(const QString &text);
    void restoreHint();
    void setNormalStyle();
    void setWarnStyle();
    // Shows the text as the field's value, in the editor and in the label.
    void setValueText(const QString &text);
    QString valueText() const;

    bool isEmpty() const;
    bool isEditMode() const { return m_bEditMode; }
    bool isValid() const { return m_bValid; }
    int editWidth() const;
    QFont editFont() const;
    ItemLineEdit *editor() const { return m_pEditor; }
    QLabel *showLabel() const { return m_pShowLabel; }

Q_SIGNALS:
    void textChanged(const QString &text);
    void killFocus(const QString &text);
    void fillFocus();

public Q_SLOTS:
    void slot_setText(const QString &text);
    void slot_KillFocus(const QString &text);
    void slot_fillFocus();

private:
    ItemLineEdit *m_pEditor = nullptr;
    QLabel *m_pShowLabel = nullptr;
    bool m_bEditMode = false;
    bool m_bValid = true;
};

class KMXProLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // The read-only display of a value computed elsewhere, with an icon inside the edit.
    KMXProLineEdit(const QString &text, const QString &iconPath, QWidget *parent = nullptr);
    // The editable fact; blankText is what an emptied field shows.
    KMXProLineEdit(const QString &text, bool missing, const QString &blankText, QWidget *parent = nullptr);

    void setUnit(const QString &unit);
    QString unit() const { return m_strUnit; }
    void setHintSuffix(const QString &suffix) { m_strHintSuffix = suffix; }
    void setNumeric(bool numeric) { m_bNumeric = numeric; }
    bool isNumeric() const { return m_bNumeric; }
    bool isMissing() const { return m_bMissing; }
    // The field's value: empty while a hint, the blank text or a refused entry shows.
    QString valueText() const;
    // Why the number left in the field is refused ("建筑面积不能为负数（填写的是 -1）"); empty
    // while it holds a figure, the hint or nothing.
    QString refusalText() const { return m_lstRefusal.join(QStringLiteral("，")); }
    QStringList refusalLines() const { return m_lstRefusal; }
    void showHint();
    void setGreyStyle();
    void setBlueStyle();

Q_SIGNALS:
    void sig_hide();
    void sig_show(bool hasValue);
    void sig_hideMarkWords(bool hide);
    // A number field was left with an entry it refuses: the short reason for the status.
    void sig_refused(const QString &reason);

public Q_SLOTS:
    void slot_lineEdit();
    void slot_TextChanged(const QString &text);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_bDisplay = false;
    bool m_bNumeric = false;
    QString m_strUnit;
    QString m_strInitialText;
    QString m_strIconPath;
    bool m_bFirstFocus = false;
    bool m_bMissing = false;
    QString m_strBlankText;
    bool m_bSelectedOnce = false;
    QString m_strHintSuffix;
    QStringList m_lstRefusal;
};

class lineEditFrame : public QFrame {
    Q_OBJECT
public:
    // The read-only display form.
    explicit lineEditFrame(const QString &text, QWidget *parent = nullptr);
    // The editable field. fieldName "工程名称" (project name), "建筑面积", empty (the page's main
    // area) or a name containing "bottom" (underground area) decides the special cases.
    lineEditFrame(const QString &text, const QString &tip, bool missing, const QString &fieldName,
                  QWidget *parent = nullptr);

    void setNumberMode(bool numeric);
    QString valueText() const;
    void setFieldName(const QString &name);
    QString fieldName() const { return m_strFieldName; }
    KMXProLineEdit *editor() const { return m_pEditor; }
    KMXClickLabel *statusLabel() const { return m_pStatusLabel; }
    KMXClickLabel *statusIcon() const { return m_pStatusIcon; }
    // Why the number typed is refused; empty while the field holds a figure or nothing.
    // Why the text is refused (a number it does not take, a name too long to show); empty while
    // the field holds a figure, a name or nothing.
    QString refusalText() const { return refusalLines().join(QStringLiteral("，")); }
    QStringList refusalLines() const;
    // The longest project name the pages show on their rows.
    static constexpr int kLongestName = knameentry::kLongestName;

Q_SIGNALS:
    void sig_noProarea(bool missing);

public Q_SLOTS:
    void slot_setLineText(double value);
    void slot_hide();
    void slot_show(bool hasValue);
    void slot_refused(const QString &reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isNameField() const;
    void setStatus(bool filled);
    // Fits a project name into 390 pixels of the metrics given, shortened at the right.
    void showFittedName(const QString &name, const QFontMetrics &metrics);
    void fitEditorBesideStatus();

    KMXProLineEdit *m_pEditor = nullptr;
    KMXClickLabel *m_pStatusLabel = nullptr;
    KMXClickLabel *m_pStatusIcon = nullptr;
    QString m_strText;
    QString m_strTip;
    QString m_strFieldName;
    bool m_bMissing = false;
    QString m_strSavedText;
};

namespace kflows {
// The two lines of the box 下一步 shows while a fact is missing: why the first field that refuses
// what was typed in it does, else that the facts are not complete.
QStringList incompleteFactsLines(std::initializer_list<const lineEditFrame *> fields);
} // namespace kflows
