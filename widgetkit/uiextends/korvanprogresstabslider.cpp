/*
 * Draws and drives three themed widgets from the text of their style sheets. The progress bar
 * scans its sheet for a margin and a chunk colour, then uses both to paint corner pixels over Qt's
 * own drawing. The tab widget moves font rules out of the sheet into a real QFont. The slider
 * replaces Qt's left-click handling with a step of fixed pixel length. The two scanners are free
 * functions that work on plain strings and fall back to the caller's previous value.
 */
#include "korvanprogresstabslider.h"

#include "themeengine/kvnthemeengine.h"

#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>

namespace kvnkit {

// Finds the bar's own block, then the first margin-top after it. "QProgressBar{margin-top: 8px;}"
// gives 8. A missing block, key or px unit returns the previous margin.
int progressBarTopMargin(const QString &sheet, int previous)
{
    static const QString name = QStringLiteral("QProgressBar");
    static const QString key = QStringLiteral("margin-top:");
    QString text = sheet;
    for (;;) {
        const int found = text.indexOf(name);
        if (found < 0)
            return previous;
        // Points at the second character after the name, which is the second colon in
        // "QProgressBar::chunk". A single-colon state such as "QProgressBar:horizontal" is
        // therefore not skipped.
        const int after = found + name.size() + 1;
        // A sub-control selector ("QProgressBar::chunk") is not the bar's own block.
        if (after < text.size() && text.at(after) == QLatin1Char(':')) {
            // Cutting the text past this name makes it shorter on each pass, so the loop must end.
            text = text.mid(found + name.size());
            continue;
        }
        const int at = text.indexOf(key, found);
        if (at < 0)
            return previous;
        const int start = at + key.size();
        // Without a semicolon the value runs to the end of the sheet. That is harmless for the
        // last rule in a block, since the number is cut at px: "8px}" still gives 8.
        const int end = text.indexOf(QLatin1Char(';'), start);
        QString value = text.mid(start, end < 0 ? -1 : end - start);
        value.remove(QLatin1Char(' '));
        const int px = value.indexOf(QLatin1String("px"));
        if (px < 0)
            return previous;
        return value.left(px).toInt();
    }
}

// Returns the chunk's colour as text. "rgb(51, 153, 255)" becomes "#3399ff", while a hex value or
// colour name comes back with its spaces removed. No chunk block or no background rule returns the
// previous colour.
QString progressBarChunkColour(const QString &sheet, const QString &previous)
{
    const int block = sheet.indexOf(QLatin1String("QProgressBar::chunk"));
    if (block < 0)
        return previous;
    QString value;
    bool found = false;
    // The colon is part of each key, so "background:" cannot match inside "background-color:". The
    // shorthand wins when both are present.
    for (const QLatin1String key : {QLatin1String("background:"), QLatin1String("background-color:")}) {
        const int at = sheet.indexOf(key, block);
        if (at < 0)
            continue;
        const int start = at + key.size();
        const int end = sheet.indexOf(QLatin1Char(';'), start);
        value = sheet.mid(start, end < 0 ? -1 : end - start);
        found = true;
        break;
    }
    if (!found)
        return previous;
    value.remove(QLatin1Char(' '));
    if (value.contains(QLatin1String("rgb"))) {
        const int open = value.indexOf(QLatin1Char('('));
        const int last = value.size() - 1;
        if (open >= 0 && open < last) {
            // Takes what lies between the opening bracket and the last character, which is
            // expected to be the closing bracket. A fourth part, the alpha of an rgba colour, is
            // accepted but dropped.
            const QStringList parts = value.mid(open + 1, last - open - 1).split(QLatin1Char(','));
            if (parts.size() >= 3)
                return QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()).name();
        }
    }
    return value;
}

} // namespace kvnkit

class KorvanProgressBarPrivate {
public:
    // These starting values remain in force until a sheet supplies its own, as the scanners are
    // given them as the fallback.
    QString chunkColour = QStringLiteral("#000000");
    int topMargin = 20;
};

KorvanProgressBar::KorvanProgressBar(QWidget *parent)
    : QProgressBar(parent)
    , d(new KorvanProgressBarPrivate)
{
    onThemeChanged();
}

KorvanProgressBar::~KorvanProgressBar() = default;

QString KorvanProgressBar::chunkColour() const { return d->chunkColour; }
int KorvanProgressBar::topMargin() const { return d->topMargin; }

void KorvanProgressBar::onThemeChanged()
{
    const QString sheet = getQssString(this);
    setStyleSheet(sheet);
    d->chunkColour = kvnkit::progressBarChunkColour(sheet, d->chunkColour);
    d->topMargin = kvnkit::progressBarTopMargin(sheet, d->topMargin);
}

void KorvanProgressBar::paintEvent(QPaintEvent *event)
{
    QProgressBar::paintEvent(event);
    // The left corners need some progress and the right ones a full bar. At 0 of 100 nothing is
    // added, at 40 the left side, at 100 both.
    const bool start = value() > minimum();
    const bool end = value() == maximum();
    if (!start && !end)
        return;
    // Rounds off the chunk's corners that the sheet's border leaves square.
    const int m = d->topMargin, w = width(), h = height();
    QPainter painter(this);
    painter.setPen(QColor(d->chunkColour));
    if (start) {
        const QPoint points[] = {{5, m + 1}, {4, m + 1}, {3, m + 1}, {2, m + 2}, {1, m + 3}, {1, m + 4},
                                 {1, m + 5}, {1, h - 6}, {1, h - 5}, {1, h - 4}, {2, h - 3}, {3, h - 2},
                                 {4, h - 2}, {5, h - 2}};
        painter.drawPoints(points, int(sizeof points / sizeof *points));
    }
    if (end) {
        // Mirrors the left-hand points: x becomes w - 1 - x. In a bar 200 wide, columns 1 to 5 map
        // to 198 to 194. Both sets start below the top margin, where the chunk begins.
        const QPoint points[] = {{w - 6, m + 1}, {w - 5, m + 1}, {w - 4, m + 1}, {w - 3, m + 2}, {w - 2, m + 3},
                                 {w - 2, m + 4}, {w - 2, m + 5}, {w - 2, h - 6}, {w - 2, h - 5}, {w - 2, h - 4},
                                 {w - 3, h - 3}, {w - 4, h - 2}, {w - 5, h - 2}, {w - 6, h - 2}};
        painter.drawPoints(points, int(sizeof points / sizeof *points));
    }
}

KorvanTabWidget::KorvanTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    if (QStyle *style = getStyle(ScrollStyle, this))
        setStyle(style);
    // Set before the sheet is applied, because Qt evaluates property selectors when it polishes
    // the widget.
    setProperty("north", true);
    parseSetStylesheet();
}

KorvanTabWidget::~KorvanTabWidget() = default;

void KorvanTabWidget::setTabPosition(QTabWidget::TabPosition position)
{
    QTabWidget::setTabPosition(position);
    // Only the new direction is raised; an earlier one stays for the sheet's selectors.
    switch (position) {
    case QTabWidget::North:
        setProperty("north", true);
        break;
    case QTabWidget::South:
        setProperty("south", true);
        setProperty("north", false);
        break;
    case QTabWidget::West:
        setProperty("west", true);
        setProperty("north", false);
        break;
    case QTabWidget::East:
        setProperty("east", true);
        setProperty("north", false);
        break;
    }
    // Applying the sheet again makes Qt re-evaluate the selectors against the changed properties;
    // setting a property alone does not restyle the widget.
    parseSetStylesheet();
}

void KorvanTabWidget::parseSetStylesheet()
{
    QString sheet = getQssString(this);
    // Matches whole pixel sizes alone: "font-size: 12px;" captures 12. A size in points stays in
    // the sheet, and the font's size is then left as it was.
    static const QRegularExpression sizeRule(QStringLiteral("(font-size:)(\\s*)(\\d+)(px;)"));
    static const QRegularExpression familyRule(QStringLiteral("(font-family:((?!;).)*)(\\s*)"));
    const QRegularExpressionMatch size = sizeRule.match(sheet);
    const QRegularExpressionMatch family = familyRule.match(sheet);
    QString sizeText, familyText;
    if (size.hasMatch()) {
        sizeText = size.captured(3);
        sheet.remove(size.captured(0));
    }
    if (family.hasMatch()) {
        familyText = family.captured(0);
        // Removes each identical occurrence, but a rule naming another family stays in the sheet.
        // The match stops before the semicolon, which is left behind.
        sheet.remove(familyText);
    }
    setStyleSheet(sheet);
    // The sheet's font would not reach the tab bar's text metrics; a real font does.
    QFont font = familyText.isEmpty() ? this->font() : QFont(familyText.section(QLatin1Char(':'), 1, 1));
    const int pixels = sizeText.toInt();
    if (pixels > 0)
        font.setPixelSize(pixels);
    setFont(font);
}

void KorvanTabWidget::onThemeChanged() { setStyleSheet(getQssString(this)); }

class KorvanSliderPrivate {
public:
    int stepPixels = 14;
    int stepCount = 1;
    Qt::Orientation orientation = Qt::Horizontal;
};

KorvanSlider::KorvanSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
    , d(new KorvanSliderPrivate)
{
    d->orientation = orientation;
    if (orientation == Qt::Horizontal)
        setMinimumHeight(30);
    else
        setMinimumWidth(30);
    // The press handler takes value() times the pixels per unit as the handle's position, which
    // relies on the minimum being 0.
    setRange(0, 100);
    if (QStyle *style = getStyle(SliderStyle, this))
        setStyle(style);
}

KorvanSlider::~KorvanSlider() = default;

void KorvanSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    const bool horizontal = d->orientation == Qt::Horizontal;
    const int across = horizontal ? event->pos().y() : event->pos().x();
    // The groove band lies within the 30 pixel minimum thickness set in the constructor. A left
    // press outside 4 to 25 is dropped and does not reach QSlider.
    if (across < 4 || across > 25)
        return;
    const int length = horizontal ? width() : height();
    setPageStep(length / d->stepPixels);
    // An empty range would make the division below fail to give a usable scale, and a zero length
    // would make the step infinite.
    if (maximum() == minimum() || length <= 0)
        return;
    const double perUnit = double(length) / (maximum() - minimum());
    const int along = horizontal ? event->pos().x() : event->pos().y();
    // Vertical sliders grow upwards while y grows downwards, so the handle's position is measured
    // from the far end.
    const bool increase = horizontal ? value() * perUnit < along : length - value() * perUnit > along;
    const double step = double(d->stepPixels * d->stepCount) / perUnit;
    // With width 200, range 0 to 100 and value 50, a unit is 2 pixels and the step 7. A click at x
    // 150 gives 58, one at x 60 gives 43. setValue clamps the result to the range.
    const double next = increase ? value() + step + 1 : value() - step;
    setValue(int(next));
}
