/*
 * Draws one cell of the grid as plain QLabel widgets placed straight on the chart. The labels are
 * children of the chart or of each other, never of the item, so each destructor has to remove them
 * itself, and the guarded pointers go null if the chart deletes them first. A bar or zero item is
 * given its content, then its colours, then its rectangle. Presses on its labels come back through
 * the event filter and leave as clicked() with the stored name. A name item makes its lines in
 * setText() and decides in setGeometry() how many of them the row can show.
 */
#include "kmxbarchartitem.h"

#include "kmxcharttext.h"
#include "kvncommon/kvnfiguretext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

QString rgb(int a, int b, int c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(a).arg(b).arg(c);
}

// The value as a rich-text tool tip in black, whatever the tool tip's own colours.
QString blackToolTip(const QString &text)
{
    // Inserting through a cursor treats the value as plain text, so characters that look like
    // markup are escaped, while the format's black is kept in the generated HTML.
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setForeground(Qt::black);
    cursor.insertText(text, format);
    return document.toHtml();
}

// Whichever mouse button is pressed counts. The second press of a double click arrives as a
// different event type and does not count again.
bool isButtonPress(QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress;
}

} // namespace

// The value label is a child of the bar: its position is relative to the bar, and it is clipped
// where a short bar ends. Both labels get the filter here, but m_clickable keeps it passive until
// setClickable(true).
IndexItem::IndexItem(QWidget *chart) : KMXBarChartItem(chart)
{
    m_bar = new QLabel(chart);
    m_bar->setObjectName(QStringLiteral("m_pBar"));
    m_valueLabel = new QLabel(m_bar);
    m_valueLabel->setObjectName(QStringLiteral("m_pValue"));
    m_valueLabel->setFixedHeight(12);
    m_valueLabel->setFont(kmxchart::uiFont(12));
    m_bar->installEventFilter(this);
    m_valueLabel->installEventFilter(this);
}

IndexItem::~IndexItem()
{
    // The child goes first. Deleting the bar would take the value label with it, and its guarded
    // pointer would then simply be null.
    delete m_valueLabel.data();
    delete m_bar.data();
}

void IndexItem::setValue(const QString &name, double value)
{
    // Name and value are stored even when the label is already gone, since clicked() and value()
    // read them rather than the label.
    m_name = name;
    m_value = value;
    if (!m_valueLabel)
        return;
    const QString text = figureText(value, 2);
    m_valueLabel->setText(text);
    m_valueLabel->setToolTip(blackToolTip(text));
}

void IndexItem::setColor(int a, int b, int c)
{
    if (m_valueLabel)
        m_valueLabel->setStyleSheet(QStringLiteral("color:white"));
    if (m_bar)
        m_bar->setStyleSheet(QStringLiteral("background-color: ") + rgb(a, b, c));
}

void IndexItem::setGeometry(int x, int y, int width, int height)
{
    if (!m_bar || !m_valueLabel)
        return;
    m_bar->setGeometry(x, y, width, height);
    m_bar->show();
    // The width follows the text while the fixed height of 12 stays, so a bar 30 high puts the
    // value at (30 - 12) / 2 = 9 from its top.
    m_valueLabel->adjustSize();
    m_valueLabel->move(5, (height - m_valueLabel->height()) / 2);
    m_valueLabel->show();
}

void IndexItem::setClickable(bool on)
{
    m_clickable = on;
    if (!on)
        return;
    for (QLabel *label : {m_bar.data(), m_valueLabel.data()}) {
        if (label)
            label->setCursor(Qt::PointingHandCursor);
    }
}

bool IndexItem::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the number reaches the value label before the bar, so both are accepted as the
    // same click. Returning true ends the event here; otherwise it goes on to the base class.
    if (m_clickable && isButtonPress(event) && (watched == m_bar || watched == m_valueLabel)) {
        Q_EMIT clicked(m_name);
        return true;
    }
    return KMXBarChartItem::eventFilter(watched, event);
}

IndexZeroItem::IndexZeroItem(QWidget *chart) : KMXBarChartItem(chart)
{
    m_box = new QLabel(chart);
    m_box->setObjectName(QStringLiteral("m_pZeroLabel"));
    m_valueLabel = new QLabel(m_box);
    m_valueLabel->setObjectName(QStringLiteral("m_pZeroValue"));
    m_valueLabel->setFont(kmxchart::uiFont(12));
}

IndexZeroItem::~IndexZeroItem()
{
    delete m_valueLabel.data();
    delete m_box.data();
}

// Call this before setColor() and setGeometry(), as both choose their branch by m_hasValue.
// Without a value the label has no text and becomes a 10 by 1 strip, which setColor() fills to
// make the dash.
void IndexZeroItem::setHasValue(bool hasValue)
{
    m_hasValue = hasValue;
    if (!m_valueLabel)
        return;
    if (hasValue) {
        m_valueLabel->setText(QStringLiteral("0.00"));
    } else {
        m_valueLabel->setText(QString());
        m_valueLabel->setFixedSize(10, 1);
    }
    m_valueLabel->adjustSize();
}

void IndexZeroItem::setColor(int a, int b, int c)
{
    // The selector names the box by its object name, so the border and white background do not
    // spread to the value label inside it. The object names set in the constructor must therefore
    // match these strings.
    if (m_box)
        m_box->setStyleSheet(QStringLiteral("QLabel#m_pZeroLabel{border:2px solid;border-color:") + rgb(a, b, c) +
                             QStringLiteral(";background-color: rgb(255, 255, 255);}"));
    if (!m_valueLabel)
        return;
    if (m_hasValue)
        m_valueLabel->setStyleSheet(QStringLiteral("QLabel#m_pZeroValue{color:") + rgb(a, b, c) + QStringLiteral("}"));
    else
        m_valueLabel->setStyleSheet(QStringLiteral("QLabel#m_pZeroValue{background-color:") + rgb(a, b, c) +
                                    QStringLiteral("}"));
}

void IndexZeroItem::setGeometry(int x, int y, int width, int height)
{
    if (!m_box || !m_valueLabel)
        return;
    m_box->setGeometry(x, y, width, height);
    m_box->show();
    if (m_hasValue) {
        m_valueLabel->move(5, height / 2);
    } else {
        // A box narrower than the dash shrinks it: at width 6 the strip becomes 6 by 1 and starts
        // at 0, while at width 30 a 10 pixel strip starts at 10. The qMax keeps a negative width
        // out of the fixed size.
        if (width < m_valueLabel->width())
            m_valueLabel->setFixedSize(qMax(0, width), 1);
        m_valueLabel->move((width - m_valueLabel->width()) / 2, (height - m_valueLabel->height()) / 2);
    }
    m_valueLabel->show();
}

void IndexZeroItem::setClickable(bool on)
{
    // Only the first true has an effect; the filter is installed then, and a later false is
    // ignored.
    if (!on || m_clickable)
        return;
    m_clickable = true;
    for (QLabel *label : {m_box.data(), m_valueLabel.data()}) {
        if (!label)
            continue;
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
}

bool IndexZeroItem::eventFilter(QObject *watched, QEvent *event)
{
    if (m_clickable && isButtonPress(event) && (watched == m_box || watched == m_valueLabel)) {
        Q_EMIT clicked(m_name);
        return true;
    }
    return KMXBarChartItem::eventFilter(watched, event);
}

ProjectNameItem::~ProjectNameItem()
{
    // Hidden at once: until the loop deletes it, a label would still show over a rebuilt chart.
    for (const QPointer<QLabel> &label : qAsConst(m_labels)) {
        if (label) {
            label->hide();
            label->deleteLater();
        }
    }
    m_labels.clear();
}

QList<QLabel *> ProjectNameItem::labels() const
{
    QList<QLabel *> shown;
    for (int i = 0; i < m_labels.size(); ++i) {
        // Skips labels that no longer exist and, while the row is cut, the second line.
        if (m_labels.at(i) && !(m_cut && i > 0))
            shown.append(m_labels.at(i));
    }
    return shown;
}

// Labels are appended and not reused, so an item is given its name once. A name of at most 60
// pixels takes one label; a wider one is split over two, and a remainder still too wide is
// shortened, with the full name as tool tip on both.
void ProjectNameItem::setText(const QString &name)
{
    m_name = name;
    auto newLine = [this] {
        auto *label = new QLabel(m_chart);
        label->setFixedSize(60, 12);
        label->setFont(kmxchart::uiFont(12));
        m_labels.append(label);
        return label;
    };
    QLabel *first = newLine();
    const QFontMetrics metrics(first->font());
    if (metrics.horizontalAdvance(name) <= 60) {
        first->setText(name);
        m_firstText = name;
        return;
    }
    const kmxchart::NameSplit split = kmxchart::splitName(metrics, name, 60);
    first->setText(split.first);
    m_firstText = split.first;
    QString rest = split.rest;
    QLabel *second = newLine();
    if (metrics.horizontalAdvance(rest) > 60) {
        rest = kmxchart::cutRest(metrics, rest, 60);
        first->setToolTip(name);
        second->setToolTip(name);
    }
    // Kept so that setGeometry() can restore it after a low row has replaced it; it is empty when
    // the two lines hold the whole name.
    m_firstToolTip = first->toolTip();
    second->setText(rest);
}

void ProjectNameItem::setGeometry(int /*x*/, int y, int /*width*/, int height)
{
    // A low row keeps the first line only, cut, with the whole name as its tool tip; a row
    // that grows again shows both lines as they were set.
    m_cut = height < 32 && m_labels.size() == 2;
    if (!m_labels.isEmpty() && m_labels.at(0)) {
        QLabel *first = m_labels.at(0);
        if (m_cut) {
            // Three characters make room for the three dots; a first line of three or fewer leaves
            // the dots alone.
            first->setText(kmxchart::chopChars(m_firstText, 3) + QStringLiteral("..."));
            first->setToolTip(m_name);
        } else {
            first->setText(m_firstText);
            first->setToolTip(m_firstToolTip);
        }
    }
    // Depends on m_cut being set above. Each line takes a 16 pixel step and the block is centred:
    // two lines in a row 40 high start at y + 4 and y + 20.
    const QList<QLabel *> shown = labels();
    const int y0 = y + (height - 16 * shown.size()) / 2;
    for (int j = 0; j < shown.size(); ++j) {
        QLabel *label = shown.at(j);
        // A QRect built from two points includes both, so 25 to 84 is 60 pixels. The fixed size
        // from setText() still holds the label at 12 high.
        label->setGeometry(QRect(QPoint(25, y0 + 16 * j), QPoint(84, y0 + 16 * j + 15)));
        label->setAlignment(Qt::AlignCenter);
        label->show();
    }
    // labels() has left the second line out, so the loop did not touch it and it would stay
    // visible from an earlier, taller layout.
    if (m_cut && m_labels.at(1))
        m_labels.at(1)->hide();
}

void ProjectNameItem::setColor(int a, int b, int c)
{
    for (const QPointer<QLabel> &label : qAsConst(m_labels)) {
        if (label)
            label->setStyleSheet(QStringLiteral("color: ") + rgb(a, b, c));
    }
}
