// The draw symbols painting into offscreen images.
#include "drawsymbol/drawsymbol.h"
#include "vasto/vastoerror.h"
#include "ktestsupport.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace drawsymbol_test {

void ensureApplication()
{
    ktest::application<QGuiApplication>("drawsymbol_test");
    DrawSymbolStartup();
}

// A white picture with a painter already open on it. The image is declared before the painter, so
// it is destroyed after it and the painter never outlives its target.
struct Canvas {
    QImage image{240, 80, QImage::Format_RGB32};
    QPainter painter;
    Canvas()
    {
        // The application object must exist before any font is used, so this comes ahead of the
        // painter's font calls.
        ensureApplication();
        image.fill(Qt::white);
        painter.begin(&image);
        QFont font = painter.font();
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::black);
    }
    // KMX_SHOT_DIR keeps the picture for a look.
    QImage done(const char *shot = nullptr)
    {
        // Painting ends first, so the picture is complete and has no active painter when it is
        // saved and returned.
        painter.end();
        const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
        if (shot && !dir.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(dir).filePath(QString::fromLatin1(shot))));
        }
        return image;
    }
};

// The inked pixels' box within columns from..to (exclusive); empty without ink.
QRect inkBox(const QImage &image, int from, int to, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height();
    // The null rectangle united with the first inked pixel becomes that pixel, then grows: ink at
    // (3, 5) and (7, 9) gives left 3, top 5, right 7, bottom 9. Greys of 128 and above, such as
    // pale smoothed edges, do not count.
    QRect box;
    for (int y = top; y < bottom; ++y)
        for (int x = from; x < to && x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(DrawSymbolMeter, TheExponentOfTenCubicMetresIsSmallAndRaised)
{
    Canvas c;
    // The columns are split by the font's own advances, so the checks hold whichever font the
    // machine supplies.
    const QFontMetrics m(c.painter.font());
    const int tenWidth = m.horizontalAdvance(QStringLiteral("10"));
    const int mWidth = m.horizontalAdvance(QLatin1Char('m'));
    TMeterDrawSymbol::Class()->Draw(&c.painter, 100, QRect(0, 0, 240, 80), 0, QStringLiteral("10m3"));
    const QImage image = c.done("drawsymbol-10m3.png");
    const QRect digits = inkBox(image, 0, tenWidth);
    const QRect exponent = inkBox(image, tenWidth + mWidth, image.width());
    ASSERT_FALSE(digits.isEmpty());
    ASSERT_FALSE(exponent.isEmpty());
    // With digits 20 pixels high, the exponent must be under 14 high, start at most one row below
    // their top and end more than 6 rows above their bottom.
    EXPECT_LT(exponent.height(), digits.height() * 7 / 10);
    EXPECT_LE(exponent.top(), digits.top() + 1);
    EXPECT_LT(exponent.bottom(), digits.bottom() - digits.height() / 3);
    EXPECT_FALSE(inkBox(image, tenWidth, tenWidth + mWidth).isEmpty());
}

TEST(DrawSymbolMeter, TheHashSignIsSmallerThanTheDigits)
{
    Canvas c;
    const QFontMetrics m(c.painter.font());
    const int numberWidth = m.horizontalAdvance(QStringLiteral("32.5"));
    TMeterDrawSymbol::Class()->Draw(&c.painter, 100, QRect(0, 0, 240, 80), 0, QStringLiteral("32.5#"));
    const QImage image = c.done();
    const QRect digits = inkBox(image, 0, m.horizontalAdvance(QStringLiteral("32")));
    const QRect hash = inkBox(image, numberWidth, image.width());
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_LT(hash.height(), digits.height());
}

TEST(DrawSymbolMeter, ANarrowerRectangleThanTheFirstCharacterDrawsNothing)
{
    Canvas c;
    // No first character fits into 3 pixels. The whole picture is searched, so ink spilling out of
    // the rectangle would fail as well.
    TMeterDrawSymbol::Class()->Draw(&c.painter, 100, QRect(0, 0, 3, 80), 0, QStringLiteral("W m2"));
    EXPECT_TRUE(inkBox(c.done(), 0, 240).isEmpty());
}

TEST(DrawSymbolMeter, CarriageReturnLineFeedStartsALineAndRightAlignmentEndsEachAtTheEdge)
{
    Canvas c;
    const QFontMetrics m(c.painter.font());
    const QRect rect(20, 0, 200, 80);
    TMeterDrawSymbol::Class()->Draw(&c.painter, 100, rect, 1, QStringLiteral("A\r\nB m2"));
    const QImage image = c.done("drawsymbol-two-lines.png");
    // Each line is expected in its own band of one font height; the empty band below shows that CR
    // LF makes one break, not two.
    const QRect first = inkBox(image, 0, 240, 0, m.height());
    const QRect second = inkBox(image, 0, 240, m.height(), 2 * m.height());
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(inkBox(image, 0, 240, 2 * m.height(), 80).isEmpty());
    // The edge is 20 + 200 = 220, while QRect's right() would say 219. Ink may stop up to 5 pixels
    // short, since a glyph can have blank space at its side.
    const int edge = rect.left() + rect.width();
    for (const QRect &line : {first, second}) {
        EXPECT_LE(line.right(), edge);
        EXPECT_GE(line.right(), edge - 5);
    }
    // Both lines end at the same edge, so the longer one must start further left.
    EXPECT_LT(second.left(), first.left());
}

TEST(DrawSymbolMeter, AnAlignmentOutsideZeroToTwoIsAnInternalError)
{
    Canvas c;
    EXPECT_THROW(TMeterDrawSymbol::Class()->Draw(&c.painter, 100, QRect(0, 0, 100, 20), 3, QStringLiteral("m2")),
                 EAssertionFailed);
    c.done();
}

TEST(DrawSymbolDiameter, AGradeSymbolDrawsItsBitmapScaledWithTheTextBeside)
{
    Canvas c;
    const QString text = QString(TDiaDrawSymbol::kPhi) + QStringLiteral("C12");
    TDiaDrawSymbol::Class()->Draw(&c.painter, 200, QRect(0, 0, 240, 80), 0, text);
    const QImage image = c.done("drawsymbol-rebar-c12.png");
    const QImage bitmap(QStringLiteral(":/drawsymbol/SDIAC.bmp"));
    ASSERT_EQ(bitmap.size(), QSize(13, 13));
    // At zoom 200 each bitmap pixel covers a 2 by 2 block: pixel (12, 12) lands on columns and
    // rows 24 and 25. Only dark against light is compared.
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x)
            for (int d = 0; d < 2; ++d)
                ASSERT_EQ(qGray(image.pixel(2 * x + d, 2 * y + d)) < 128, qGray(bitmap.pixel(x, y)) < 128) << x << "," << y;
    // The scaled bitmap is 26 pixels square, so nothing may be inked beneath it and the text must
    // begin to its right.
    EXPECT_TRUE(inkBox(image, 0, 26, 26, 80).isEmpty());
    EXPECT_FALSE(inkBox(image, 26, 240).isEmpty());
}

TEST(DrawSymbolDiameter, OnlyTheEightPrefixesAreGradeSymbols)
{
    const TCustomDrawSymbol *dia = TDiaDrawSymbol::Class();
    for (char letter : QByteArray("ABCDGLNY"))
        EXPECT_TRUE(dia->CanDraw(QString(TDiaDrawSymbol::kPhi) + QLatin1Char(letter) + QStringLiteral("12"))) << letter;
    // The last text is cut down to a bare "C", a grade letter without its Phi.
    for (const QString &text : {QString(TDiaDrawSymbol::kPhi) + QStringLiteral("X12"), QStringLiteral("C12"), QString(),
                                QString(TDiaDrawSymbol::kPhi), QStringLiteral("ΦC").mid(1)})
        EXPECT_FALSE(dia->CanDraw(text)) << text.toStdString();
    const TCustomDrawSymbol *meter = TMeterDrawSymbol::Class();
    for (const char *text : {"m2", "10M3", "32#", "m3"})
        EXPECT_TRUE(meter->CanDraw(QLatin1String(text))) << text;
    for (const char *text : {"m", "m4", "M", ""})
        EXPECT_FALSE(meter->CanDraw(QLatin1String(text))) << text;
}

TEST(DrawSymbolManager, RegisteringAClassTwiceKeepsOneEntry)
{
    // A local manager starts empty, so the count does not depend on what the process-wide one
    // lists.
    TDrawSymbolManager manager;
    manager.Register(TMeterDrawSymbol::Class());
    manager.Register(TDiaDrawSymbol::Class());
    manager.Register(TMeterDrawSymbol::Class());
    ASSERT_EQ(manager.Count(), 2);
    EXPECT_EQ(manager.FindFor(QStringLiteral("5m2")), TMeterDrawSymbol::Class());
    EXPECT_EQ(manager.FindFor(QString(TDiaDrawSymbol::kPhi) + QStringLiteral("A8")), TDiaDrawSymbol::Class());
    EXPECT_EQ(manager.FindFor(QStringLiteral("plain")), nullptr);
}

} // namespace drawsymbol_test
