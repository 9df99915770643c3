// Expression parser over arbitrary text: parse, bind, evaluate, print, clone and optimise must
// finish and never crash; refusals are exceptions of the engine's family.
#include "../engine/expr/tests/kxptestoperators.h"
#include "kvnexception.h"
#include "kxpengine.h"
#include "kxpparser.h"
#include "kxpparserinterfaces.h"
#include "kxpregistration.h"
#include "ktbenums.h"
#include <QString>

namespace {

// Every variable is an integer (Boolean when its name starts with b) valued from its length.
class FuzzHost : public KNoRefInterfaceObject, public IKXPQueryVarDataTypeEvent, public IKXPQueryVarValueEvent {
public:
    // Both event interfaces and the base declare these three methods, so one forwarding override
    // serves a call through whichever base pointer is used.
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        dataType = node->name().startsWith(QLatin1Char('b')) ? edtBoolean : edtInteger;
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        // For example, "b1" has two characters and gives True, "bar" gives False, and "abc" gives
        // the integer 3.
        if (node->dataType() == edtBoolean)
            node->setAsBoolean(node->name().size() % 2 == 0);
        else
            node->setAsInteger(node->name().size());
    }
};

CKXPEngine *fuzzEngine()
{
    static CKXPEngine *engine = [] {
        // Runs once per process, inside the static's initialiser; repeated for each input, it
        // would append the same factories again and again.
        for (size_t i = 0; i < kxptest::kTestOperatorCount; ++i)
            functionFactories().append(new kxptest::TestOperatorFactory(i));
        auto *e = new CKXPEngine;
        e->AddRef();
        return e;
    }();
    return engine;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Bit 0 sets ANSI nulls, bit 1 the brace delimiters, bit 2 the note delimiter: 5 turns on the
    // first and last. The remaining bytes are the expression.
    const uint8_t options = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    CKXPEngine *engine = fuzzEngine();
    // The engine is shared by all inputs, so this is set every time; otherwise the previous
    // input's choice would carry over.
    engine->setAnsiNulls(options & 1);
    FuzzHost host;
    CKXPParser *parser = engine->createParserObj();
    parser->AddRef();
    parser->setOnQueryVarValue(&host);
    try {
        if (options & 2)
            parser->registerIgnoreCodeDelimiter('{', '}');
        if (options & 4)
            parser->setNoteDelimiter('#', '#');
        parser->setExpression(text, &host, nullptr, nullptr, nullptr, nullptr);
        parser->expression(nullptr, 0);
        parser->evaluate(nullptr, nullptr, nullptr);
        CKXPParser *copy = parser->clone();
        copy->AddRef();
        copy->evaluate(nullptr, nullptr, nullptr);
        copy->Release();
        // The second print and evaluation run on the optimised parser, after the clone was taken
        // from the unoptimised one.
        parser->optimize();
        parser->expression(nullptr, 0);
        parser->evaluate(nullptr, nullptr, nullptr);
    } catch (const KVNException &) {
    }
    // Outside the try, so a refused expression also reaches it, and while the host on the stack
    // still exists.
    parser->Release();
    return 0;
}
