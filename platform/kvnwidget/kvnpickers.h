#pragma once
// Pickers of the maker's widget library: font family, colour, line width, and the combo box
// whose drop-down is a widget the caller installs. Callers include "kvnwidget/kvnpickers.h".
#include "kvnwidgetexport.h"

#include <QColor>
#include <QComboBox>
#include <QFontComboBox>
#include <QPointer>

class QFrame;

// The font families of the system; the current text is the family shown.
class KVNWIDGET_EXPORT KFontList : public QFontComboBox {
    Q_OBJECT
public:
    explicit KFontList(QWidget *parent = nullptr);
};

// A list of colours, each entry a painted swatch with its name; a colour not in the list is
// added when selected.
class KVNWIDGET_EXPORT KColorList : public QComboBox {
    Q_OBJECT
public:
    explicit KColorList(QWidget *parent = nullptr);
    // The colour of the current entry (invalid when none).
    QColor currentColor() const;
    // Makes the colour current, adding an entry for it when it is not listed.
    void selectColor(const QColor &colour);
    using QComboBox::setCurrentIndex;
};

// Line widths 0 to 3 drawn as lines; entries are addressed by index or by width.
class KVNWIDGET_EXPORT KVNLineWidthComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KVNLineWidthComboBox(QWidget *parent = nullptr);
    int currentLineWidth() const;
    // A width that has no entry changes nothing.
    void setCurrentLineWidth(int width);
    int lineWidthAt(int index) const;
};

// A combo box whose drop-down is a widget of the caller's (the box owns it); the box shows
// its text, and takes the text of a line-edit drop-down when that closes.
class KVNWIDGET_EXPORT KVNWindowComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit KVNWindowComboBoxEx(QWidget *parent = nullptr);
    ~KVNWindowComboBoxEx() override;

    void setPopupWidget(QWidget *widget);
    QWidget *popupWidget() const;
    QString text() const;
    void setText(const QString &text);
    bool isPopupShown() const;
    // 0: no drop-down button; any other value shows the arrow.
    int buttonType() const { return m_buttonType; }
    void setButtonType(int type) { m_buttonType = type; }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void popupHidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *m_popup = nullptr;
    QPointer<QWidget> m_widget;
    int m_buttonType = 1;
};
