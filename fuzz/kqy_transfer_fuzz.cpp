// Expressions the engine parses from any text over a small schema, translated to SQL text: a
// translation either succeeds or raises the library's error, and never reaches one of its
// internal assertions.
#include "kfixturedescription.h"
#include "kqy/kqyparser.h"
#include "kqy/kqytransfer.h"
#include "kvnexception.h"
#include "kxpdatatypes.h"
#include "kxpengineinterfaces.h"
#include "kxpparserinterfaces.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Bill is the table the expressions start from, Unit the outer one, and Detail the one behind the
// Parts macro. The field names have to stay in step with typeOf, which goes by name alone and
// never looks at this text.
const char kSchema[] = R"({"models": {"m": {"databases": [{"name": "BusinessDB", "tables": [
  {"name": "Bill", "fields": [{"name": "BillID", "kind": "key"}, {"name": "Qty", "type": "double"},
    {"name": "Num", "type": "integer"}, {"name": "Flag", "type": "boolean"}, {"name": "Day", "type": "datetime"},
    {"name": "Code", "type": "string"}, {"name": "UnitID", "kind": "foreign", "master": "Unit"}]},
  {"name": "Unit", "fields": [{"name": "UnitID", "kind": "key"}, {"name": "Name", "type": "string"}]},
  {"name": "Option", "kind": "property", "fields": [{"name": "Rate", "type": "double"}]},
  {"name": "Detail", "fields": [{"name": "DetailID", "kind": "key"}, {"name": "Amount", "type": "double"},
    {"name": "BillID", "kind": "foreign", "master": "Bill"}]}]}]}}})";

// Answers from the part after the last dot, whatever table stands before it: "Bill.Qty" gives QTY
// and so edtFloat, "Unit.UnitID" ends in ID and gives edtInteger. The bracket test has to come
// first, since a bracketed name is a float, or a boolean for EXIST, even when its last part would
// match a later line. Names that match nothing, such as Code and Name, are strings.
uint8_t typeOf(const QString &name)
{
    const QString last = name.section(QLatin1Char('.'), -1).toUpper();
    if (name.contains(QLatin1Char('[')))
        return last == QLatin1String("EXIST") ? edtBoolean : edtFloat;
    if (last == QLatin1String("QTY") || last == QLatin1String("AMOUNT") || last == QLatin1String("RATE"))
        return edtFloat;
    if (last == QLatin1String("NUM") || last.endsWith(QLatin1String("ID")) || last == QLatin1String("@N"))
        return edtInteger;
    if (last == QLatin1String("FLAG"))
        return edtBoolean;
    if (last == QLatin1String("DAY"))
        return edtDateTime;
    if (last == QLatin1String("@LIST"))
        return edtIntegerList;
    return edtString;
}

// One object answers both callbacks, so setExpression gets its address twice. It lives on the
// stack of the entry point; the constant reference counts mean that Release never deletes it.
class Events final : public IKXPQueryVarDataTypeEvent, public IKXPQueryFunctionEvent {
public:
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override { dataType = typeOf(node->name()); }
    void onQueryFunction(const QString &name, void *, IKXPCustomFunction *&function) override
    {
        // Any function name resolves, so a text needs no registered function to get past the
        // parse. The answer depends on the name alone, which keeps a run repeatable: "Sum" has
        // three letters and gives edtFloat, "Left" has four and gives 3, and a name starting with
        // "My", in that case, takes the other second argument.
        function = engine->createDynamicFunction(name, name.startsWith(QLatin1String("My")) ? QStringLiteral("KQY自定义函数")
                                                                                           : QStringLiteral("Fuzz"),
                                                 QStringLiteral("0"), name.size() % 2 ? edtFloat : 3, 1, QString());
    }
    // Has to be set before the text is parsed, because onQueryFunction calls through it without a
    // test.
    IKXPEngine *engine = nullptr;
};

// Built once and shared by all inputs. The model is declared before the schema access made from
// its interface, so it is destroyed after it.
struct Fixture {
    KTBModel model;
    std::unique_ptr<TKQYModelSchemaAccess> schemas;
    Fixture()
    {
        QString error;
        model = kfixture::modelFromText(QString::fromUtf8(kSchema), QStringLiteral("m"), &error);
        // A model that fails here means kSchema itself is broken, not the input, so the run stops
        // at once.
        if (!model.intf()) {
            std::fprintf(stderr, "%s\n", error.toUtf8().constData());
            std::abort();
        }
        schemas = std::make_unique<TKQYModelSchemaAccess>(model.intf());
        schemas->AddConditionMacro(QStringLiteral("Bill"), QStringLiteral("Parts"), QStringLiteral("Detail"),
                                   QStringLiteral("Amount"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Fixture fixture;
    const QString text = kgbk::decode(reinterpret_cast<const char *>(data), int(size));
    IKXPEngine *engine = TKQYParser::ExpressionEngine();
    // Declared before the parser, so it is destroyed after the parser that was handed its address.
    Events events;
    events.engine = engine;
    TIntf<IKXPParser> parser = TIntf<IKXPParser>::Adopt(engine->createParser());
    parser->registerIgnoreCodeDelimiter('[', ']');
    try {
        // A text the engine refuses ends the case quietly; only expressions that parse are of
        // interest to the translation below.
        parser->setExpression(text, &events, nullptr, nullptr, nullptr, &events);
    } catch (const std::exception &) {
        return 0;
    }
    // The declared types repeat what typeOf answers for @List and @N, so parse and translation
    // agree on them.
    TStrKeyHash variables(257, false);
    variables.Add("@List", edtIntegerList);
    variables.Add("@N", edtInteger);
    TKQYTransferContext context;
    context.Parser = parser.get();
    context.Schemas = fixture.schemas.get();
    context.DeclaredVariables = &variables;
    context.DefaultTableName = QStringLiteral("Bill");
    context.CurrentTableSchema = fixture.schemas->FindTableSchema(QStringLiteral("Bill"));
    context.CurrentAlias = QStringLiteral("B");
    context.OuterTableSchema = fixture.schemas->FindTableSchema(QStringLiteral("Unit"));
    TKQYTableRelationMap map;
    // Gives the translation a way from the current table, Bill under alias B, to Unit under alias
    // U by UnitID.
    map.Add(QStringLiteral("Unit"), QStringLiteral("U"), {{QStringLiteral("UnitID")}});
    context.CurrentRelationMap = &map;
    // The parity of the input's length picks the setting, so it costs no byte of the text: 7 bytes
    // turn it on, 8 turn it off, and one trailing space reaches the other case.
    context.CurrentCollectRefs = size % 2 == 1;
    // The same context serves the three modes in turn, so whatever one translation leaves in it is
    // there for the next.
    for (TKQYTransferMode mode : {tmNeutral, tmValue, tmPredicate}) {
        context.RootMode = mode;
        try {
            context.TransferRoot();
        } catch (const EAssertionFailed &e) {
            // Handlers are tried in order, so this one stays ahead of those that swallow ordinary
            // errors. An exception of a type not listed here leaves the function and ends the run
            // too.
            std::fprintf(stderr, "internal assertion: %s\n", e.what());
            std::abort();
        } catch (const EKQYException &) {
        } catch (const KVNException &) {
            // The engine's own errors: a node whose value it cannot give.
        }
    }
    return 0;
}
