// The rewrites of old expression texts from the fuzzer's text: aggregate suffixes, in-lists,
// bracketed groups after a keyword, old row-reference macros and parent-field references, and the
// rewrite of the stored expression texts of a table's records by document version. They must
// finish on any text, never crash and raise only the engine's exceptions.
#include "kvnexception.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbexprfieldschema.h"
#include "ktbexprrewrite.h"
#include "ktbexprtransfers.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbdatabase.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordtext.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBEngine *engine = [] {
        IKTBEngine *e = nullptr;
        ktbGetEngine(&e);
        installExprFieldSchemaKinds();
        return e;
    }();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    IKXPEngine *expressions = ktbDefaultExpressionEngine();
    rewriteAggregateSuffixes(text);
    convertInListToBrackets(text);
    bracketListAfterMarker(text, QStringLiteral("Sum("), 3);
    bracketListAfter(text, QStringLiteral("in"), 2);
    isOldRowRefParams(text);
    try {
        convertRowRefMacroText(expressions, text);
    } catch (const KVNException &) {
    }
    try {
        convertRefParentFieldText(expressions, text, QStringLiteral("PID"));
    } catch (const KVNException &) {
    }

    // The same text stored as a record's expression, rewritten as a document of 1.1.7 would be.
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
    try {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        d->Release();
        CKTBTables *tables = model->databaseAt(0)->tableList();
        CKTBTable *table = tables->newTable(tkNormalTable);
        table->setName(QStringLiteral("T"));
        tables->add(table);
        table->Release();
        CKTBFieldSchema *expr = table->schema()->fieldSchemaList()->insertField(-1, fkExpr);
        expr->setFieldName(QStringLiteral("E"));
        expr->setDataType(dtDouble);
        model->setMode(mLoading);
        CKTBRecord *r = table->newRecordChecked();
        r->storeExpressionText(expr, text);
        table->append(static_cast<IKTBRecord *>(r));
        r->Release();
        ktbConvertOldRecordExpressions(table, ktbFormatVersions().v1_1_7, expressions);
    } catch (const KVNException &) {
    }
    model->Release();
    return 0;
}
