/*
 * Declares subclasses of Qt's standard widgets, plus two date editors on top of the kit's
 * KVNDateTimeEditEx. A theme change reaches a widget through its onThemeChanged slot, which is not
 * virtual here: a subclass with work of its own declares the slot again. A connection by member
 * pointer then runs the version of the class it names, while one by slot name finds the most
 * derived version.
 */
#pragma once
// The kit's basic themed widgets: each takes its style sheet from the current theme, publishes
// its state as dynamic properties for the sheet's selectors and is re-styled on theme changes.
#include "kwbuiextendsexport.h"

#include "kvnwidget/kvnkitwidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>

class KWBUIEXTENDS_EXPORT KorvanCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit KorvanCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    ~KorvanCheckBox() override;

public Q_SLOTS:
    void onThemeChanged();
    // Has the signature of QCheckBox::stateChanged, whose int is a Qt::CheckState: 0 unchecked, 1
    // partially checked, 2 checked.
    void onStateChanged(int state);
    // Hide QWidget's slots so the "IsEnabled" selector follows them.
    void setEnabled(bool enabled);
    void setDisabled(bool disabled);
};

class KWBUIEXTENDS_EXPORT KorvanListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit KorvanListWidget(QWidget *parent = nullptr);
    ~KorvanListWidget() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KorvanComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KorvanComboBox(QWidget *parent = nullptr, bool isInsertTableView = false);
    ~KorvanComboBox() override;
    // Hides QComboBox::setLineEdit, which is not virtual, so a caller holding a QComboBox pointer
    // gets Qt's version instead of this one.
    void setLineEdit(QLineEdit *edit);

public Q_SLOTS:
    void onThemeChanged();

protected:
    // Virtual in QComboBox, so opening the list by mouse or key passes through here as well as a
    // direct call.
    void showPopup() override;

private:
    // Unrelated to the resizeContent that KorvanCustomComboBox overrides: that class descends from
    // KVNCustomComboBoxEx, not from this one.
    void resizeContent();
};

class KWBUIEXTENDS_EXPORT KorvanGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit KorvanGroupBox(QWidget *parent = nullptr);
    ~KorvanGroupBox() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KorvanLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit KorvanLineEdit(QWidget *parent = nullptr);
    ~KorvanLineEdit() override;
    bool isError() const;
    void setIsError(bool error);
public Q_SLOTS:
    void onThemeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_clicked = false;
};

// The line edit inside the kit's spin box; no sheet of its own.
class KWBUIEXTENDS_EXPORT KVNSpinBoxLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // QAbstractSpinBox::setLineEdit is protected, so a spin box subclass has to install this edit.
    explicit KVNSpinBoxLineEdit(QWidget *parent = nullptr);
    ~KVNSpinBoxLineEdit() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_clicked = false;
};

// ErrorPromptLabel is 0, so the kind must be compared by name: tested as a truth value, an error
// would read as false.
enum LocallyPromptLabelType {
    ErrorPromptLabel = 0,
    WarningPromptLabel = 1,
};

class KWBUIEXTENDS_EXPORT KorvanLocallyPromptLabel : public QLabel {
    Q_OBJECT
public:
    // The kind defaults to a warning and has no setter, so an error label must ask for its kind
    // here.
    explicit KorvanLocallyPromptLabel(LocallyPromptLabelType kind = WarningPromptLabel, QWidget *parent = nullptr);
    ~KorvanLocallyPromptLabel() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KorvanDialogButtonBox : public QDialogButtonBox {
    Q_OBJECT
public:
    explicit KorvanDialogButtonBox(StandardButtons buttons = NoButton, QWidget *parent = nullptr);
    ~KorvanDialogButtonBox() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KorvanToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit KorvanToolBar(QWidget *parent = nullptr);
    ~KorvanToolBar() override;
public Q_SLOTS:
    void onThemeChanged();
};

// Declares no onThemeChanged, and QSpinBox has none either, so a connection to that slot by name
// finds nothing here.
class KWBUIEXTENDS_EXPORT KorvanSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit KorvanSpinBox(QWidget *parent = nullptr);
    ~KorvanSpinBox() override;
    void setIsError(bool error);
    bool isError() const;
};

class KWBUIEXTENDS_EXPORT KorvanPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit KorvanPushButton(const QString &text = QString(), QWidget *parent = nullptr,
                              bool isOtherCommandButton = false);
    ~KorvanPushButton() override;
public Q_SLOTS:
    void onThemeChanged();

protected:
    // QEvent is the Qt 5 signature. Qt 6 passes a QEnterEvent, and override turns that mismatch
    // into a compile error.
    void enterEvent(QEvent *event) override;
};

class KWBUIEXTENDS_EXPORT KorvanCommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit KorvanCommandButton(QWidget *parent = nullptr);
    ~KorvanCommandButton() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KWBPlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit KWBPlainTextEdit(QWidget *parent = nullptr);
    ~KWBPlainTextEdit() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KWBRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit KWBRadioButton(QWidget *parent = nullptr);
    KWBRadioButton(const QString &text, QWidget *parent = nullptr);
    ~KWBRadioButton() override;
public Q_SLOTS:
    void onThemeChanged();
};

class KWBUIEXTENDS_EXPORT KorvanDateTimeEditEx : public KVNDateTimeEditEx {
    Q_OBJECT
public:
    // The default argument is evaluated at each call, so an editor starts at the time of its
    // creation, not of program start.
    explicit KorvanDateTimeEditEx(const QDateTime &dateTime = QDateTime::currentDateTime(), QWidget *parent = nullptr);
    ~KorvanDateTimeEditEx() override;
    QString qssFilePath(const QString &ignored) override;
};

class KWBUIEXTENDS_EXPORT KorvanCalendarEdit : public KorvanDateTimeEditEx {
    Q_OBJECT
public:
    explicit KorvanCalendarEdit(QWidget *parent = nullptr, bool popupOffset = false);
    ~KorvanCalendarEdit() override;
    // While the base constructors run, a virtual call still reaches their own version; this one
    // answers only after they have finished.
    QString qssFilePath(const QString &ignored) override;
};
