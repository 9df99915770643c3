/*
 * Fills pickers whose entries carry their value as item data, and runs a combo box whose drop-down
 * is a widget supplied by the caller. The colour and width lists search and answer through that
 * data, so the visible names and icons can change without touching the lookups. The window combo
 * box hosts the widget in a popup frame and filters the key events of both: Enter goes through
 * hidePopup, which takes over a line edit's text, while Escape closes the frame directly.
 */
#include "kvnpickers.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // A one-pixel outline reaches one pixel past the given size, so 15 by 11 just fits the 16 by
    // 12 pixmap.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

QIcon lineIcon(int width)
{
    QPixmap pixmap(48, 12);
    pixmap.fill(Qt::transparent);
    if (width > 0) {
        QPainter painter(&pixmap);
        // Centred by integer division: width 2 starts at row 5, width 3 at row 4. Width 0 skips
        // this and stays transparent.
        painter.fillRect(QRect(2, (pixmap.height() - width) / 2, pixmap.width() - 4, width), Qt::black);
    }
    return QIcon(pixmap);
}

} // namespace

KFontList::KFontList(QWidget *parent)
    : QFontComboBox(parent)
{
}

KColorList::KColorList(QWidget *parent)
    : QComboBox(parent)
{
    const struct {
        const char *name;
        QColor colour;
    } colours[] = {
        {"黑色", Qt::black}, {"白色", Qt::white}, {"红色", Qt::red}, {"绿色", Qt::green},
        {"蓝色", Qt::blue}, {"黄色", Qt::yellow}, {"青色", Qt::cyan}, {"洋红", Qt::magenta},
        {"灰色", Qt::gray}, {"深红", Qt::darkRed}, {"深绿", Qt::darkGreen}, {"深蓝", Qt::darkBlue},
    };
    for (const auto &c : colours)
        addItem(swatch(c.colour), QString::fromUtf8(c.name), c.colour);
}

QColor KColorList::currentColor() const
{
    return currentData().value<QColor>();
}

void KColorList::selectColor(const QColor &colour)
{
    // An invalid colour has the rgba value of opaque black and would otherwise select the black
    // entry.
    if (!colour.isValid())
        return;
    for (int i = 0; i < count(); ++i) {
        // Comparing rgba ignores how a colour was specified (RGB or HSV, say) but not its alpha,
        // so a half-transparent red gets its own entry.
        if (itemData(i).value<QColor>().rgba() == colour.rgba()) {
            setCurrentIndex(i);
            return;
        }
    }
    addItem(swatch(colour), colour.name(), colour);
    setCurrentIndex(count() - 1);
}

KVNLineWidthComboBox::KVNLineWidthComboBox(QWidget *parent)
    : QComboBox(parent)
{
    // Matches the pixmaps of lineIcon, which the default icon size would shrink.
    setIconSize(QSize(48, 12));
    for (int width = 0; width <= 3; ++width)
        addItem(lineIcon(width), width == 0 ? QStringLiteral("无") : QString::number(width), width);
}

int KVNLineWidthComboBox::currentLineWidth() const
{
    return lineWidthAt(currentIndex());
}

void KVNLineWidthComboBox::setCurrentLineWidth(int width)
{
    const int index = findData(width);
    if (index >= 0)
        setCurrentIndex(index);
}

int KVNLineWidthComboBox::lineWidthAt(int index) const
{
    const QVariant width = itemData(index);
    // An index without an entry, including the -1 of an empty selection, yields -1, which cannot
    // be mistaken for the real width 0.
    return width.isValid() ? width.toInt() : -1;
}

KVNWindowComboBoxEx::KVNWindowComboBoxEx(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // As a child of the box the frame is destroyed with it; the Popup flag still makes it a window
    // of its own.
    m_popup = new QFrame(this, Qt::Popup);
    m_popup->setFrameShape(QFrame::Box);
    auto *layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(1, 1, 1, 1);
    m_popup->installEventFilter(this);
}

KVNWindowComboBoxEx::~KVNWindowComboBoxEx() = default;

void KVNWindowComboBoxEx::setPopupWidget(QWidget *widget)
{
    // Without this return, installing the same widget again would delete it and then use it.
    if (m_widget == widget)
        return;
    // The old widget is owned here and goes away. The guarded pointer is null if somebody deleted
    // it earlier, and deleting null does nothing.
    delete m_widget.data();
    m_widget = widget;
    if (widget) {
        widget->setParent(m_popup);
        m_popup->layout()->addWidget(widget);
        widget->installEventFilter(this);
    }
}

QWidget *KVNWindowComboBoxEx::popupWidget() const
{
    return m_widget;
}

QString KVNWindowComboBoxEx::text() const
{
    return currentText();
}

void KVNWindowComboBoxEx::setText(const QString &text)
{
    setEditText(text);
}

bool KVNWindowComboBoxEx::isPopupShown() const
{
    return m_popup->isVisible();
}

void KVNWindowComboBoxEx::showPopup()
{
    if (!m_widget)
        return;
    const QSize hint = m_popup->sizeHint();
    // At least as wide as the box: a box of 150 with a hint of 120 by 30 gives 150 by 30.
    m_popup->resize(qMax(width(), hint.width()), qMax(hint.height(), 24));
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
    m_widget->setFocus();
}

void KVNWindowComboBoxEx::hidePopup()
{
    if (!m_popup->isVisible())
        return;
    // Only a line edit hands its text over; with another kind of widget the caller sets the text.
    if (auto *edit = qobject_cast<QLineEdit *>(m_widget.data()))
        setText(edit->text());
    m_popup->hide();
    Q_EMIT popupHidden();
}

bool KVNWindowComboBoxEx::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_popup || watched == m_widget) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            hidePopup();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Cancelled: the box keeps its text.
            m_popup->hide();
            Q_EMIT popupHidden();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}
