/*
 * Draws the current colour over the base tool button's own painting and turns a left press on the
 * menu arrow into a modal colour choice. Presses elsewhere go to QToolButton, so the main part
 * still clicks normally. Both setColor and the dialog change the one stored colour, but only a
 * choice in the dialog emits colorChanged.
 */
#include "krtpopupcolorbutton.h"

#include "modal/kmodal.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionToolButton>

KRTPopupColorButton::KRTPopupColorButton(QWidget *parent)
    : QToolButton(parent)
    , m_colour(Qt::color0)
{
    setPopupMode(QToolButton::MenuButtonPopup);
}

void KRTPopupColorButton::setColor(const QColor &colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

QSize KRTPopupColorButton::sizeHint() const
{
    return QToolButton::sizeHint();
}

QRect KRTPopupColorButton::colorBarRect() const
{
    if (icon().isNull() || !m_colour.isValid())
        return QRect();
    const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
    const QRect r = rect();
    const int height = iconSize().height() / 5;
    const int bottom = r.bottom() - 3;
    // Both corners are inclusive. For a button 40 by 24 with 16-pixel icons and an indicator of
    // 12, the height is 3 and the bar covers x 2 to 23 and y 18 to 20.
    return QRect(QPoint(r.left() + 2, bottom - height + 1), QPoint(r.right() - 4 - indicator, bottom));
}

void KRTPopupColorButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || popupMode() != QToolButton::MenuButtonPopup) {
        QToolButton::mousePressEvent(event);
        return;
    }
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRect arrow = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
    if (arrow.isEmpty() || !arrow.contains(event->pos())) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    QPointer<QColorDialog> dialog = new QColorDialog(m_colour, this);
    dialog->setWindowTitle(QString());
    const int result = kmodal::runModal(dialog);
    // The dialog is a child of the button, so if the button dies during the modal run this pointer
    // is null and no member may be touched.
    if (!dialog)
        return;
    const QColor chosen = dialog->currentColor();
    delete dialog;
    if (result != QDialog::Accepted || !chosen.isValid() || chosen == m_colour)
        return;
    m_colour = chosen;
    update();
    Q_EMIT colorChanged(chosen);
}

void KRTPopupColorButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    const QRect bar = colorBarRect();
    if (bar.isEmpty())
        return;
    QPainter painter(this);
    painter.fillRect(bar, m_colour);
}
