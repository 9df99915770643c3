#pragma once
// A report for the paging tests: a template whose body grid the test sizes, its extended matrix
// mirrored cell for cell from the design grid with texts the test writes, and a stand-in
// compiler that mirrors every grid the same way, a design cell's expression text becoming the
// extended cell's value. Paper and lengths are chosen so that 254 tenths of a millimetre are
// 96 pixels on the offscreen platform.
#include "krtbands.h"
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtmetadata.h"
#include "krtoptions.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtpagesetting.h"
#include "krtparameters.h"
#include "krtprevmatrix.h"
#include "krtreportitem.h"
#include "ktestsupport.h"
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace krtpagingfixture {

inline QGuiApplication *pagingApp()
{
    return &ktest::application<QGuiApplication>("krtgeneration_tests", ktest::KPlatform::Offscreen, [] {
        qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
        // Lengths in pixels then come out the same on every machine.
        qputenv("QT_FONT_DPI", "96");
    });
}

// Counts the matrices alive, so a test can see which ones a run destroyed.
class CountedMatrix : public CKRTExtendMatrix {
public:
    explicit CountedMatrix(CKRTDesignMatrix *design) : CKRTExtendMatrix(design) { ++live(); }
    ~CountedMatrix() override { --live(); }
    static int &live()
    {
        static int n = 0;
        return n;
    }
};

// A mirrored grid; with literal set its cells hold their design cell's expression text.
inline CKRTExtendMatrix *mirror(CKRTDesignMatrix *design, bool literal = true)
{
    for (int r = 0; r < design->rowCount(); ++r)
        for (int c = 0; c < design->colCount(); ++c)
            if (CKRTDesignCell *d = design->designCellObj(c, r))
                if (d->dataType() == KRTDataType(0))
                    d->setDataType(rdtString);
    auto *m = new CountedMatrix(design);
    for (int r = 1; literal && r < m->rowCount(); ++r)
        for (int c = 1; c < m->colCount(); ++c)
            if (CKRTExtendCell *cell = m->extCell(c, r))
                if (!cell->designCellObj()->valueExpr().isEmpty())
                    cell->setAsString(cell->designCellObj()->valueExpr());
    return m;
}

class MirrorTranslator : public IKRTRunTranslator {
public:
    KComPtr<CKRTExtendMatrix> translate(CKRTDesignMatrix *design) override { return KComPtr<CKRTExtendMatrix>(mirror(design)); }
    void compile(CKRTDesignMatrix *, bool) override {}
    void setCanceled(bool) override {}
};

// Puts the stand-in compiler in place for one test and the previous hooks back after it.
class MirrorCompiler {
public:
    explicit MirrorCompiler(std::function<void(CKRTExtendMatrix *, int)> calculateRow = {})
        : m_saved(krtpaging::compilerHooks())
    {
        KRTCompilerHooks &hooks = krtpaging::compilerHooks();
        hooks.createTranslator = [](CKRTDataStore *, CKRTParameters *, CKRTMetaData *, IKRTProgressEvent *) {
            return std::unique_ptr<IKRTRunTranslator>(new MirrorTranslator);
        };
        hooks.calculateRow = nullptr;
        if (calculateRow)
            hooks.calculateRow = [calculateRow](IKRTProgressEvent *, CKRTExtendMatrix *m, CKRTMetaData *, int row) {
                calculateRow(m, row);
            };
    }
    ~MirrorCompiler()
    {
        krtpaging::compilerHooks() = m_saved;
        krtpaging::cancelFlag() = false;
    }
    MirrorCompiler(const MirrorCompiler &) = delete;
    MirrorCompiler &operator=(const MirrorCompiler &) = delete;

private:
    KRTCompilerHooks m_saved;
};

// Records what the builder reports.
class ProgressLog : public KNoRefInterfaceObject, public IKRTProgressEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void progress(QString text, int32_t rows, int32_t pages, bool final) override
    {
        texts << text;
        lastRows = rows;
        lastPages = pages;
        finals << final;
        if (onProgress)
            onProgress(text);
    }
    QStringList texts;
    QList<bool> finals;
    int lastRows = 0;
    int lastPages = 0;
    std::function<void(const QString &)> onProgress;
};

// A template with a body grid of the given size and no page header or footer, on a paper of
// 960 x 480 pixels without margins, so that 25 rows of 18 pixels fit on a page.
struct Report {
    KComPtr<CKRTMetaData> meta{new CKRTMetaData(ritGrid)};
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> params{new CKRTParameters};
    KComPtr<CKRTPageContainer> container{new CKRTPageContainer};
    KComPtr<CKRTPageBuilder> builder{new CKRTPageBuilder};

    Report(int cols, int rows)
    {
        pagingApp();
        body()->setColCount(cols);
        body()->setRowCount(rows);
        // Every cell starts as a text cell, as a compiled template would type an empty one.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                body()->designCellObj(c, r)->setDataType(rdtString);
        body()->setFixedRows(1);
        body()->setFixedCols(1);
        meta->pageBandsObj()->headerObj()->setDisplayType(pdtNone);
        meta->pageBandsObj()->footerObj()->setDisplayType(pdtNone);
        paper(2540, 1270, 0);
        builder->setMetaData(static_cast<IKRTMetaData2 *>(meta));
        builder->setDataStore(store);
        builder->setParameters(params);
        builder->setPageContainer(container);
    }
    CKRTDesignMatrix *body() const { return meta->detailBandObj()->designMatrixObj(); }
    CKRTDesignMatrix *header(int type) const
    {
        return meta->pageBandsObj()->headerObj()->pageBandObj(type)->designMatrixObj();
    }
    CKRTOption *option(int type) const { return meta->optionsObj()->optionObj(type); }
    CKRTPageSetting *setting() const { return meta->pageSettingObj(); }
    void paper(int width, int height, int margins)
    {
        setting()->setPaperWidth(width);
        setting()->setPaperHeight(height);
        setting()->setLeftMargin(margins);
        setting()->setRightMargin(margins);
        setting()->setTopMargin(margins);
        setting()->setBottomMargin(margins);
    }
    // The body mirrored; each cell of a data row shows "r<row>c<col>".
    KComPtr<CKRTExtendMatrix> extend() const
    {
        KComPtr<CKRTExtendMatrix> m(mirror(body(), false));
        for (int r = 1; r < m->rowCount(); ++r)
            for (int c = 1; c < m->colCount(); ++c)
                if (CKRTExtendCell *cell = m->extCell(c, r))
                    if (cell->designCellObj()->valueExpr().isEmpty())
                        cell->setAsString(QStringLiteral("r%1c%2").arg(r).arg(c));
        return m;
    }
    bool run(CKRTExtendMatrix *m) const { return builder->execute(m); }
    // Body cells that calculate: the expression, integer typed, bound to the grid.
    void calculated(int col, int row, const QString &expr) const
    {
        CKRTDesignCell *d = body()->designCellObj(col, row);
        d->setDataType(rdtInteger);
        d->setValueExpr(expr);
        d->determineDataType();
    }
    void bind(CKRTExtendMatrix *m) const
    {
        for (int r = 0; r < body()->rowCount(); ++r)
            for (int c = 0; c < body()->colCount(); ++c)
                if (CKRTDesignCell *d = body()->designCellObj(c, r))
                    if (d->valueParserObj())
                        d->valueParserObj()->setExtendMatrix(m);
    }
    int pages() const { return container->pageCount(); }
    CKRTPrevMatrix *grid(int page, int g) const { return container->pageAt(page)->gridAt(g); }
};

// The texts of a grid's cells from column 1 on, one line per row, cells joined by "|".
inline QStringList gridTexts(CKRTPrevMatrix *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < grid->colCount(); ++c)
            cells << grid->cellAt(c, r)->value();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The first data text of each body row of a page ("" for the title row 0).
inline QStringList firstColumn(CKRTPrevMatrix *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << (grid->colCount() > 1 ? grid->cellAt(1, r)->value() : QString());
    return out;
}

} // namespace krtpagingfixture
