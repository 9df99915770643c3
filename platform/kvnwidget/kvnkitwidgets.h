#pragma once
// The scroll-bar proxy style, the date-time edit with a calendar popup and the combo boxes the
// widget kit derives its own widgets from.
#include "kvnwidgetexport.h"

#include <QColor>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QPoint>
#include <QProxyStyle>

// Flat scroll bars over the application's style. With the flag set the bars are drawn flat
// (groove and handle in the look-values colours, no arrow buttons); without it only the bar
// width comes from the look-values file and the base style draws.
class KVNWIDGET_EXPORT KVNScrollStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit KVNScrollStyle(QObject *parent = nullptr, bool flat = true);
    ~KVNScrollStyle() override;

    // Reads section "KVNScrollStyle" of an ini file; keys that are missing or out of range keep
    // their built-in values. A missing file changes nothing.
    virtual void loadStyleIniFile(const QString &path);

    bool isFlat() const { return m_flat; }
    int barWidth() const { return m_barWidth; }
    QColor grooveColor() const { return m_grooveColor; }
    QColor handleColor() const { return m_handleColor; }
    QColor handleHoverColor() const { return m_handleHoverColor; }

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    bool m_flat;
    int m_barWidth = 10;
    int m_handleMinLength = 20;
    QColor m_grooveColor = QColor(0xf0, 0xf0, 0xf0);
    QColor m_handleColor = QColor(0xc8, 0xc8, 0xc8);
    QColor m_handleHoverColor = QColor(0xa8, 0xa8, 0xa8);
};

// A date-time edit with a calendar popup. Its style sheet is read from the file that the
// virtual qssFilePath names, when the edit is first polished (so a subclass's answer counts).
class KVNWIDGET_EXPORT KVNDateTimeEditEx : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit KVNDateTimeEditEx(const QDateTime &dateTime = QDateTime::currentDateTime(), QWidget *parent = nullptr);
    explicit KVNDateTimeEditEx(QWidget *parent);
    ~KVNDateTimeEditEx() override;

    // Where the calendar popup opens, relative to the place the base class chooses.
    void setPopupOffset(const QPoint &offset);
    QPoint popupOffset() const { return m_popupOffset; }
    // Reads the style sheet again from qssFilePath (an unreadable file leaves it empty).
    void reloadStyleSheet();

protected:
    // The style-sheet file; the text names the class that asks. Empty: no sheet of its own.
    virtual QString qssFilePath(const QString &name);
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void init();

    QPoint m_popupOffset;
    bool m_sheetLoaded = false;
    bool m_filterInstalled = false;
};

// A combo box whose popup is sized by the virtual resizeContent just before it opens.
class KVNWIDGET_EXPORT KVNCustomComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KVNCustomComboBox(QWidget *parent = nullptr);
    ~KVNCustomComboBox() override;

    // Shown to style sheets as the property "hasBorder"; without a border the frame is off.
    void setHasBorder(bool hasBorder);
    bool hasBorder() const { return m_hasBorder; }

    void showPopup() override;
    void hidePopup() override;

protected:
    // Sizes the popup window; called before the popup shows and when the box is resized while
    // it is open. The base only keeps the popup at least as wide as the box.
    virtual void resizeContent();
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_hasBorder = false;
};

// The custom combo box that tells when its popup opens and closes.
class KVNWIDGET_EXPORT KVNCustomComboBoxEx : public KVNCustomComboBox {
    Q_OBJECT
public:
    explicit KVNCustomComboBoxEx(QWidget *parent = nullptr);
    ~KVNCustomComboBoxEx() override;

    bool isPopupShown() const { return m_popupShown; }
    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void popupShown();
    void popupHidden();

private:
    bool m_popupShown = false;
};
