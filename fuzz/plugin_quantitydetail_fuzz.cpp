// Feeds the fuzzer's bytes to the quantity-detail scratch model as a record's "QuantityDetail"
// text: rows and cells are loaded, expression cells checked and the total evaluated. Bad texts
// end in the model's assertion or the engine's error, never in a crash or a row count taken
// from the text alone.
#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4quantitydetailutils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

const char *const kDescription = R"J({"models": {"m": {"databases": [{"name": "Project", "tables": [
  {"name": "QuantityDetailCalcSchema", "fields": [{"name": "ID", "kind": "key"}, {"name": "FieldName", "type": "string"},
    {"name": "FieldKind", "type": "integer"}, {"name": "DataType", "type": "integer"}, {"name": "DefaultExpr", "type": "string"},
    {"name": "CalcExpr", "type": "string"}, {"name": "EnumNames", "type": "string"}, {"name": "NullExpr", "type": "string"},
    {"name": "Precision", "type": "integer"}],
   "rows": [[1, "ID", 0, 2, "", "", "", "", 0], [2, "Code", 2, 0, "", "", "", "", 0], [3, "Qty", 4, 7, "", "", "", "", 0],
            [4, "Factor", 2, 7, "1", "", "", "", 0], [5, "Amount", 5, 8, "", "Qty * Factor", "", "", 3]]},
  {"name": "QuantityDetailOption", "kind": "property", "fields": [{"name": "MacroFriendTableNames", "type": "string"},
    {"name": "KeyValueMacroDefCode", "type": "string"}, {"name": "KeyValueMacroDefValue", "type": "string"},
    {"name": "CalcString", "type": "string"}, {"name": "HashKey", "type": "string"}],
   "rows": [["VarDict", "Code", "Amount", "Amount[].Sum", "k"]]}]}]}}})J";

struct Scratch {
    KTBModel project;
    TIntf<IKTBModel> model;
    TIntf<IKTBTable> detail;
    Scratch()
    {
        QString error;
        project = kfixture::modelFromText(QString::fromUtf8(kDescription), QStringLiteral("m"), &error);
        if (!project.intf())
            abort();
        TIntf<IKTBTable> schema = TIntf<IKTBTable>::Adopt(
            project.intf()->findTable(QStringLiteral("Project"), QStringLiteral("QuantityDetailCalcSchema")));
        model = TKCE4QuantityDetailUtils::BuildQuantityDetailModel(schema.get());
        detail = TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("BusinessDB"), QStringLiteral("QuantityDetail")));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    try {
        TKCE4QuantityDetailUtils::ResetQuantityDetailModel(scratch.model.get());
        TKCE4QuantityDetailUtils::LoadQuantityDetailText(scratch.model.get(), text);
    } catch (const std::exception &) {
        return 0;
    }
    // No more rows than the cells the text holds can name.
    if (scratch.detail->recordCount() > int(size))
        abort();
    try {
        TIntf<IKXPData> total = TIntf<IKXPData>::Adopt(scratch.detail->evalExpr(QStringLiteral("Amount[].Sum")));
        if (total)
            (void)total->asFloat();
    } catch (const std::exception &) {
    }
    return 0;
}
