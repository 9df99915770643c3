/*
 * Draws short texts that hold special symbols: raised 2 or 3 after an "m", a smaller "#", and
 * bitmaps chosen by a two-character prefix. A manager keeps the symbol classes in the order they
 * were registered, and FindFor returns the first whose CanDraw accepts the text; the caller then
 * calls Draw on it. Symbol objects are stateless shared statics that the manager points to but
 * does not own. DrawSymbolStartup must run before the manager or the bitmaps are used, and
 * DrawSymbolFinish undoes it.
 */
#include "drawsymbol/drawsymbol.h"

#include "vasto/vastoclasses.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <memory>

namespace {

// A plain pointer: the library's end frees it, whatever order the static objects go in.
TDrawSymbolManager *g_drawSymbolManager = nullptr;

struct DiaRow {
    char letter;
    const char *resource;
};
// The bitmaps are the project's own artwork (Resources/make-rebar-images.py).
const DiaRow kDiaRows[] = {{'A', ":/drawsymbol/SDIAA.bmp"}, {'B', ":/drawsymbol/SDIAB.bmp"},
                           {'C', ":/drawsymbol/SDIAC.bmp"}, {'D', ":/drawsymbol/SDIAD.bmp"},
                           {'G', ":/drawsymbol/SDIAG.bmp"}, {'L', ":/drawsymbol/SDIAL.bmp"},
                           {'N', ":/drawsymbol/SDIAN.bmp"}, {'Y', ":/drawsymbol/SDIAY.bmp"}};

// Alignment is 0 for left, 1 for right and 2 for centre; any other value is reported.
void checkAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2)
        VastoAssertionFailure("DrawSymbol", __LINE__);
}

bool isMarker(QChar c)
{
    return c == TMeterDrawSymbol::kSquareMarker || c == TMeterDrawSymbol::kCubeMarker;
}

// The font's size in its own unit, halved or scaled with rounding up.
QFont scaledFont(const QFont &font, int numerator, int denominator)
{
    // A font sized in pixels has a point size of -1, so the unit that is set gets scaled. Adding
    // denominator - 1 rounds up: 9 points halved gives (9 + 1) / 2 = 5, and a size of 1 never
    // drops to 0.
    QFont f = font;
    if (font.pointSize() > 0)
        f.setPointSize((font.pointSize() * numerator + denominator - 1) / denominator);
    else if (font.pixelSize() > 0)
        f.setPixelSize((font.pixelSize() * numerator + denominator - 1) / denominator);
    return f;
}

// The digit is measured as "3" for both markers, so square and cube take equal room. FitLine and
// DrawLine both rely on this width and must keep agreeing.
int markerWidth(QPainter *canvas)
{
    const QFont font = canvas->font();
    return QFontMetrics(font).horizontalAdvance(QLatin1Char('m')) +
           QFontMetrics(scaledFont(font, 1, 2)).horizontalAdvance(QLatin1Char('3'));
}

int unitWidth(QPainter *canvas, QChar c)
{
    if (isMarker(c))
        return markerWidth(canvas);
    return QFontMetrics(canvas->font()).horizontalAdvance(c);
}

// Turns each two-character unit into one marker character, so that a line break can never fall
// between the "m" and its digit. Capital "M2" and "M3" end up drawn with a small "m".
QString withMarkers(QString text)
{
    text.replace(QLatin1String("m2"), QString(TMeterDrawSymbol::kSquareMarker));
    text.replace(QLatin1String("M2"), QString(TMeterDrawSymbol::kSquareMarker));
    text.replace(QLatin1String("m3"), QString(TMeterDrawSymbol::kCubeMarker));
    text.replace(QLatin1String("M3"), QString(TMeterDrawSymbol::kCubeMarker));
    return text;
}

// Drops trailing spaces and control characters, including the line end that FitLine counted, so
// they are not drawn.
QString trimmedRight(const QString &text)
{
    int end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= 32)
        --end;
    return text.left(end);
}

} // namespace

TCustomDrawSymbol::~TCustomDrawSymbol() = default;

void TCustomDrawSymbol::Draw(QPainter *, int, const QRect &, int, const QString &) const {}

// ---- meter

const TCustomDrawSymbol *TMeterDrawSymbol::Class()
{
    static const TMeterDrawSymbol instance;
    return &instance;
}

bool TMeterDrawSymbol::CanDraw(const QString &text) const
{
    for (const char *s : {"m2", "m3", "M2", "M3", "#"})
        if (text.contains(QLatin1String(s)))
            return true;
    return false;
}

// Takes as many characters as fit. On entry width is the room available, on return the part used.
// With a width of 25 and characters 10 wide, it returns 2 and sets width to 20.
int TMeterDrawSymbol::FitLine(QPainter *canvas, const QString &text, int &width)
{
    int used = 0;
    int count = 0;
    while (count < text.size()) {
        // The line end counts as consumed but adds no width; a lone carriage return is measured
        // like any other character.
        if (text.at(count) == QLatin1Char('\r') && count + 1 < text.size() && text.at(count + 1) == QLatin1Char('\n')) {
            count += 2;
            break;
        }
        const int w = unitWidth(canvas, text.at(count));
        if (width - used < w)
            break;
        used += w;
        ++count;
    }
    width = used;
    return count;
}

// Draws one line with its top at y and returns its height and width. The painter's font is
// restored after each symbol, because later characters and the next FitLine measure with it.
void TMeterDrawSymbol::DrawLine(QPainter *canvas, const QString &line, int &height, int &lineWidth, int y, int x)
{
    const QFont font = canvas->font();
    const QFontMetrics normal(font);
    height = 0;
    lineWidth = 0;
    for (const QChar c : line) {
        if (isMarker(c)) {
            canvas->drawText(x + lineWidth, y + normal.ascent(), QStringLiteral("m"));
            const QFont small = scaledFont(font, 1, 2);
            canvas->setFont(small);
            // drawText takes a baseline, so using the small font's ascent puts the digit's top
            // level with the line's top, which raises it.
            canvas->drawText(x + lineWidth + normal.horizontalAdvance(QLatin1Char('m')), y + QFontMetrics(small).ascent(),
                             c == kSquareMarker ? QStringLiteral("2") : QStringLiteral("3"));
            canvas->setFont(font);
            height = qMax(height, normal.height());
            lineWidth += markerWidth(canvas);
        } else if (c == QLatin1Char('#')) {
            const QFont smaller = scaledFont(font, 7, 10);
            canvas->setFont(smaller);
            const QFontMetrics m(smaller);
            canvas->drawText(x + lineWidth, y + normal.ascent(), QStringLiteral("#"));
            canvas->setFont(font);
            height = qMax(height, m.height());
            // Advances by the normal font's width although the sign is drawn smaller, to match
            // what unitWidth measured.
            lineWidth += normal.horizontalAdvance(c);
        } else {
            canvas->drawText(x + lineWidth, y + normal.ascent(), QString(c));
            height = qMax(height, normal.height());
            lineWidth += normal.horizontalAdvance(c);
        }
    }
}

void TMeterDrawSymbol::Draw(QPainter *canvas, int, const QRect &rect, int alignment, const QString &text) const
{
    checkAlignment(alignment);
    QString rest = withMarkers(text);
    const int width = rect.width();
    int y = rect.top();
    for (;;) {
        int used = width;
        const int count = FitLine(canvas, rest, used);
        // Zero means the text is used up or the next character is wider than the rectangle;
        // stopping here keeps the loop from running forever.
        if (count <= 0)
            break;
        const QString line = trimmedRight(rest.left(count));
        int x = rect.left();
        // With a width of 100 and 60 used, right alignment shifts the line by 40 and centring by
        // 20.
        if (alignment == 1)
            x = rect.left() + width - used;
        else if (alignment == 2)
            x = rect.left() + (width - used) / 2;
        int height = 0;
        int lineWidth = 0;
        DrawLine(canvas, line, height, lineWidth, y, x);
        y += height;
        rest.remove(0, count);
    }
}

// ---- diameter

const TCustomDrawSymbol *TDiaDrawSymbol::Class()
{
    static const TDiaDrawSymbol instance;
    return &instance;
}

// Needs kPhi first and then a letter from the table, matched by case. An empty result means no
// match, which is also how CanDraw decides.
QString TDiaDrawSymbol::BitmapResource(const QString &text)
{
    if (text.size() < 2 || text.at(0) != kPhi)
        return QString();
    for (const DiaRow &row : kDiaRows)
        if (text.at(1) == QLatin1Char(row.letter))
            return QLatin1String(row.resource);
    return QString();
}

bool TDiaDrawSymbol::CanDraw(const QString &text) const
{
    return !BitmapResource(text).isEmpty();
}

void TDiaDrawSymbol::Draw(QPainter *canvas, int zoom, const QRect &rect, int alignment, const QString &text) const
{
    checkAlignment(alignment);
    const QString resource = BitmapResource(text);
    if (resource.isEmpty())
        return;
    const QImage bitmap(resource);
    if (bitmap.isNull())
        return;
    // One past the last column, unlike QRect::right(): for left 10 and width 100 this is 110,
    // while right() gives 109.
    const int rectRight = rect.left() + rect.width();
    int left = rect.left();
    if (alignment == 1)
        left = rectRight - bitmap.width();
    else if (alignment == 2)
        left = (rect.left() + rectRight - bitmap.width()) / 2;
    // Zoom is a percentage: a bitmap 20 pixels wide at 150 becomes 30.
    const int w = qRound(bitmap.width() * zoom / 100.0); // no figure rounded: pixels
    const int h = qRound(bitmap.height() * zoom / 100.0); // no figure rounded: pixels
    const QRect target(left, rect.top(), w, h);
    DrawBitmapRect(canvas, target, bitmap);
    // The prefix is replaced by the bitmap; only what follows it is written as text.
    const QString rest = text.mid(2);
    if (rest.isEmpty())
        return;
    QRect textRect;
    // Right-aligned text goes to the left of the bitmap and ends just before it; otherwise it
    // starts just after the bitmap.
    if (alignment == 1)
        textRect = QRect(QPoint(rect.left(), rect.top()), QPoint(target.left() - 1, rect.bottom()));
    else
        textRect = QRect(QPoint(target.left() + target.width(), rect.top()), QPoint(rect.right(), rect.bottom()));
    canvas->drawText(textRect, Qt::TextWordWrap | Qt::AlignTop | (alignment == 1 ? Qt::AlignRight : Qt::AlignLeft), rest);
}

void DrawBitmapRect(QPainter *canvas, const QRect &rect, const QImage &bitmap)
{
    // Format_RGB888 has no alpha channel, so the bitmap is painted opaque, stretched to the
    // rectangle.
    canvas->drawImage(rect, bitmap.convertToFormat(QImage::Format_RGB888));
}

// ---- manager

void TDrawSymbolManager::Register(const TCustomDrawSymbol *symbolClass)
{
    // Class() returns the same object each time, so comparing pointers is enough to keep a class
    // from being listed twice.
    if (!m_classes.contains(symbolClass))
        m_classes.append(symbolClass);
}

// Order decides when several classes accept a text: one with a diameter prefix that also contains
// "#" goes to the meter class, registered first. Returns null when none accepts it.
const TCustomDrawSymbol *TDrawSymbolManager::FindFor(const QString &text) const
{
    for (const TCustomDrawSymbol *c : m_classes)
        if (c->CanDraw(text))
            return c;
    return nullptr;
}

// Null before DrawSymbolStartup and after DrawSymbolFinish.
TDrawSymbolManager *DrawSymbolManager()
{
    return g_drawSymbolManager;
}

// Stays outside the unnamed namespace, since Q_INIT_RESOURCE declares an external function and
// does not work inside a namespace.
static void initDrawSymbolResources()
{
    Q_INIT_RESOURCE(drawsymbol);
}

static void cleanupDrawSymbolResources()
{
    Q_CLEANUP_RESOURCE(drawsymbol);
}

// Repeated calls do nothing and are not counted, so a single DrawSymbolFinish ends them all.
void DrawSymbolStartup()
{
    if (g_drawSymbolManager)
        return;
    initDrawSymbolResources();
    g_drawSymbolManager = new TDrawSymbolManager();
    g_drawSymbolManager->Register(TMeterDrawSymbol::Class());
    g_drawSymbolManager->Register(TDiaDrawSymbol::Class());
}

void DrawSymbolFinish()
{
    if (!g_drawSymbolManager)
        return;
    delete g_drawSymbolManager;
    // Clearing the pointer makes a second finish harmless and lets a later startup build a new
    // manager.
    g_drawSymbolManager = nullptr;
    cleanupDrawSymbolResources();
}
