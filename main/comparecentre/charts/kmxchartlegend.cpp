/*
 * Builds the entries from a data source, places them on the owner widget and handles presses on
 * them. reloadData() makes a label, a web view and a colour per entry, in lists sharing one index;
 * layout() then positions and shows them, so it has to follow each reload. A press is matched to
 * its index by eventFilter(), which switches the colour and then informs the delegate. The widgets
 * belong to the owner in Qt terms, so the lists hold guarded pointers.
 */
#include "kmxchartlegend.h"

#include "ikmxhistogramdatasource.h"
#include "kmxchartlegenddatasource.h"
#include "kmxchartlegenddelegate.h"
#include "kmxcharttext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QUrl>
#include <QWebFrame>
#include <QWebView>

namespace {

// One line; ten tabs and a blank before every element.
const QString &boxPageTemplate()
{
    // Built on first use and then shared. The black in it is a placeholder that boxPage()
    // replaces, in the background and the border alike.
    static const QString page = [] {
        const QString in = QStringLiteral("\t\t\t\t\t\t\t\t\t\t ");
        return in + QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">") +
               in + QStringLiteral("<head>") +
               in + QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />") +
               in + QStringLiteral("<title>001</title>") +
               in + QStringLiteral("<style type=\"text/css\">body { margin:0px; padding:0px;} "
                                   ".name {width:21px; height:8px; background:#000000; border: 2px solid "
                                   "#000000;border-top-left-radius: 2px; border-top-right-radius: 2px; "
                                   "border-bottom-left-radius: 2px; border-bottom-right-radius: 2px;"
                                   "cursor: pointer;}</style>") +
               QStringLiteral("</head>") +
               in + QStringLiteral("<body>") +
               in + QStringLiteral("<div class=\"name\"></div>") +
               QStringLiteral("</body></html>");
    }();
    return page;
}

QString entryText(const QString &text)
{
    // Six characters are kept whole, while seven become five and three dots: ABCDEFG turns into
    // ABCDE... on the label.
    if (kmxchart::charCount(text) > 6)
        return kmxchart::leftChars(text, 5) + QStringLiteral("...");
    return text;
}

} // namespace

KMXChartLegend::KMXChartLegend(QObject *parent, QWidget *owner) : QObject(parent), m_owner(owner)
{
    fillChartPalette(m_palette);
}

KMXChartLegend::~KMXChartLegend()
{
    clearEntries();
    if (m_ownsSource)
        delete m_source;
}

QLabel *KMXChartLegend::label(int i) const
{
    return m_labels.value(i);
}

QWebView *KMXChartLegend::box(int i) const
{
    return m_boxes.value(i);
}

QString KMXChartLegend::boxPage(const QColor &colour)
{
    QString page = boxPageTemplate();
    page.replace(QStringLiteral("#000000"), kmxchart::colourName(colour));
    return page;
}

void KMXChartLegend::setDataSource(KMXChartLegendDataSource *source, bool owns)
{
    if (source != m_source && m_ownsSource)
        delete m_source;
    m_source = source;
    m_ownsSource = owns;
}

void KMXChartLegend::clearEntries()
{
    for (int i = m_labels.size() - 1; i >= 0; --i) {
        if (QLabel *label = m_labels.at(i)) {
            // The filter comes off first, so events sent while the label is being destroyed no
            // longer reach this object.
            label->removeEventFilter(this);
            delete label;
        }
    }
    m_labels.clear();
    for (int i = m_boxes.size() - 1; i >= 0; --i)
        delete m_boxes.at(i).data();
    m_boxes.clear();
    m_colours.clear();
}

void KMXChartLegend::setBoxColour(QWebView *box, const QColor &colour)
{
    if (box)
        box->setHtml(boxPage(colour), QUrl());
}

// The old entries go even when there is no source or owner, which leaves the legend empty. Entries
// start switched on, with the palette repeating after its last colour.
void KMXChartLegend::reloadData()
{
    clearEntries();
    if (!m_source || !m_owner)
        return;
    const int n = qMax(0, m_source->count());
    const QFont font = kmxchart::uiFont(12);
    for (int i = 0; i < n; ++i) {
        const QString text = m_source->text(i);
        auto *label = new QLabel(m_owner);
        label->setCursor(Qt::PointingHandCursor);
        QPalette palette = label->palette();
        palette.setColor(QPalette::All, QPalette::WindowText, QColor(0x33, 0x33, 0x33));
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(font);
        // The full text, since the label itself may show a shortened one.
        label->setToolTip(text);
        label->setText(entryText(text));
        label->installEventFilter(this);
        m_labels.append(label);

        auto *box = new QWebView(m_owner);
        box->setCursor(Qt::PointingHandCursor);
        box->installEventFilter(this);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
        box->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
        m_boxes.append(box);
        setBoxColour(box, m_palette.at(i % m_palette.size()));
    }
    // m_colours records what each box shows now; toggleEntry() reads the on or off state from it.
    for (int i = 0; i < n; ++i)
        m_colours.append(m_palette.at(i % m_palette.size()));
}

void KMXChartLegend::layout()
{
    if (!m_source)
        return;
    // Only the entries the last reload made are placed, whatever the source says now.
    const int n = m_labels.size();
    // Up to eight entries share one row. From nine on, six stay in the first and the others go to
    // the second, so nine become 6 and 3.
    if (n < 9) {
        layoutRow(0, n, 70);
    } else {
        layoutRow(0, 6, 70);
        layoutRow(6, n, 90);
    }
}

void KMXChartLegend::layoutRow(int from, int to, int y)
{
    if (!m_owner || to <= from)
        return;
    // Must be the font given to the labels in reloadData(), otherwise the measured widths would
    // not fit their text.
    const QFontMetrics metrics(kmxchart::uiFont(12));
    QVector<int> widths;
    int total = 0;
    for (int i = from; i < to; ++i) {
        const int w = m_labels.at(i) ? metrics.horizontalAdvance(m_labels.at(i)->text()) : 0;
        widths.append(w);
        // An entry is a box of 25, a gap of 5, its text and a gap of 10. Text widths of 40 and 60
        // total 180, so in an owner 400 wide the entries start at 110 and 190.
        total += w + 40;
    }
    if (to - from == 1)
        total -= 10;
    int x = (m_owner->width() - total) / 2;
    for (int i = from; i < to; ++i) {
        const int w = widths.at(i - from);
        if (QWebView *box = m_boxes.at(i)) {
            box->setGeometry(x, y, 25, 12);
            box->show();
        }
        if (QLabel *label = m_labels.at(i)) {
            label->setGeometry(x + 30, y, w, 12);
            label->show();
        }
        x += w + 40;
    }
}

bool KMXChartLegend::eventFilter(QObject *watched, QEvent *event)
{
    // Without a delegate a press changes nothing, not even the box colour.
    if (event->type() == QEvent::MouseButtonPress && m_delegate) {
        int index = -1;
        for (int i = 0; i < m_labels.size() && index < 0; ++i) {
            if (m_labels.at(i) == watched || m_boxes.at(i) == watched)
                index = i;
        }
        const int count = m_source ? m_source->count() : 0;
        // With no entries left in the source there is nothing to switch.
        if (index >= 0 && count > 0) {
            // The entry switches first, so a delegate that asks for currentColour() gets the new
            // one. The source may have shrunk since the reload; the remainder keeps the reported
            // index within it, as 5 with a count of 4 becomes 1.
            toggleEntry(index);
            m_delegate->legendEntryClicked(index % count);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KMXChartLegend::toggleEntry(int i)
{
    if (i < 0 || i >= m_colours.size())
        return;
    // The colour itself is the state. This works because the off grey is not in the palette; a
    // palette colour equal to it could not be switched off.
    const QColor next = m_colours.at(i) == offColour() ? m_palette.at(i % m_palette.size()) : offColour();
    m_colours[i] = next;
    setBoxColour(m_boxes.at(i), next);
}
