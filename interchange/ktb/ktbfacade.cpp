/*
 * Gives callers short functions over the engine's model, table, record and field interfaces, plus
 * an expression parser and readable error texts. Interface pointers the engine returns are wrapped
 * by adoptIntf, and many lookups answer an empty pointer, an empty string or false when there is
 * nothing to find. Values are read by category: the engine's type codes are folded into a few
 * groups, and integerValue and valueText choose their conversion from the group. ExpressionParser
 * is used in order: setExpression, then evaluate, then one of the result methods, with the
 * caller's callbacks supplying variable types and values.
 */
#include "ktbfacade.h"
#include "kxpoperatornodeinterfaces.h"
#include <charconv>
#include <cmath>
#include <cxxabi.h>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace ktbf {

namespace {
// The engine's data types (its own codes).
enum : int {
    // The numbers must match what the engine reports. Codes 11, 12 and 14 have no name here, so
    // dataCategory answers dcNone for them.
    dtString = 0, dtBoolean = 1, dtLongInt = 2, dtShortInt = 3, dtByte = 4, dtSmallInt = 5, dtWord = 6,
    dtDouble = 7, dtDecimal = 8, dtDateTime = 9, dtText = 10, dtInt64 = 13, dtUInt64 = 15,
};
} // namespace

int dataCategory(int engineDataType)
{
    switch (engineDataType) {
    case dtLongInt:
    case dtShortInt:
    case dtByte:
    case dtSmallInt:
    case dtWord:
    case dtInt64:
    case dtUInt64:
        return dcInteger;
    case dtDouble:
    case dtDecimal:
        return dcFloat;
    case dtString:
    case dtText:
        return dcText;
    case dtBoolean:
        return dcBoolean;
    case dtDateTime:
        return dcDateTime;
    default:
        return dcNone;
    }
}

// Text alone gets a different code, dcReadAsText; the other categories, dcNone included, pass
// through unchanged.
int fieldReadCode(IKTBField *field)
{
    const int category = fieldCategory(field);
    return category == dcText ? dcReadAsText : category;
}

KTBDatabasePtr databaseByName(IKTBModel *model, const QString &name) { return adoptIntf(model->find(name)); }

KTBDatabasePtr firstDatabase(IKTBModel *model)
{
    return model->databaseCount() > 0 ? adoptIntf(model->databases(0)) : KTBDatabasePtr();
}

KTBTablePtr tableByName(IKTBDatabase *database, const QString &name) { return adoptIntf(database->findTable(name)); }

KTBTablePtr tableByName(IKTBModel *model, const QString &databaseName, const QString &tableName)
{
    return adoptIntf(model->findTable(databaseName, tableName));
}

// An index outside 0 to recordCount() - 1 gives an empty pointer and never reaches the table,
// which lets callers ask for record 0 of an empty table.
KTBRecordPtr recordAt(IKTBTable *table, int index)
{
    return index >= 0 && index < table->recordCount() ? adoptIntf(table->records(index)) : KTBRecordPtr();
}

// Builds the list of matches and keeps its first record; further matches are ignored. No list and
// an empty list both give an empty pointer.
KTBRecordPtr locateByExpression(IKTBTable *table, const QString &condition)
{
    KIntfPtr<IKTBRecordList> list = adoptIntf(table->createRecordList(condition, nullptr));
    return list && list->count() > 0 ? adoptIntf(list->records(0)) : KTBRecordPtr();
}

KTBRecordPtr locateByKeys(IKTBTable *table, const QString &fieldNames, const QVariantList &values)
{
    return adoptIntf(table->locate(fieldNames, values));
}

KTBRecordPtr findByID(IKTBTable *table, int id) { return adoptIntf(table->findByID(id)); }

// A missing list and a condition that matches nothing look the same to the caller: an empty
// vector.
std::vector<KTBRecordPtr> selectRecords(IKTBTable *table, const QString &condition)
{
    std::vector<KTBRecordPtr> out;
    KIntfPtr<IKTBRecordList> list = adoptIntf(table->createRecordList(condition, nullptr));
    if (!list)
        return out;
    const int n = list->count();
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        out.push_back(adoptIntf(list->records(i)));
    return out;
}

KTBFieldPtr fieldByName(IKTBRecord *record, const QString &name)
{
    // The record's own lookup raises for an unknown name; the schema's answers -1.
    KTBTablePtr table = tableOf(record);
    KTBTableSchemaPtr schema = table ? adoptIntf(table->tableSchema()) : KTBTableSchemaPtr();
    KIntfPtr<IKTBFieldSchemas> fields = schema ? adoptIntf(schema->fieldSchemas()) : KIntfPtr<IKTBFieldSchemas>();
    const int index = fields ? fields->indexOf(name) : -1;
    // The position found in the schema is used as the position in the record, so this relies on
    // both keeping their fields in the same order.
    return index < 0 ? KTBFieldPtr() : adoptIntf(record->fields(index));
}
KTBTablePtr tableOf(IKTBRecord *record) { return adoptIntf(record->table()); }
KTBDatabasePtr databaseOf(IKTBTable *table) { return adoptIntf(table->database()); }

KTBFieldSchemaPtr fieldSchemaByName(IKTBTable *table, const QString &name)
{
    KTBTableSchemaPtr schema = adoptIntf(table->tableSchema());
    return schema ? adoptIntf(schema->findFieldSchema(name)) : KTBFieldSchemaPtr();
}

// The field schema is asked for its foreign-key interface; a schema without one gives an empty
// name.
QString masterTableName(IKTBFieldSchema *schema)
{
    KIntfPtr<IKTBForeignKeyFieldSchema> fk = queryIntf<IKTBForeignKeyFieldSchema>(schema, IID_IKTBForeignKeyFieldSchema);
    return fk ? fk->masterTableName() : QString();
}

KTBRecordPtr masterRecordOf(IKTBField *field) { return adoptIntf(field->masterRecord()); }

KTBRecordPtr recordByMasterPath(IKTBRecord *record, const QString &path) { return adoptIntf(record->recordByPath(path)); }

// The table is treated as a property sheet whose values stand in its first record, so an empty
// table has no fields by this test, whatever its schema says.
bool propertyHasField(IKTBTable *table, const QString &name)
{
    KTBRecordPtr first = recordAt(table, 0);
    return first && fieldByName(first.get(), name);
}

// Also reads the first record, and is false when there is none. The name goes straight to the
// record, without the schema check that propertyHasField makes.
bool propertyBoolean(IKTBTable *table, const QString &name)
{
    KTBRecordPtr first = recordAt(table, 0);
    return first && first->asBoolean(name);
}

// An expression without a result object gives an empty string, which the caller cannot tell from a
// result that is itself empty.
QString evaluateOnRecord(IKTBRecord *record, const QString &expression)
{
    KIntfPtr<IKXPData> result = adoptIntf(record->evalExpr(expression));
    return result ? result->asString() : QString();
}

// Null counts as 0, and fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
int integerValue(IKTBField *field)
{
    if (field->isNull())
        return 0;
    switch (fieldCategory(field)) {
    case dcInteger:
        return field->asInteger();
    case dcFloat:
    case dcDateTime:
        return int(field->asFloat());
    case dcBoolean:
        return field->asBoolean() ? 1 : 0;
    default: {
        const QString text = field->asString().trimmed();
        int end = 0;
        // Takes the leading run of digits, with a sign allowed only at position 0: "-12abc" stops
        // at 3 and gives -12, "3.7" gives 3. Text with no leading number, or one too large for
        // int, gives 0 because toInt fails.
        while (end < text.size() && (text[end].isDigit() || (end == 0 && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))))
            ++end;
        return text.left(end).toInt();
    }
    }
}

namespace {
// The 'g' form of fifteen digits from the shortest digits that read back as the value, when there
// are at most fifteen of them: every decimal of fifteen digits survives the trip through a
// normal double, so the value's fifteen-digit rounding gives those digits again.
bool shortFloatText(double value, QString &text)
{
    // Zero and subnormal values leave here, since the fifteen-digit guarantee holds only for
    // normal doubles.
    if (std::fabs(value) < std::numeric_limits<double>::min())
        return false;
    char shortest[40];
    const std::to_chars_result r = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    if (r.ec != std::errc())
        return false;
    const char *p = shortest;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[17];
    int count = 0;
    for (; p < r.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        // A sixteenth digit ends the attempt, so digits never holds more than fifteen. 0.1 + 0.2,
        // whose shortest form is 3.0000000000000004e-01, is refused here.
        if (count == 15)
            return false;
        digits[count++] = *p;
    }
    if (p == r.ptr)
        return false;
    ++p;
    const bool negativeExponent = *p == '-';
    int exponent = 0;
    for (++p; p < r.ptr; ++p)
        exponent = exponent * 10 + (*p - '0');
    if (negativeExponent)
        exponent = -exponent;
    // For 1234.5 the shortest form is 1.2345e+03, so the digits are 12345, the exponent is 3 and
    // the point falls after four digits.
    const int point = exponent + 1; // digits before the decimal point
    char out[48];
    int n = 0;
    if (negative)
        out[n++] = '-';
    // These are the limits of the 'g' form at precision 15: an exponent below -4 or from 15 up is
    // written scientifically. 0.0001 has point -3 and stays plain, 0.00001 becomes 1e-05, and 1e15
    // has point 16 and becomes 1e+15.
    if (point < -3 || point > 15) {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int i = 1; i < count; ++i)
                out[n++] = digits[i];
        }
        out[n++] = 'e';
        out[n++] = exponent < 0 ? '-' : '+';
        int a = exponent < 0 ? -exponent : exponent;
        if (a >= 100) {
            out[n++] = char('0' + a / 100);
            a %= 100;
        }
        // The exponent has at least two digits, as in 1e-05.
        out[n++] = char('0' + a / 10);
        out[n++] = char('0' + a % 10);
    } else if (point <= 0) {
        // 0.00012 has digits 12 and point -3, so three zeros follow "0." before the digits.
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 0; i < -point; ++i)
            out[n++] = '0';
        for (int i = 0; i < count; ++i)
            out[n++] = digits[i];
    } else {
        for (int i = 0; i < count; ++i) {
            if (i == point)
                out[n++] = '.';
            out[n++] = digits[i];
        }
        // Whole numbers lose their trailing zeros in the shortest form and get them back here:
        // 1500 arrives as digits 15 with point 4 and needs two zeros.
        for (int i = count; i < point; ++i)
            out[n++] = '0';
    }
    text = QString::fromLatin1(out, n);
    return true;
}
} // namespace

QString floatText(double value)
{
    // The character conversions round the exact value as the string conversion does, except on
    // an exact tie, which only a sixteenth digit of 5 can hide; that, zeros (no minus sign) and
    // the values that are not finite keep the string conversion. Writing thousands of bills'
    // figures, it had cost a fifth of an export.
    if (std::isfinite(value) && value != 0) {
        QString text;
        if (shortFloatText(value, text))
            return text;
        char probe[32];
        const std::to_chars_result r = std::to_chars(probe, probe + sizeof probe, value, std::chars_format::scientific, 15);
        // "d.ddddddddddddddde+xx": the sixteenth digit stands at 16, after a sign.
        const char *digits = probe[0] == '-' ? probe + 1 : probe;
        // 100000000000002.5 shows a 5 at this place and goes to QString::number.
        // 0.30000000000000004 shows a 0 and is written by the general form as 0.3.
        if (r.ec == std::errc() && digits[16] != '5') {
            char general[32];
            const std::to_chars_result g = std::to_chars(general, general + sizeof general, value, std::chars_format::general, 15);
            if (g.ec == std::errc())
                return QString::fromLatin1(general, int(g.ptr - general));
        }
    }
    return QString::number(value, 'g', 15); // no figure rounded: 15 digits, the form's own
}

// Null gives an empty string. Integers are read through asInt64 so that 64-bit fields keep their
// full value, and the Boolean words are fixed, not translated.
QString valueText(IKTBField *field)
{
    if (field->isNull())
        return QString();
    switch (fieldCategory(field)) {
    case dcFloat:
        return floatText(field->asFloat());
    case dcBoolean:
        return field->asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case dcInteger:
        return QString::number(field->asInt64());
    default:
        return field->asVariant().toString();
    }
}

// ---- expression parser

struct ExpressionParser::Host final : IKXPQueryVarDataTypeEvent, IKXPQueryVarValueEvent {
    // Both callbacks may be empty: a variable's type is then reported as 0 and its value is left
    // untouched. Values are handed over as strings whatever type was declared.
    TypeOf typeOf;
    ValueOf valueOf;
    // The parser takes no references on its events; the host lives as long as the parser.
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The constant counts mean that Release never deletes the host; ExpressionParser's destructor
    // does.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        dataType = typeOf ? typeOf(node->name()) : 0;
    }
    void onQueryVarValue(IKXPVarNode *node, void *) override
    {
        if (valueOf)
            node->setAsString(valueOf(node->name()));
    }
};

ExpressionParser::ExpressionParser(IKXPEngine *engine) : m_host(new Host)
{
    m_parser = adoptIntf(engine->createParser());
    // The value event is registered once for the parser's life, while the type event is passed
    // with each setExpression.
    m_parser->setOnQueryVarValue(m_host);
}

ExpressionParser::~ExpressionParser()
{
    // The order matters: the parser holds a plain pointer to the host, so it is detached and
    // released before the host is deleted.
    if (m_parser)
        m_parser->setOnQueryVarValue(nullptr);
    m_parser.reset();
    delete m_host;
}

void ExpressionParser::setExpression(const QString &text, TypeOf typeOf, ValueOf valueOf)
{
    // The callbacks are stored first because the parser is given the host in the call below and
    // may ask for variable types during it. The value callback is kept for evaluate, so whatever
    // it captures must live at least until then.
    m_host->typeOf = std::move(typeOf);
    m_host->valueOf = std::move(valueOf);
    m_parser->setExpression(text, m_host, nullptr, nullptr, nullptr, nullptr);
}

void ExpressionParser::evaluate() { m_parser->evaluate(nullptr, nullptr, nullptr); }

// A missing result counts as false.
bool ExpressionParser::resultAsBoolean()
{
    KIntfPtr<IKXPData> r = adoptIntf(m_parser->result());
    return r && r->asBoolean();
}

QString ExpressionParser::resultAsText()
{
    KIntfPtr<IKXPData> r = adoptIntf(m_parser->result());
    return r ? r->asString() : QString();
}

// ---- errors

namespace {
// The engine's errors share one root class whose message text directly follows the standard
// base (then the code); the text is read from there, as the engine's own types are not linked.
const QString &engineMessage(const std::exception &error)
{
    return *reinterpret_cast<const QString *>(reinterpret_cast<const char *>(&error) + sizeof(std::exception));
}

bool derivesFromEngineRoot(const std::type_info *type)
{
    // Single inheritance all the way down to the root.
    while (type) {
        // The name is compared in its mangled form, the length 12 followed by the class name, so
        // the type itself need not be linked.
        if (std::strcmp(type->name(), "12KVNException") == 0)
            return true;
        // Only a class with one public, non-virtual base has this kind of type information. A
        // class without a base, or with several, ends the search with false, and errorText then
        // uses what().
        const auto *single = dynamic_cast<const abi::__si_class_type_info *>(type);
        if (!single)
            return false;
        type = single->__base_type;
    }
    return false;
}
} // namespace

QString errorText(const std::exception &error)
{
    // This test must come before engineMessage, which reads the message at a fixed offset that
    // only the engine's own errors have.
    if (derivesFromEngineRoot(&typeid(error)))
        return engineMessage(error);
    return QString::fromUtf8(error.what());
}

// Call it only inside a catch handler: it rethrows the exception in flight to learn its type, and
// with none in flight the bare throw ends the program.
QString currentErrorText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace ktbf
