#pragma once
// A workbook: sheets of text, number and boolean cells with formats, row heights, column widths,
// merged ranges, pictures and the page settings the exports use. Texts are Unicode; colours are
// the default palette's indices or RGB values. It is written as an xlsx package (Office Open XML,
// with QuaZip) or in the binary xls form (BIFF8 records in a compound document), by the kind it
// was made with. An xlsx book may also be loaded from an existing
// package; saving it then adds the new sheets to that package and keeps everything it held.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class KXlsxFont {
public:
    void setBold(bool bold = true) { m_bBold = bold, ++m_nVersion; }
    bool bold() const { return m_bBold; }
    void setItalic(bool v = true) { m_bItalic = v, ++m_nVersion; }
    void setStrikeOut(bool v = true) { m_bStrike = v, ++m_nVersion; }
    void setUnderline(bool v = true) { m_bUnderline = v, ++m_nVersion; }
    void setName(const QString &name) { m_strName = name, ++m_nVersion; }
    // Points; 0 keeps the default size.
    void setSize(double points) { m_dSize = points, ++m_nVersion; }
    // An RGB value; -1 is automatic (black).
    void setColor(int rgb) { m_nColor = rgb < 0 ? -1 : (rgb & 0xFFFFFF), ++m_nVersion; }
    QString key() const;

private:
    friend class KXlsxBook;
    // Counts changes, so a book can reuse the style it found for this font unchanged.
    unsigned m_nVersion = 0;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bStrike = false;
    bool m_bUnderline = false;
    QString m_strName;
    double m_dSize = 0;
    int m_nColor = -1;
};

class KXlsxFormat {
public:
    enum HAlign { AlignGeneral, AlignLeft, AlignCenter, AlignRight, AlignJustify };
    enum VAlign { VAlignBottom, VAlignTop, VAlignCenter, VAlignJustify };
    enum Border { BorderNone = 0, BorderThin = 1, BorderMedium = 2, BorderThick = 5 };
    enum Side { Left, Right, Top, Bottom };

    void setAlignH(HAlign align) { m_hAlign = align, ++m_nVersion; }
    void setAlignV(VAlign align) { m_vAlign = align, ++m_nVersion; }
    // A solid fill of the palette colour.
    void setSolidFill(int paletteIndex) { setSolidFillRgb(paletteRgb(paletteIndex)); }
    void setSolidFillRgb(unsigned rgb)
    {
        m_bFill = true;
        m_nFill = rgb & 0xFFFFFF;
        ++m_nVersion;
    }
    void setThinBorder()
    {
        for (int &b : m_borders)
            b = BorderThin;
        ++m_nVersion;
    }
    void setBorder(Side side, Border style) { m_borders[side] = style, ++m_nVersion; }
    // A thin line from the top-left to the bottom-right corner.
    void setThinDiagonalDown() { m_bDiagonal = true, ++m_nVersion; }
    void setWrap(bool wrap = true) { m_bWrap = wrap, ++m_nVersion; }
    void setIndent(int level) { m_nIndent = qBound(0, level, 15), ++m_nVersion; }
    void setFont(KXlsxFont *font) { m_pFont = font, ++m_nVersion; }
    KXlsxFont *font() const { return m_pFont; }
    // A spreadsheet number format ("0.00", "0.00%", "#,##0"); empty is General. The value a cell
    // holds stays the number written; the format decides the digits a reader shows.
    void setNumberFormat(const QString &format) { m_strNumberFormat = format, ++m_nVersion; }
    QString numberFormat() const { return m_strNumberFormat; }
    // The built-in id of a format every spreadsheet knows without a definition; -1 for another.
    static int builtinNumberFormatId(const QString &format);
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
    int m_borders[4] = {BorderNone, BorderNone, BorderNone, BorderNone};
    bool m_bDiagonal = false;
    bool m_bWrap = false;
    int m_nIndent = 0;
    QString m_strNumberFormat;
    KXlsxFont *m_pFont = nullptr;
    unsigned m_nVersion = 0;
};

class KXlsxBook;

class KXlsxSheet {
public:
    // Rows and columns from 0.
    bool writeString(int row, int col, const QString &text, KXlsxFormat *format = nullptr);
    bool writeNumber(int row, int col, double value, KXlsxFormat *format = nullptr);
    bool writeBool(int row, int col, bool value, KXlsxFormat *format = nullptr);
    // Gives a cell a format and keeps its value.
    bool setCellFormat(int row, int col, KXlsxFormat *format);
    void setRowHeight(int row, double points);
    void setColumnWidth(int col, double characters);
    void showGridLines() { m_bGrid = true; }
    void centerOnPage() { m_bCentered = true; }
    void setHCenter(bool on = true) { m_bHCenter = on; }

    QString name() const { return m_strName; }
    // A name the book refuses (see KXlsxBook::validSheetName) is made valid.
    void setName(const QString &name);

    // A range keeps its top-left value; covered cells keep their formats. A range that
    // overlaps one already set, or lies outside the sheet, is refused.
    bool setMerge(int firstRow, int lastRow, int firstCol, int lastCol);
    // The range holding the cell; false when it is not merged.
    bool getMerge(int row, int col, int *firstRow, int *lastRow, int *firstCol, int *lastCol) const;
    int mergeCount() const { return m_merges.size(); }

    // A picture from encoded image bytes (PNG or JPEG), anchored at the cell with its top-left
    // corner offset by pixels, drawn at its size in pixels.
    bool setPicture(int row, int col, const QByteArray &image, int widthPx, int heightPx, int offsetX = 0, int offsetY = 0);

    void setPaper(int paper) { m_nPaper = paper; }
    void setLandscape(bool landscape) { m_bLandscape = landscape; }
    // Inches.
    void setMargins(double left, double right, double top, double bottom);
    double marginLeft() const { return m_margins[0]; }
    double marginRight() const { return m_margins[1]; }
    void setHeader(const QString &text, double margin);
    void setFooter(const QString &text, double margin);
    // Breaks are collected; each row breaks once however often it is set.
    void setHorPageBreak(int row, bool on = true);

private:
    friend class KXlsxBook;
    struct Cell {
        QString text;
        double number = 0;
        bool isNumber = false;
        bool isBool = false;
        int style = 0;
    };
    struct Picture {
        int row, col, width, height, dx, dy;
        QByteArray bytes;
        QString extension;
    };
    explicit KXlsxSheet(KXlsxBook *book, const QString &name)
        : m_pBook(book)
        , m_strName(name)
    {
    }
    bool inSheet(int row, int col) const;
    // Cells a merge covers, other than its top-left one, as row << 16 | column.
    QSet<qint64> coveredCells() const;
    KXlsxBook *m_pBook;
    QString m_strName;
    QMap<int, QMap<int, Cell>> m_cells;
    QMap<int, double> m_heights;
    QMap<int, double> m_widths;
    QList<QRect> m_merges;
    QList<Picture> m_pictures;
    QSet<int> m_breaks;
    bool m_bGrid = false;
    bool m_bCentered = false;
    bool m_bHCenter = false;
    int m_nPaper = 0;
    bool m_bLandscape = false;
    double m_margins[4] = {0.7, 0.7, 0.75, 0.75};
    double m_dHeaderMargin = 0.3;
    double m_dFooterMargin = 0.3;
    QString m_strHeader;
    QString m_strFooter;
};

class KXlsxBook {
public:
    enum Kind { Xlsx, Xls };
    // A book that save(path) writes.
    KXlsxBook();
    explicit KXlsxBook(Kind kind);
    explicit KXlsxBook(const QString &path);
    ~KXlsxBook();
    KXlsxBook(const KXlsxBook &) = delete;
    KXlsxBook &operator=(const KXlsxBook &) = delete;

    bool isValid() const { return !m_strPath.isEmpty(); }
    Kind kind() const { return m_kind; }
    // The sheet size of the kind: cells and ranges beyond it are refused.
    int maxRows() const { return m_kind == Xls ? 65536 : 1048576; }
    int maxCols() const { return m_kind == Xls ? 256 : 16384; }
    // A name a spreadsheet refuses (too long, a character of "[]:*?/\", a repeat) is made valid.
    KXlsxSheet *addSheet(const QString &name);
    // Sheets of a loaded package count first; they have names but no sheet object (null).
    int sheetCount() const { return m_lstLoadedNames.size() + m_lstSheets.size(); }
    KXlsxSheet *getSheet(int index) const;
    QString sheetName(int index) const;
    KXlsxFormat *addFormat();
    KXlsxFont *addFont();

    // Reads an existing xlsx package to add sheets to; a cut or damaged package is refused
    // (false) and the book stays empty. A binary book loads nothing (false).
    bool load(const QString &path);
    bool isLoaded() const { return !m_loaded.isEmpty(); }
    // Writes the file; false (and no file left behind) when that fails. A loaded book's package
    // is replaced only by a complete new one. An xlsx book is written only under a name that
    // ends in ".xlsx", so no program hands out a package under another format's name.
    bool save();
    bool save(const QString &path);
    // The file save(path) would write, as bytes (empty, with errorText(), when it cannot be made).
    QByteArray toBytes();
    QString errorText() const { return m_strError; }

    static QString validSheetName(const QString &name, const QStringList &taken);

private:
    friend class KXlsxSheet;
    struct Style {
        KXlsxFormat format;
        KXlsxFont font;
        bool hasFont = false;
    };
    // The style last found for a format of this book, valid while neither it nor its font changed.
    struct Known {
        unsigned version = 0;
        const KXlsxFont *font = nullptr;
        unsigned fontVersion = 0;
        int style = 0;
    };
    struct Offsets {
        int fonts = 0, fills = 0, borders = 0, xfs = 0;
    };
    int styleOf(const KXlsxFormat *format);
    int styleOfKey(const KXlsxFormat *format);
    // The format's and its font's fields as bytes: equal fields give equal key texts, so the text
    // is made once per distinct set of fields.
    static QByteArray fieldsKey(const KXlsxFormat *format);
    QStringList takenNames(const KXlsxSheet *except) const;
    QString fontXml(const KXlsxFont *font) const;
    // numFmts: the custom number formats the styles use, in order; the first gets firstNumFmtId.
    void styleParts(QStringList &fonts, QStringList &fills, QStringList &borders, QStringList &xfs, QStringList &numFmts,
                    const Offsets &at, int firstNumFmtId) const;
    QByteArray stylesXml() const;
    QByteArray sheetXml(const KXlsxSheet &sheet, int styleOffset, const QString &drawingRel) const;
    QByteArray drawingXml(const KXlsxSheet &sheet, int firstImage, QByteArray *rels) const;
    bool packageBytes(const QList<QPair<QString, QByteArray>> &parts, QByteArray *bytes);
    bool freshParts(QList<QPair<QString, QByteArray>> *parts);
    bool mergedParts(QList<QPair<QString, QByteArray>> *parts);
    bool writeFile(const QString &path, const QByteArray &bytes);
    // The binary form: the workbook stream of BIFF8 records.
    QByteArray biffWorkbook() const;
    // A sheet's substream, starting at stream position `at`.
    QByteArray biffSheet(const KXlsxSheet &sheet, quint32 at, const QHash<QString, int> &sst, bool first, int drawing, int firstPicture) const;
    // The sheet's pictures as drawing and object records: drawing `drawing` of the book, whose
    // first picture is the book's picture `firstPicture` (from 0).
    QByteArray biffDrawing(const KXlsxSheet &sheet, int drawing, int firstPicture) const;

    Kind m_kind = Xlsx;
    QString m_strPath;
    QList<std::shared_ptr<KXlsxSheet>> m_lstSheets;
    QList<std::shared_ptr<KXlsxFormat>> m_lstFormats;
    QList<std::shared_ptr<KXlsxFont>> m_lstFonts;
    // Style 0 is the default; each distinct format after it.
    QStringList m_lstStyleKeys;
    QList<Style> m_lstStyles;
    QHash<const KXlsxFormat *, Known> m_known;
    QSet<const KXlsxFormat *> m_ownFormats;
    QHash<QByteArray, int> m_styleOfFields;
    QHash<QString, int> m_styleOfKey;
    // The loaded package: its parts in order, and its sheet names.
    QList<QPair<QString, QByteArray>> m_loaded;
    QStringList m_lstLoadedNames;
    QString m_strError;
    bool m_bSaved = false;
};
