#pragma once
// A report run over the Orders/Lines fixture store: a design grid (plain or table), the store,
// parameters, and the translator's run with what it raised.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtextendmatrix.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttabledesignmatrix.h"
#include "krttranslator.h"
#include "ktestsupport.h"
#include <QFontInfo>
#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << "\n" << list.join(QLatin1Char('\n')).toStdString() << "\n"; }

namespace krtcompilefixture {

// Text is measured against the aliased CJK font on the offscreen platform.
inline void fontApp()
{
    ktest::application<QGuiApplication>("krtcompile_tests", ktest::KPlatform::Offscreen,
                                         [] { qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF); });
}

inline QString raisedBy(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// The progress texts a run reports.
struct Progress : IKRTProgressEvent {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void progress(QString message, int32_t, int32_t, bool) override { texts << message; }
    QStringList texts;
};

struct Compile {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KComPtr<CKRTDesignMatrix> design;
    KComPtr<CKRTExtendMatrix> grid;
    Progress progress;

    // A plain grid, or a table grid, of cols x rows with Orders and Lines in the store.
    Compile(int cols, int rows, bool table = false)
    {
        fontApp();
        design = table ? KComPtr<CKRTDesignMatrix>(new CKRTTableDesignMatrix(&formats, &options, cols, rows))
                       : KComPtr<CKRTDesignMatrix>(new CKRTDesignMatrix(&formats, &options, cols, rows));
        design->setExprFormatPool(&exprFormats);
        for (KRTMemoryDataSource *source : {krtfixture::orders(), krtfixture::lines()}) {
            store->add(source, QString(), QString());
            source->Release();
        }
    }
    ~Compile()
    {
        grid = KComPtr<CKRTExtendMatrix>();
        store->clear();
    }
    CKRTTableDesignMatrix *table() const { return dynamic_cast<CKRTTableDesignMatrix *>(static_cast<CKRTDesignMatrix *>(design)); }
    CKRTDesignCell *at(const char *address) { return design->designCellByNotation(QString::fromLatin1(address)); }
    void set(const char *address, const char *expr) { at(address)->setValueExpr(QString::fromUtf8(expr)); }
    // The whole run; the message of what it raised, empty when nothing.
    QString translate()
    {
        CKRTTranslator t(store, parameters, nullptr);
        t.progressSink = &progress;
        const QString raised = raisedBy([&] { t.translate(design, grid); });
        return raised == QStringLiteral("<nothing raised>") ? QString() : raised;
    }
    CKRTExtendCell *cell(int col, int row) { return grid->extCell(col, row); }
    QString text(int col, int row)
    {
        CKRTExtendCell *c = grid->extCell(col, row);
        return c ? c->displayValue() : QStringLiteral("<none>");
    }
    // The displayed texts of the columns from..to of every row from 1.
    QStringList rowsOf(int from, int to)
    {
        QStringList out;
        for (int r = 1; r < grid->rowCount(); ++r) {
            QStringList line;
            for (int c = from; c <= to; ++c)
                line << text(c, r);
            out << line.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace krtcompilefixture
