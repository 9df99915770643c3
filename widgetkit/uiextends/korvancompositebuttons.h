/*
 * Declares controls whose parts, such as labels or an embedded push button, are children that
 * callers reach through accessors. The accessors lend pointers: the children belong to the widget
 * and die with it, so callers may connect to them or adjust them but not delete them.
 * KorvanSplitButton and KorvanSearchBox extend other classes of this header.
 */
#pragma once
// Buttons and line edits assembled from child widgets; the theme's sheets address the children
// by their object names and properties.
#include "korvanbasicwidgets.h"
#include "kwbuiextendsexport.h"

#include "kvnwidget/kvnkitwidgets.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

class QHBoxLayout;

// Complete only in the .cpp file. The destructor is defined there as well, because a unique_ptr
// cannot delete an incomplete type.
class KorvanVArrowsButtonPrivate;
class KWBUIEXTENDS_EXPORT KorvanVArrowsButton : public KorvanPushButton {
    Q_OBJECT
public:
    explicit KorvanVArrowsButton(const QString &text = QString(), QWidget *parent = nullptr);
    ~KorvanVArrowsButton() override;
    // Shown in the text label; the button's own text stays empty.
    void setText(const QString &text);
    QString text() const;
    QPushButton *rightButton() const;

public Q_SLOTS:
    void onThemeChanged();

private:
    std::unique_ptr<KorvanVArrowsButtonPrivate> d;
};

class KorvanMultifunctionButtonPrivate;
class KWBUIEXTENDS_EXPORT KorvanMultifunctionButton : public KorvanPushButton {
    Q_OBJECT
public:
    // Chosen at construction, with no setter. The two Left values put the mark before the text,
    // the others after it.
    enum ButtonType {
        ProgressiveDisclosureRight = 0,
        DirectionalRight = 1,
        ProgressiveDisclosureLeft = 2,
        DirectionalLeft = 3,
    };
    explicit KorvanMultifunctionButton(ButtonType type, const QString &text = QString(), QWidget *parent = nullptr);
    ~KorvanMultifunctionButton() override;
    void setText(const QString &text);
    QString text() const;
    // Sets the gap between the two labels, 8 pixels until the first call.
    void setTextToMarkDistance(int pixels);
    QLabel *markLabel() const;
    QLabel *textLabel() const;

public Q_SLOTS:
    void onThemeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setPressed(bool pressed);
    std::unique_ptr<KorvanMultifunctionButtonPrivate> d;
};

// No meta-object of its own: the split button's base class in the meta-object is the outside one.
class KorvanCustomComboBoxPrivate;
class KWBUIEXTENDS_EXPORT KorvanCustomComboBox : public KVNCustomComboBoxEx {
public:
    explicit KorvanCustomComboBox(QWidget *parent = nullptr);
    ~KorvanCustomComboBox() override;
    // Only stores the extra width; the popup takes it over at the next resizeContent.
    void setItemLongDistance(int pixels);

protected:
    void resizeContent() override;

private:
    std::unique_ptr<KorvanCustomComboBoxPrivate> d;
};

class KorvanSplitButtonPrivate;
class KWBUIEXTENDS_EXPORT KorvanSplitButton : public KorvanCustomComboBox {
    Q_OBJECT
public:
    explicit KorvanSplitButton(QWidget *parent = nullptr);
    ~KorvanSplitButton() override;
    KorvanCommandButton *korvanCommandButton() const;

public Q_SLOTS:
    void changeText();
    // Hides QWidget's slot in order to switch the command button along with the combo box.
    void setEnabled(bool enabled);
    void onThemeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<KorvanSplitButtonPrivate> d;
};

class KorvanHasButtonLineEditPrivate;
class KWBUIEXTENDS_EXPORT KorvanHasButtonLineEdit : public KorvanLineEdit {
    Q_OBJECT
public:
    explicit KorvanHasButtonLineEdit(const QString &text = QString(), QWidget *parent = nullptr);
    ~KorvanHasButtonLineEdit() override;
    QPushButton *pushButtonInLineEdit() const;
    // One pixel is added to the value: 6 gives a gap of 7 right of the button and a right text
    // margin of 18 + 7 = 25.
    void setRightBorderToButtonDistance(int distance);

public Q_SLOTS:
    void onThemeChanged();

protected:
    void browserButtonLayout();

private:
    std::unique_ptr<KorvanHasButtonLineEditPrivate> d;
};

class KWBUIEXTENDS_EXPORT KorvanSearchBox : public KorvanHasButtonLineEdit {
    Q_OBJECT
public:
    explicit KorvanSearchBox(QWidget *parent = nullptr);
    ~KorvanSearchBox() override;

public Q_SLOTS:
    void onThemeChanged();
};
