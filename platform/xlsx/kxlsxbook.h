#pragma once
// An xlsx workbook (Office Open XML spreadsheet) written with QuaZip: sheets of string cells
// with formats, row heights, column widths and the page settings the exports use. Texts are
// Unicode; colours are the default palette's indices or RGB values.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class KXlsxFont {
public:
    void setBold(bool bold = true) { m_bBold = bold; }
    bool bold() const { return m_bBold; }

private:
    bool m_bBold = false;
};

class KXlsxFormat {
public:
    enum HAlign { AlignGeneral, AlignLeft, AlignCenter, AlignRight };
    enum VAlign { VAlignBottom, VAlignTop, VAlignCenter };

    void setAlignH(HAlign align) { m_hAlign = align; }
    void setAlignV(VAlign align) { m_vAlign = align; }
    // A solid fill of the palette colour.
    void setSolidFill(int paletteIndex) { setSolidFillRgb(paletteRgb(paletteIndex)); }
    void setSolidFillRgb(unsigned rgb)
    {
        m_bFill = true;
        m_nFill = rgb & 0xFFFFFF;
    }
    void setThinBorder() { m_bBorder = true; }
    // A thin line from the top-left to the bottom-right corner.
    void setThinDiagonalDown() { m_bDiagonal = true; }
    void setWrap() { m_bWrap = true; }
    void setIndent(int level) { m_nIndent = qBound(0, level, 15); }
    void setFont(KXlsxFont *font) { m_pFont = font; }
    KXlsxFont *font() const { return m_pFont; }
    // The RGB value of a palette index; white for an unknown one.
    static unsigned paletteRgb(int index);
    // The format's parts as one text: equal texts share one style.
    QString key() const;

private:
    friend class KXlsxBook;
    HAlign m_hAlign = AlignGeneral;
    VAlign m_vAlign = VAlignBottom;
    bool m_bFill = false;
    unsigned m_nFill = 0xFFFFFF;
    bool m_bBorder = false;
    bool m_bDiagonal = false;
    bool m_bWrap = false;
    int m_nIndent = 0;
    KXlsxFont *m_pFont = nullptr;
};

class KXlsxBook;

class KXlsxSheet {
public:
    // Rows and columns from 0.
    bool writeString(int row, int col, const QString &text, KXlsxFormat *format = nullptr);
    void setRowHeight(int row, double points);
    void setColumnWidth(int col, double characters);
    void showGridLines() { m_bGrid = true; }
    void centerOnPage() { m_bCentered = true; }

private:
    friend class KXlsxBook;
    struct Cell {
        QString text;
        int style = 0;
    };
    explicit KXlsxSheet(KXlsxBook *book, const QString &name)
        : m_pBook(book)
        , m_strName(name)
    {
    }
    KXlsxBook *m_pBook;
    QString m_strName;
    QMap<int, QMap<int, Cell>> m_cells;
    QMap<int, double> m_heights;
    QMap<int, double> m_widths;
    bool m_bGrid = false;
    bool m_bCentered = false;
};

class KXlsxBook {
public:
    explicit KXlsxBook(const QString &path);
    ~KXlsxBook();
    KXlsxBook(const KXlsxBook &) = delete;
    KXlsxBook &operator=(const KXlsxBook &) = delete;

    bool isValid() const { return !m_strPath.isEmpty(); }
    // A name a spreadsheet refuses (too long, a character of "[]:*?/\", a repeat) is made valid.
    KXlsxSheet *addSheet(const QString &name);
    KXlsxFormat *addFormat();
    KXlsxFont *addFont();
    // Writes the file; false (and no file left behind) when that fails.
    bool save();
    QString errorText() const { return m_strError; }

    static QString validSheetName(const QString &name, const QStringList &taken);

private:
    friend class KXlsxSheet;
    int styleOf(const KXlsxFormat *format);
    QByteArray stylesXml() const;
    QByteArray sheetXml(const KXlsxSheet &sheet) const;

    QString m_strPath;
    QStringList m_lstNames;
    QList<std::shared_ptr<KXlsxSheet>> m_lstSheets;
    QList<std::shared_ptr<KXlsxFormat>> m_lstFormats;
    QList<std::shared_ptr<KXlsxFont>> m_lstFonts;
    // Style 0 is the default; each distinct format after it.
    QStringList m_lstStyleKeys;
    QList<KXlsxFormat> m_lstStyles;
    QString m_strError;
    bool m_bSaved = false;
};
