#pragma once
// Texts with construction symbols a plain font shows badly: unit texts with superscript
// exponents ("m2", "m3") and rebar grade symbols (a diameter sign and a grade letter, drawn from
// small bitmaps). Each kind is a class used through its class object; a process-wide manager
// lists the classes. Rectangles are left, top, right, bottom (QRect's right() + 1 is the right
// edge here); zoom is a percentage; alignment 0 left, 1 right, 2 centre.
#include <QChar>
#include <QImage>
#include <QRect>
#include <QString>
#include <QVector>

class QPainter;

class TCustomDrawSymbol {
public:
    virtual ~TCustomDrawSymbol();
    virtual void Draw(QPainter *canvas, int zoom, const QRect &rect, int alignment, const QString &text) const;
    virtual bool CanDraw(const QString &text) const = 0;
};

class TMeterDrawSymbol : public TCustomDrawSymbol {
public:
    static const TCustomDrawSymbol *Class();
    void Draw(QPainter *canvas, int zoom, const QRect &rect, int alignment, const QString &text) const override;
    bool CanDraw(const QString &text) const override;

    // The markers that stand for "m2" and "m3" while a text is measured and drawn.
    static constexpr QChar kSquareMarker = QChar(0xE002);
    static constexpr QChar kCubeMarker = QChar(0xE003);
    // How many characters of text fit into width (which becomes the width used); a CR LF ends
    // the line and is counted.
    static int FitLine(QPainter *canvas, const QString &text, int &width);
    static void DrawLine(QPainter *canvas, const QString &line, int &height, int &lineWidth, int y, int x);
};

class TDiaDrawSymbol : public TCustomDrawSymbol {
public:
    static const TCustomDrawSymbol *Class();
    void Draw(QPainter *canvas, int zoom, const QRect &rect, int alignment, const QString &text) const override;
    bool CanDraw(const QString &text) const override;

    // The Greek capital Phi that starts every grade symbol.
    static constexpr QChar kPhi = QChar(0x03A6);
    // The resource path of the bitmap for a text's prefix, empty when the text has none.
    static QString BitmapResource(const QString &text);
};

class TDrawSymbolManager {
public:
    // Adds the class unless it is listed.
    void Register(const TCustomDrawSymbol *symbolClass);
    int Count() const { return m_classes.size(); }
    const TCustomDrawSymbol *Items(int index) const { return m_classes.at(index); }
    // The first class that can draw the text, or null.
    const TCustomDrawSymbol *FindFor(const QString &text) const;

private:
    QVector<const TCustomDrawSymbol *> m_classes;
};

// Stretches the image into the rectangle.
void DrawBitmapRect(QPainter *canvas, const QRect &rect, const QImage &bitmap);

// The process's manager; null before the unit's start and after its end.
TDrawSymbolManager *DrawSymbolManager();
void DrawSymbolStartup();
void DrawSymbolFinish();
