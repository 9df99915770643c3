/*
 * Declares a dialog that wraps a QDialogButtonBox behind its own button enum, and a message box
 * that specialises it. Callers either build a box and run exec(), or use the static functions,
 * which take the texts and buttons and hand back a KVNStandardButton. The dialog's buttonClicked
 * signal reports a click along with the button. State sits in private objects held through the
 * inherited d_ptr, so the look and layout data can change without altering the class size.
 */
#pragma once
// The kit's standard dialog (a content area above a row of buttons) and the message box built
// on it, both frameless and themed from the current theme's look values.
#include "kwbuiextendsexport.h"

#include <QDialog>
#include <QDialogButtonBox>

#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;

// Each value equals its QDialogButtonBox counterpart, so a number can pass between the two enums
// unchanged. The enum is unscoped, which puts plain names such as Ok and Close into the global
// namespace.
enum KVNStandardButton {
    NoButton = QDialogButtonBox::NoButton,
    Ok = QDialogButtonBox::Ok,
    Save = QDialogButtonBox::Save,
    SaveAll = QDialogButtonBox::SaveAll,
    Open = QDialogButtonBox::Open,
    Yes = QDialogButtonBox::Yes,
    YesToAll = QDialogButtonBox::YesToAll,
    No = QDialogButtonBox::No,
    NoToAll = QDialogButtonBox::NoToAll,
    Abort = QDialogButtonBox::Abort,
    Retry = QDialogButtonBox::Retry,
    Ignore = QDialogButtonBox::Ignore,
    Close = QDialogButtonBox::Close,
    Cancel = QDialogButtonBox::Cancel,
    Discard = QDialogButtonBox::Discard,
    Help = QDialogButtonBox::Help,
    Apply = QDialogButtonBox::Apply,
    Reset = QDialogButtonBox::Reset,
    RestoreDefaults = QDialogButtonBox::RestoreDefaults,
};
// This flags type is distinct from QDialogButtonBox::StandardButtons, so passing a set between
// them needs an explicit conversion. The operators line makes Yes | No yield this flags type
// instead of a bare int.
Q_DECLARE_FLAGS(KVNStandardButtons, KVNStandardButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(KVNStandardButtons)

using KVNButtonRole = QDialogButtonBox::ButtonRole;

class KorvanStandardDialogPrivate;

class KWBUIEXTENDS_EXPORT KorvanStandardDialog : public QDialog {
    Q_OBJECT
public:
    explicit KorvanStandardDialog(QWidget *parent = nullptr, const QString &title = QString(),
                                  KVNStandardButtons buttons = NoButton, KVNStandardButton defaultButton = NoButton);
    // Must be defined where KorvanStandardDialogPrivate is complete, because unique_ptr deletes it
    // there.
    ~KorvanStandardDialog() override;

    // Installs the layout on the content area above the buttons.
    void setLayout(QLayout *layout);
    QWidget *contentWidget() const;
    QDialogButtonBox *buttonBox() const;

    void setStandardButtons(KVNStandardButtons buttons);
    KVNStandardButtons standardButtons() const;
    QList<QAbstractButton *> buttons() const;
    QPushButton *button(KVNStandardButton which) const;
    KVNButtonRole buttonRole(QAbstractButton *button) const;
    KVNStandardButton standardButton(QAbstractButton *button) const;
    QPushButton *addButton(KVNStandardButton which);
    void addButton(QAbstractButton *button, KVNButtonRole role);
    QPushButton *addButton(const QString &text, KVNButtonRole role);
    void removeButton(QAbstractButton *button);
    void setDefaultButton(QPushButton *button);
    void setDefaultButton(KVNStandardButton which);
    QPushButton *defaultButton() const;
    QAbstractButton *clickedButton() const;
    QString buttonText(int index) const;
    void setButtonText(int index, const QString &text);

    // setWindowFlags, setStyle and setLayout hide QWidget functions that are not virtual. A call
    // through a QWidget or QDialog pointer reaches Qt's version and bypasses the dialog's
    // handling.
    void setWindowFlags(Qt::WindowFlags flags);
    void setMoveResizeEnabled(bool enabled);
    void setStyle(QStyle *style);
    QStyle *recordedStyle() const;

Q_SIGNALS:
    void buttonClicked(QAbstractButton *button);

public Q_SLOTS:
    // Not virtual, and KorvanMessageBox declares its own. A direct call through a base pointer
    // runs this one, while invoking the slot by name finds the most derived one.
    void onThemeChanged();

protected:
    KorvanStandardDialog(KorvanStandardDialogPrivate *dd, QWidget *parent, const QString &title,
                         KVNStandardButtons buttons, KVNStandardButton defaultButton);
    void initDiag(const QString &title, KVNStandardButtons buttons, KVNStandardButton defaultButton);
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Deletes through the base private type, so a larger private object supplied by a subclass
    // needs a virtual destructor in that base.
    std::unique_ptr<KorvanStandardDialogPrivate> d_ptr;

private Q_SLOTS:
    void buttonClickedSlot(QAbstractButton *button);

private:
    void labelButtons();
};

class KorvanMessageBoxPrivate;

class KWBUIEXTENDS_EXPORT KorvanMessageBox : public KorvanStandardDialog {
    Q_OBJECT
public:
    // The numbers differ from QMessageBox::Icon: Critical is 1 here but 3 there. Convert by name,
    // never by cast.
    enum Type {
        NoIcon = 0,
        Critical = 1,
        Warning = 2,
        Question = 3,
        Confirmation = 4,
        Information = 5,
    };

    explicit KorvanMessageBox(QWidget *parent = nullptr);
    KorvanMessageBox(Type type, QWidget *parent);
    KorvanMessageBox(const QString &title, const QString &text, Type type, QWidget *parent = nullptr,
                     KVNStandardButtons buttons = Ok, KVNStandardButton defaultButton = Ok,
                     const QString &assistText = QString());
    ~KorvanMessageBox() override;

    QString text() const;
    QString assistText() const;
    void setText(const QString &text);
    // An empty text keeps the one shown.
    void setAssietText(const QString &text);
    Qt::TextFormat textFormat() const;
    void setTextFormat(Qt::TextFormat format);
    Type icon() const;
    void setIcon(Type type);
    // Hides the base function instead of overriding it, so a call through a KorvanStandardDialog
    // pointer skips the message box's version.
    void setStandardButtons(KVNStandardButtons buttons);
    bool isClosable() const;
    KVNStandardButton escapeResult() const;
    QLabel *mainLabel() const;
    QLabel *assistLabel() const;
    QLabel *iconLabel() const;
    QLabel *separatorLabel() const;

    static KVNStandardButton information(QWidget *parent, const QString &title, const QString &text,
                                         KVNStandardButtons buttons = Ok, KVNStandardButton defaultButton = Ok,
                                         const QString &assistText = QString());
    // Defaults to Yes and No with NoButton as the default button, unlike information, warning and
    // critical, which use Ok for both. Callers relying on the defaults should compare the result
    // with Yes, not Ok.
    static KVNStandardButton question(QWidget *parent, const QString &title, const QString &text,
                                      KVNStandardButtons buttons = KVNStandardButtons(Yes | No),
                                      KVNStandardButton defaultButton = NoButton, const QString &assistText = QString());
    static KVNStandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                     KVNStandardButtons buttons = Ok, KVNStandardButton defaultButton = Ok,
                                     const QString &assistText = QString());
    static KVNStandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                      KVNStandardButtons buttons = Ok, KVNStandardButton defaultButton = Ok,
                                      const QString &assistText = QString());
    static KVNStandardButton confirmations(QWidget *parent, const QString &title, const QString &text,
                                           KVNStandardButtons buttons = KVNStandardButtons(Yes | No),
                                           KVNStandardButton defaultButton = NoButton,
                                           const QString &assistText = QString());
    static void about(QWidget *parent, const QString &title, const QString &text, const QString &assistText = QString());

public Q_SLOTS:
    int exec() override;
    void onThemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Qt delivers Escape as a key press and the title bar's close as a close event. A rule on
    // whether the box may be closed therefore has to hold in both handlers.
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void clickedSlot(QAbstractButton *button);

private:
    void setUp(Type type, const QString &text, const QString &assistText, KVNStandardButtons buttons);
    void readLookValues();
    void styleLabels();
    void applyClosingRule(KVNStandardButtons buttons);
    KorvanMessageBoxPrivate *m() const;
    // The parent comes fourth here but first in the public static functions, so take care with the
    // order when adding another wrapper.
    static KVNStandardButton showMessageBox(Type type, const QString &title, const QString &text, QWidget *parent,
                                            KVNStandardButtons buttons, KVNStandardButton defaultButton,
                                            const QString &assistText);
};
