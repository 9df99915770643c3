// Compiles and evaluates one expression text in a report parser over the Orders/Lines store, a
// parameter list and a small design grid. Bad texts raise report or engine errors; nothing may
// crash, leak or recurse without bound.
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtmemorydatasource.h"
#include "krtparameters.h"
#include "krttestcells.h"
#include "krttestmatrices.h"
#include <cstddef>
#include <cstdint>

namespace {

// A design grid with A1 and B2, A1 the left master of B2.
class FuzzCell : public KRTTestDesignCell {
public:
    FuzzCell(const QString &name, int col, int row, IKRTDesignCell *left)
        : KRTTestDesignCell(rdtFloat), m_name(name), m_col(col), m_row(row), m_left(left)
    {
    }
    QString notation() override { return m_name; }
    int32_t col() override { return m_col; }
    int32_t row() override { return m_row; }
    IKRTDesignCell *leftMasterCell() override { return m_left; }

private:
    QString m_name;
    int m_col, m_row;
    IKRTDesignCell *m_left;
};

class FuzzGrid : public KRTTestDesignMatrix {
public:
    IKRTDesignCell *cells(int32_t col, int32_t row) override
    {
        if (col == 1 && row == 1)
            return &a1;
        return col == 2 && row == 2 ? &b2 : nullptr;
    }
    IKRTDesignCell *cellsByNotation(const QString &name) override
    {
        if (name == QLatin1String("A1"))
            return &a1;
        return name == QLatin1String("B2") ? &b2 : nullptr;
    }
    FuzzCell a1{QStringLiteral("A1"), 1, 1, nullptr};
    FuzzCell b2{QStringLiteral("B2"), 2, 2, &a1};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    KRTMemoryDataSource *orders = krtfixture::orders();
    KRTMemoryDataSource *lines = krtfixture::lines();
    store->add(orders, QString(), QString());
    store->add(lines, QString(), QString());
    orders->Release();
    lines->Release();
    KComPtr<CKRTParameters> parameters(new CKRTParameters);
    parameters->add(QStringLiteral("Rate"), rdtInteger)->setAsInteger(3);
    IKRTParameter *name = parameters->add(QStringLiteral("Name"), rdtString);
    name->setDataLength(3);
    name->setAsString(QStringLiteral("abc"));
    parameters->add(QStringLiteral("Later"), rdtFloat)->setDefaultValue(QStringLiteral("1.5*2"));
    KComPtr<FuzzGrid> grid(new FuzzGrid);
    KRTTestExtendCell current(&grid->b2);
    current.setName(QStringLiteral("B2"));
    current.setRow(2);
    current.setCol(2);

    KComPtr<CKRTExprParser> parser(new CKRTExprParser);
    parser->setDataStore(store);
    parser->setParameters(parameters);
    parser->setDesignMatrix(grid);
    parser->setDesignCell(&grid->b2);
    parser->setCurrentCell(&current);
    parser->setDesignExpr(text);
    try {
        parser->compile();
        parser->expression();
        parser->evaluateText(QString());
        delete parser->referencedRows();
        parser->restrictCellLists({7, 9}, 0, 1, 5, 1, 3);
    } catch (const KVNException &) {
        // Report and engine errors are the expected answers to bad texts.
    }
    parser->tryEvaluate(true);
    return 0;
}
