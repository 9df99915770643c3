/*
 * Turns a parsed expression tree into SQL text in the SQL Server dialect. A context's TransferRoot
 * hands the root to TransferNode, which branches by node kind, recurses into the operands and at
 * the end converts between conditions and BIT values as the parent needs. Names are resolved
 * through the schemas, aliases and relation maps of the context, and bracketed condition-macro
 * names become subqueries that run TransferRoot on a second context. These settings are read
 * during the walk, so they must be in place before it starts. The reserved-word table is shared by
 * the process and built under a lock on first use.
 */
#include "kqy/kqytransfer.h"

#include "kqy/kqyfunctiontransfers.h"
#include "kqy/kqyobject.h"
#include "kqy/kqyparser.h"
#include "kxpdatatypes.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpnodeinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include "kxpparserinterfaces.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbextpropinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "vasto/vastoclasses.h"
#include "text/kgbkcodec.h"

#include <mutex>

namespace {

[[noreturn]] void kqytTransferAssertion(int line)
{
    VastoAssertionFailure("KQYTransfer", line);
}

// QueryInterface hands back a reference of its own, so the result is adopted; sharing it would
// count it twice and leak the object. A null object or a refused interface gives an empty TIntf,
// not an error.
template <class I>
TIntf<I> kqytAskFor(IUnknown *object, const GUID &iid)
{
    void *out = nullptr;
    if (!object || object->QueryInterface(iid, &out) != S_OK)
        return TIntf<I>();
    return TIntf<I>::Adopt(static_cast<I *>(out));
}

bool kqytSameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The 49 words of the original list come first.
const char *const kqytKListedWords[] = {
    "APPLICATION", "FETCH", "OPTCCVAL", "CALL", "FETCHBUFFER", "OPTION", "CLOSE", "FOUND", "QUERYTIME",
    "CONCURRENCY", "GET", "READONLY", "CONNECT", "HOST", "SCROLLOPTION", "CONNECTION", "IMMEDIATE", "SECTION",
    "CUR_BROWSE", "INCLUDE", "SQLCA", "CUR_STANDARD", "INDICATOR", "SQLDA", "CURRENT", "KEYSET", "SQLERROR",
    "CURSOR", "LOCKCC", "SQLWARNING", "CURSORTYPE", "LOGINTIME", "USER", "DESCRIBE", "MIXED", "USING",
    "DESCRIPTOR", "NOT", "WHENEVER", "DISCONNECT", "OF", "WORK", "DYNAMIC", "OPEN", "Identity", "FORWARD",
    "OPTCC", "ADD", "PRINT"};

// The SQL standard's reserved words: a column named Order or Key must be bracketed as well.
const char *const kqytKStandardWords[] = {
    "ABSOLUTE", "ACTION", "ALL", "ALLOCATE", "ALTER", "AND", "ANY", "ARE", "AS", "ASC", "ASSERTION", "AT",
    "AUTHORIZATION", "AVG", "BEGIN", "BETWEEN", "BIT", "BIT_LENGTH", "BOTH", "BY", "CASCADE", "CASCADED", "CASE",
    "CAST", "CATALOG", "CHAR", "CHARACTER", "CHAR_LENGTH", "CHARACTER_LENGTH", "CHECK", "COALESCE", "COLLATE",
    "COLLATION", "COLUMN", "COMMIT", "CONSTRAINT", "CONSTRAINTS", "CONTINUE", "CONVERT", "CORRESPONDING", "COUNT",
    "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DATE", "DAY",
    "DEALLOCATE", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
    "DIAGNOSTICS", "DISTINCT", "DOMAIN", "DOUBLE", "DROP", "ELSE", "END", "END-EXEC", "ESCAPE", "EXCEPT",
    "EXCEPTION", "EXEC", "EXECUTE", "EXISTS", "EXTERNAL", "EXTRACT", "FALSE", "FIRST", "FLOAT", "FOR", "FOREIGN",
    "FROM", "FULL", "GLOBAL", "GO", "GOTO", "GRANT", "GROUP", "HAVING", "HOUR", "IN", "INITIALLY", "INNER", "INPUT",
    "INSENSITIVE", "INSERT", "INT", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ISOLATION", "JOIN", "KEY",
    "LANGUAGE", "LAST", "LEADING", "LEFT", "LEVEL", "LIKE", "LOCAL", "LOWER", "MATCH", "MAX", "MIN", "MINUTE",
    "MODULE", "MONTH", "NAMES", "NATIONAL", "NATURAL", "NCHAR", "NEXT", "NO", "NULL", "NULLIF", "NUMERIC",
    "OCTET_LENGTH", "ON", "ONLY", "OR", "ORDER", "OUTER", "OUTPUT", "OVERLAPS", "PAD", "PARTIAL", "POSITION",
    "PRECISION", "PREPARE", "PRESERVE", "PRIMARY", "PRIOR", "PRIVILEGES", "PROCEDURE", "PUBLIC", "READ", "REAL",
    "REFERENCES", "RELATIVE", "RESTRICT", "REVOKE", "RIGHT", "ROLLBACK", "ROWS", "SCHEMA", "SCROLL", "SECOND",
    "SELECT", "SESSION", "SESSION_USER", "SET", "SIZE", "SMALLINT", "SOME", "SPACE", "SQL", "SQLCODE", "SQLSTATE",
    "SUBSTRING", "SUM", "SYSTEM_USER", "TABLE", "TEMPORARY", "THEN", "TIME", "TIMESTAMP", "TIMEZONE_HOUR",
    "TIMEZONE_MINUTE", "TO", "TRAILING", "TRANSACTION", "TRANSLATE", "TRANSLATION", "TRIM", "TRUE", "UNION",
    "UNIQUE", "UNKNOWN", "UPDATE", "UPPER", "USAGE", "VALUE", "VALUES", "VARCHAR", "VARYING", "VIEW", "WHEN",
    "WHERE", "WITH", "WRITE", "YEAR", "ZONE"};

struct kqytTransferUnit {
    // A plain pointer: the unit's end frees it, whatever order the static objects go in.
    TStrKeyHash *reservedWords = nullptr;
    // Guards the creation and the deletion of reservedWords. QuoteName reads the table after the
    // lock is released, so KQYTransferFinish must not run while a translation is going on.
    std::mutex lock;
} g_kqytUnit;

// Compared with a function's catalog() to recognize custom functions: their calls get the dbo.
// prefix and their boolean results count as BIT values. A changed text here would stop both.
const QString kqytKCustomCategory = QStringLiteral("KQY自定义函数");

// ---- statistics of condition macros

struct kqytStatisticKind {
    // The suffix after the closing bracket, compared without regard to case. The select text below
    // takes the alias, the bare field and the quoted field as arguments 0, 1 and 2; the wrapper
    // takes the finished subquery.
    const char *name;
    const char *select;
    const char *wrapper;
};
// Row positions matter: kqytBuildMacroSubquery tests for 0 and 7, and kqytKExistStatistic is 6, so
// a new row belongs at the end. The empty name in the first row is what a reference without a
// suffix finds. Sums, averages and counts sit in ISNULL, so that no matching rows give 0, while
// Max and Min stay NULL.
const kqytStatisticKind kqytKStatistics[] = {
    {"", "%0:s.%2:s AS %0:s_%1:s_NONE", " (%s) "},
    {"Sum", "SUM(%0:s.%2:s) AS %0:s_%1:s_SUM", " ISNULL((%s), 0) "},
    {"Average", "AVG(%0:s.%2:s) AS %0:s_%1:s_AVERAGE", " ISNULL((%s), 0) "},
    {"Max", "MAX(%0:s.%2:s) AS %0:s_%1:s_MAX", " (%s) "},
    {"Min", "MIN(%0:s.%2:s) AS %0:s_%1:s_MIN", " (%s) "},
    {"Count", "COUNT(%0:s.%2:s) AS %0:s_%1:s_COUNT", " ISNULL((%s), 0) "},
    {"Exist", "TOP 1 %0:s.%2:s AS %0:s_%1:s_EXIST", " EXISTS(%s) "},
    {"Distinct", "DISTINCT %0:s.%2:s AS %0:s_%1:s_DISTINCT", " (%s) "},
    {"First", "TOP 1 %0:s.%2:s AS %0:s_%1:s_FIRST", " (%s) "},
    {"DistinctSum", "SUM(DISTINCT %0:s.%2:s) AS %0:s_%1:s_SUM", " ISNULL((%s), 0) "},
    {"DistinctCount", "COUNT(DISTINCT %0:s.%2:s) AS %0:s_%1:s_COUNT", " ISNULL((%s), 0) "},
    {"DistinctAverage", "AVG(DISTINCT %0:s.%2:s) AS %0:s_%1:s_AVERAGE", " ISNULL((%s), 0) "},
};
constexpr int kqytKExistStatistic = 6;

// "%0:s" style markers by index, plain "%s" / "%d" in turn.
QString kqytFormatIndexed(const QString &format, const QStringList &args)
{
    QString out;
    // A plain marker goes on after the last indexed one: after "%2:s" a plain "%s" takes argument
    // 3. The format "%0:s.%2:s AS %0:s_%1:s_NONE" with MT_3, Price and Price gives "MT_3.Price AS
    // MT_3_Price_NONE".
    int next = 0;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        int j = i + 1;
        int index = -1;
        if (format.at(j).isDigit()) {
            int k = j;
            int value = 0;
            while (k < format.size() && format.at(k).isDigit())
                value = value * 10 + format.at(k++).digitValue();
            // Digits count as an index only when ":s" or ":d" follows. Otherwise index stays -1
            // and the percent sign is copied as text, so "%50" comes out unchanged.
            if (k + 1 < format.size() && format.at(k) == QLatin1Char(':') &&
                (format.at(k + 1) == QLatin1Char('s') || format.at(k + 1) == QLatin1Char('d'))) {
                index = value;
                next = value + 1;
                j = k + 1;
            }
        } else if (format.at(j) == QLatin1Char('s') || format.at(j) == QLatin1Char('d')) {
            index = next++;
        }
        if (index < 0 || index >= args.size()) {
            out += c;
            continue;
        }
        // The argument goes straight to the output and is not scanned again, so a percent sign
        // inside it stays as it is.
        out += args.at(index);
        i = j;
    }
    return out;
}

// A condition-macro reference split into its parts; false when the name is none.
struct kqytMacroReference {
    QString macro;
    QString field;
    QString statistic;
};

enum kqytMacroForm { kqytMfNone, kqytMfMacro, kqytMfMalformed };

// "Order.Total[Qty > 1].Sum" splits into the macro "Order.Total", the field "Qty > 1" and the
// statistic "Sum"; without a suffix the statistic is empty. A name with no opening bracket is an
// ordinary one, while misplaced brackets are malformed, which kqytTransferMacroReference turns
// into an error. ref is written only after the bracket and suffix checks have passed.
kqytMacroForm kqytSplitMacroReference(const QString &name, kqytMacroReference &ref)
{
    const int open = name.indexOf(QLatin1Char('['));
    if (open < 0)
        return kqytMfNone;
    // The last closing bracket ends the field part, so inner brackets survive: "M[a[b]]" has the
    // field "a[b]".
    const int close = name.lastIndexOf(QLatin1Char(']'));
    if (open < 1 || close < open)
        return kqytMfMalformed;
    // The bracketed part must hold balanced brackets of its own.
    int depth = 0;
    // "A[b]c[d]" fails here: the text between the outermost brackets is "b]c[d", and its first
    // closing bracket takes depth to -1.
    for (int i = open + 1; i < close; ++i) {
        if (name.at(i) == QLatin1Char('['))
            ++depth;
        else if (name.at(i) == QLatin1Char(']') && --depth < 0)
            return kqytMfMalformed;
    }
    if (depth != 0)
        return kqytMfMalformed;
    const QString after = name.mid(close + 1);
    // The tail must be a dot with at least one character after it: "M[x]." and "M[x]Sum" are both
    // malformed.
    if (!after.isEmpty() && (after.at(0) != QLatin1Char('.') || after.size() < 2))
        return kqytMfMalformed;
    ref.macro = name.left(open).trimmed();
    ref.field = name.mid(open + 1, close - open - 1).trimmed();
    ref.statistic = after.mid(1).trimmed();
    if (ref.macro.isEmpty())
        return kqytMfMalformed;
    return kqytMfMacro;
}

int kqytStatisticIndex(const QString &name)
{
    // The empty name finds row 0, the plain column; -1 stands for an unknown statistic.
    for (int i = 0; i < int(sizeof(kqytKStatistics) / sizeof(kqytKStatistics[0])); ++i)
        if (kqytSameText(name, QLatin1String(kqytKStatistics[i].name)))
            return i;
    return -1;
}

[[noreturn]] void kqytRaiseAt(const char *message, const QStringList &args, int line)
{
    RaiseKQYErrorFmt(KQYText(message), args, line);
}

// Relies on the types from edtIntegerList to edtDateTimeList standing together in the enumeration;
// kqytIsListConstant tests edtInt64List and edtNullList on their own.
bool kqytIsListType(uint8_t type)
{
    return type >= edtIntegerList && type <= edtDateTimeList;
}

bool kqytIsFloatType(uint8_t type)
{
    return type == edtFloat || type == edtFloatProvider;
}

bool kqytIsDateType(uint8_t type)
{
    return type == edtDateTime || type == edtDateTimeProvider;
}

bool kqytIsListConstant(IKXPNode *node)
{
    if (node->nodeType() != ntConst)
        return false;
    const uint8_t type = node->dataType();
    return type == edtNullList || kqytIsListType(type) || type == edtInt64List;
}

QString kqytTableNameOf(IKTBTableSchema *schema)
{
    return schema ? schema->name() : QString();
}

// ---- field lookup

// A field name or reference fields joined by dots, step by step through the masters.
void kqytLookupFieldPath(IKTBTableSchema *schema, const QString &path, TKQYVarInfo &var)
{
    // Reset comes first, so each early return below leaves var as not found, with no half-filled
    // path. From Orders, "Customer.City.Name" records two steps, Orders to Customers and Customers
    // to Cities, and ends with FieldName "Name" and TableSchema Cities. A dot after a field that
    // is not a foreign key ends the lookup without a result.
    var.Reset();
    if (!schema)
        return;
    const QStringList parts = path.split(QLatin1Char('.'));
    TIntf<IKTBTableSchema> table = TIntf<IKTBTableSchema>::Share(schema);
    TKQYRefPathInfoDynArray steps;
    for (int i = 0; i < parts.size(); ++i) {
        TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt(table->fieldSchemas());
        if (!fields)
            return;
        TIntf<IKTBFieldSchema> field = TIntf<IKTBFieldSchema>::Adopt(fields->find(parts.at(i).trimmed()));
        if (!field)
            return;
        if (i == parts.size() - 1) {
            var.FieldName = field->fieldName();
            var.Found = true;
            var.RefPath = std::move(steps);
            var.TableSchema = table;
            var.FieldIndex = field->index();
            return;
        }
        TIntf<IKTBForeignKeyFieldSchema> reference =
            kqytAskFor<IKTBForeignKeyFieldSchema>(field.get(), IID_IKTBForeignKeyFieldSchema);
        if (!reference)
            return;
        TIntf<IKTBTableSchema> master = TIntf<IKTBTableSchema>::Adopt(reference->masterTableSchema());
        if (!master)
            return;
        // The step records the table that holds the reference, so it must be stored before table
        // moves on to the master.
        steps.push_back({field, table, master});
        table = master;
    }
}

QString kqytOriginTableName(IKTBTableSchema *schema)
{
    TIntf<IKTBExtPropDefs> props = TIntf<IKTBExtPropDefs>::Adopt(schema->extPropDefs());
    if (!props)
        return QString();
    TIntf<IKTBExtPropDef> origin = TIntf<IKTBExtPropDef>::Adopt(props->find(QStringLiteral("_OriginTableName")));
    return origin ? origin->value() : QString();
}

// Compares by name, not by pointer. With no translated table, a table of kind 1 counts as another
// one.
bool kqytIsPropertyTableOtherThan(IKTBTableSchema *table, IKTBTableSchema *translated)
{
    return table && table->tableKind() == 1 && !(translated && kqytSameText(table->name(), translated->name()));
}

QString kqytFirstRecordSelect(const TKQYVarInfo &var)
{
    // The arg() with two arguments fills both places in one pass, so a "%2" inside the first name
    // is not taken for a marker.
    return QStringLiteral("(SELECT TOP 1 %1 FROM %2)").arg(QuoteName(var.FieldName), QuoteName(kqytTableNameOf(var.TableSchema.get())));
}

// RefPath must not be empty, because its front is read below. For Customer.City.Name from Orders,
// with City required and ID as the key of both masters, the text is (SELECT Cities.Name FROM
// Cities INNER JOIN Customers ON Cities.ID = Customers.City WHERE Orders.Customer = Customers.ID).
QString kqytCorrelatedSubquery(const TKQYVarInfo &var)
{
    const QString target = QuoteName(kqytTableNameOf(var.TableSchema.get()));
    QString text = QStringLiteral("SELECT %1.%2 FROM %1").arg(target, QuoteName(var.FieldName));
    bool left = false;
    // Begins at the reference nearest the target and walks back to step 1. Step 0 starts from the
    // outer query's own table, so it becomes the WHERE that ties the subquery to the outer row,
    // not a join.
    for (int i = int(var.RefPath.size()) - 1; i >= 1; --i) {
        const TKQYRefPathInfo &step = var.RefPath[size_t(i)];
        // The flag stays set: after the first reference that is not required, the joins that
        // follow are LEFT JOINs too.
        left = left || !step.RefField->required();
        const QString holder = QuoteName(kqytTableNameOf(step.Table.get()));
        text = KQYFormat(QStringLiteral("%s %s %s ON %s.%s = %s.%s"),
                         {text, left ? QStringLiteral("LEFT JOIN") : QStringLiteral("INNER JOIN"), holder,
                          QuoteName(kqytTableNameOf(step.MasterTable.get())), QuoteName(step.MasterTable->primaryKeyFieldName()),
                          holder, QuoteName(step.RefField->fieldName())});
    }
    const TKQYRefPathInfo &first = var.RefPath.front();
    text = KQYFormat(QStringLiteral("%s WHERE %s.%s = %s.%s"),
                     {text, QuoteName(kqytTableNameOf(first.Table.get())), QuoteName(first.RefField->fieldName()),
                      QuoteName(kqytTableNameOf(first.MasterTable.get())), QuoteName(first.MasterTable->primaryKeyFieldName())});
    return QStringLiteral("(%1)").arg(text);
}

// The settings one name is resolved with: those of the current query or, for a name that starts
// with a question mark, those of the outer one. The map is a borrowed pointer and may be null, in
// which case there are no joins to choose from.
struct kqytScope {
    TIntf<IKTBTableSchema> schema;
    QString alias;
    TKQYTableRelationMap *map;
    bool collect;
};

// Temporary tables win over declared objects, and those over the schemas. kqytFindMacroTable asks
// the schemas first, so merging the two would change which table a shared name finds.
TIntf<IKTBTableSchema> kqytFindTableByPrefix(TKQYTransferContext *ctx, const QString &tableName)
{
    TIntf<IKTBTableSchema> found;
    if (ctx->TempTableSchemas)
        found = ctx->TempTableSchemas->Find(tableName);
    if (!found && ctx->DeclaredObjects) {
        found = ctx->DeclaredObjects->ByBareName.Find(tableName);
        // A name written as #T also finds an object declared as T.
        if (!found && tableName.startsWith(QLatin1Char('#')))
            found = ctx->DeclaredObjects->ByName.Find(tableName.mid(1));
    }
    if (!found && ctx->Schemas)
        found = ctx->Schemas->FindTableSchema(tableName);
    return found;
}

// ref is what gets looked up; written is the name as it stood in the expression, with its question
// mark if it had one, and serves the error text and the cases that return the name unchanged. The
// part before the first dot is tried as an alias or a table, then the rest, or the whole name, is
// followed as a field path, and last an alias is chosen for the output.
QString kqytResolveAgainst(TKQYTransferContext *ctx, const QString &ref, const QString &written, const kqytScope &scope)
{
    QString prefix;
    QString path = ref;
    QString foundAlias;
    TIntf<IKTBTableSchema> found;
    const int dot = ref.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        prefix = ref.left(dot);
        QString tableName = prefix;
        // An alias in the map gives its schema at once or, when the relation has none, the table
        // name to search for. TableNameOfAlias returns an unknown prefix unchanged, so a real
        // table name goes the same way.
        if (scope.map) {
            found = scope.map->SchemaOfAlias(prefix);
            if (!found)
                tableName = scope.map->TableNameOfAlias(prefix);
        }
        if (!found)
            found = kqytFindTableByPrefix(ctx, tableName);
        if (!found && kqytSameText(prefix, ctx->DefaultTableName))
            found = ctx->CurrentTableSchema;
        // A prefix that names no table stays part of the path: in "Customer.City", Customer is
        // then a reference field of the scope's own table.
        if (found) {
            path = ref.mid(dot + 1);
            if (!scope.map)
                foundAlias = prefix;
            else if (scope.map->IndexOf(found->name(), prefix) >= 0 || scope.map->IndexOf(found->aliasName(), prefix) >= 0)
                foundAlias = prefix;
            else
                foundAlias = scope.map->AliasOf(prefix, static_cast<const QStringList *>(nullptr));
        }
    }

    IKTBTableSchema *lookIn = found ? found.get() : scope.schema.get();
    TKQYVarInfo var;
    QString consulted = kqytTableNameOf(lookIn);
    try {
        kqytLookupFieldPath(lookIn, path, var);
        // A table of kind 3 can name another table in its _OriginTableName property, and a field
        // missing from the first is looked up there. consulted moves along, so the hook below gets
        // the name of the table searched last.
        if (!var.Found && lookIn && lookIn->tableKind() == 3 && ctx->Schemas) {
            consulted = kqytOriginTableName(lookIn);
            TIntf<IKTBTableSchema> origin = ctx->Schemas->FindTableSchema(consulted);
            kqytLookupFieldPath(origin.get(), path, var);
        }
        // Runs only after the lookups above have come up empty, and before the Found test that
        // raises the error.
        if (!var.Found && ctx->OnUnknownField)
            ctx->OnUnknownField(ctx->Schemas, consulted, var, path);
    } catch (const EAssertionFailed &) {
        // Internal errors go on up unchanged. Other exceptions are reduced to "not found", so the
        // user gets the message that names the variable.
        throw;
    } catch (...) {
        var.Reset();
    }
    if (!var.Found || !var.TableSchema)
        kqytRaiseAt("非法变量%s", {written}, 1);

    IKTBTableSchema *table = var.TableSchema.get();
    // A collecting scope records the fields it uses. Fields of another property table and fields
    // behind references return as subqueries before the push, so CollectedRefs gets only fields
    // that lie directly in table. A negative FieldIndex skips this block and takes the alias rules
    // further down.
    if (scope.collect && var.FieldIndex >= 0) {
        if (kqytIsPropertyTableOtherThan(table, ctx->CurrentTableSchema.get()))
            return kqytFirstRecordSelect(var);
        if (!var.RefPath.empty())
            return kqytCorrelatedSubquery(var);
        const QString tableName = table->name();
        ctx->CollectedRefs.push_back({written, var.FieldName, tableName, TIntf<IKTBTableSchema>()});
        if (tableName.isEmpty())
            return prefix.isEmpty() ? QuoteName(var.FieldName) : QuoteName(prefix) + QLatin1Char('.') + QuoteName(var.FieldName);
        QString alias;
        if (scope.map) {
            // AliasOrEmpty is used because AliasOf would answer an unknown table with its own name
            // and hide the miss. The schema's alias name is the second try, and the table name
            // stands in when both fail.
            alias = scope.map->AliasOrEmpty(tableName);
            if (alias.isEmpty() && !table->aliasName().isEmpty())
                alias = scope.map->AliasOrEmpty(table->aliasName());
        }
        if (alias.isEmpty())
            alias = tableName;
        return QuoteName(alias) + QLatin1Char('.') + QuoteName(var.FieldName);
    }

    if (kqytIsPropertyTableOtherThan(table, scope.schema.get()))
        return kqytFirstRecordSelect(var);
    if (var.RefPath.empty()) {
        // The alias found through the map comes first, then the prefix from the expression, then
        // the scope's own alias. With none of them the name goes out as written, without quoting.
        QString alias = !foundAlias.isEmpty() ? foundAlias : !prefix.isEmpty() ? prefix : scope.alias;
        if (alias.isEmpty())
            return written;
        return QuoteName(alias) + QLatin1Char('.') + QuoteName(var.FieldName);
    }
    QString alias = foundAlias;
    if (alias.isEmpty()) {
        // A field behind references lives in a joined table; without a map no join is known, so
        // the name stays as written.
        if (!scope.map)
            return written;
        // The path tells two joins to one table apart: Buyer.Name and Seller.Name can both lead to
        // Customers and still need different aliases.
        alias = scope.map->AliasOf(table->name(), var);
    }
    return QuoteName(alias) + QLatin1Char('.') + QuoteName(var.FieldName);
}

QString kqytResolveField(TKQYTransferContext *ctx, const QString &name)
{
    // Stands before the field lookup, which would raise an error for a declared variable that is
    // no field.
    if ((name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@'))) && KQYIsDeclaredVariable(ctx, name))
        return name;
    // "?Total" looks for Total in the outer query. With no outer table the text goes out with its
    // question mark still on.
    if (name.startsWith(QLatin1Char('?'))) {
        if (!ctx->OuterTableSchema)
            return name;
        return kqytResolveAgainst(ctx, name.mid(1), name,
                              {ctx->OuterTableSchema, ctx->OuterAlias, ctx->OuterRelationMap, ctx->OuterCollectRefs});
    }
    return kqytResolveAgainst(ctx, name, name,
                          {ctx->CurrentTableSchema, ctx->CurrentAlias, ctx->CurrentRelationMap, ctx->CurrentCollectRefs});
}

// ---- condition macros

TIntf<IKTBTableSchema> kqytFindMacroTable(TKQYTransferContext *ctx, const QString &name)
{
    // The schemas come first here, unlike in kqytFindTableByPrefix, and among declared objects the
    // full name is tried before the bare one.
    TIntf<IKTBTableSchema> table;
    if (ctx->Schemas)
        table = ctx->Schemas->FindTableSchema(name);
    if (!table && ctx->TempTableSchemas)
        table = ctx->TempTableSchemas->Find(name);
    if (!table && ctx->DeclaredObjects) {
        table = ctx->DeclaredObjects->ByName.Find(name);
        if (!table)
            table = ctx->DeclaredObjects->ByBareName.Find(name);
    }
    return table;
}

// Builds the SELECT that the wrapper of a statistic encloses. The main table gets the alias MT_n,
// with n from SubQueryNumber, so nested subqueries need different numbers to keep their aliases
// apart. A null condition means that there are no joins and no condition text to add.
QString kqytBuildMacroSubquery(TKQYTransferContext *ctx, const QString &statTable, const QString &statField, int statistic,
                           TKQYTransferContext *condition)
{
    const QString mainAlias = QStringLiteral("MT_%1").arg(ctx->SubQueryNumber);
    // The field is passed twice: bare for the column alias and quoted for the column. With n = 3,
    // statistic 0 and the field Order the text is "MT_3.[Order] AS MT_3_Order_NONE"; brackets in
    // the middle of the alias would break it.
    const QString select = kqytFormatIndexed(QLatin1String(kqytKStatistics[statistic].select),
                                         {mainAlias, statField, QuoteName(statField)});
    QString joins;
    TKQYTableRelationMap relations;
    if (condition) {
        const QString joinPrefix = QStringLiteral("MT_%1_Join_").arg(ctx->SubQueryNumber);
        int running = 0;
        // Each level is one reference further from the main table. Build finds nothing once the
        // level has passed the longest path, which ends the loop. The levels must go upwards,
        // because a join takes its source alias from relations added before it.
        for (int level = 0;; ++level) {
            TKQYMasterRefCompileInfos infos;
            infos.Build(statTable, condition->MasterRefParserInfos, level);
            if (infos.Count() == 0)
                break;
            for (int i = 0; i < infos.Count(); ++i) {
                TKQYMasterRefCompileInfo *info = infos.Items(i);
                const QString source =
                    level == 0 ? mainAlias : relations.AliasOf(info->SourceTableName, static_cast<const QStringList *>(nullptr));
                // The number runs on across the levels, so the aliases stay distinct within one
                // subquery: MT_3_Join_1, MT_3_Join_2 and so on.
                const QString joinAlias = joinPrefix + QString::number(++running);
                joins = KQYFormat(info->InnerJoin ? QStringLiteral(" %s INNER JOIN %s AS %s ON %s.%s = %s.%s ")
                                                  : QStringLiteral(" %s LEFT JOIN %s AS %s ON %s.%s = %s.%s "),
                                  {joins, QuoteName(info->MasterTableName), QuoteName(joinAlias), QuoteName(source),
                                   QuoteName(info->RefFieldName), QuoteName(joinAlias), QuoteName(info->MasterKeyFieldName)});
                relations.Add(info->MasterTableName, joinAlias, info->PathPrefixes);
            }
        }
    }
    QString where;
    bool hasCondition = false;
    if (condition) {
        // The condition is translated with the subquery as its current query and ctx as the outer
        // one, so that its question-mark names reach the enclosing query. relations is a local
        // object: the old values must be put back both after success and after an exception, or
        // the context would keep a pointer to a map that is gone.
        TKQYTableRelationMap *savedMap = condition->CurrentRelationMap;
        TKQYTableRelationMap *savedOuterMap = condition->OuterRelationMap;
        const QString savedAlias = condition->CurrentAlias;
        const QString savedOuterAlias = condition->OuterAlias;
        condition->CurrentRelationMap = &relations;
        condition->OuterRelationMap = ctx->CurrentRelationMap;
        condition->CurrentAlias = mainAlias;
        // An enclosing query without an alias is addressed by its default table name.
        condition->OuterAlias = ctx->CurrentAlias.isEmpty() ? ctx->DefaultTableName : ctx->CurrentAlias;
        try {
            where = condition->TransferRoot();
        } catch (...) {
            condition->CurrentRelationMap = savedMap;
            condition->OuterRelationMap = savedOuterMap;
            condition->CurrentAlias = savedAlias;
            condition->OuterAlias = savedOuterAlias;
            throw;
        }
        condition->CurrentRelationMap = savedMap;
        condition->OuterRelationMap = savedOuterMap;
        condition->CurrentAlias = savedAlias;
        condition->OuterAlias = savedOuterAlias;
        // Receives the condition alone, before the NULL test below is joined to it.
        if (condition->ResultCopy)
            *condition->ResultCopy = where;
        hasCondition = true;
    }
    // Row 0, without a statistic, and row 7, Distinct, return the column itself, so rows where it
    // is NULL are left out. The other statistics get no such test.
    if (statistic == 0 || statistic == 7) {
        where = hasCondition ? KQYFormat(QStringLiteral("(%s) AND (%s.%s IS NOT NULL)"), {where, mainAlias, statField})
                             : KQYFormat(QStringLiteral("%s.%s IS NOT NULL"), {mainAlias, statField});
        hasCondition = true;
    }
    if (hasCondition)
        return KQYFormat(QStringLiteral("SELECT %s FROM %s AS %s %s WHERE %s"),
                         {select, QuoteName(statTable), mainAlias, joins, where});
    return KQYFormat(QStringLiteral("SELECT %s FROM %s AS %s %s"), {select, QuoteName(statTable), mainAlias, joins});
}

// The text of a condition-macro reference; false when the name is none.
bool kqytTransferMacroReference(TKQYTransferContext *ctx, const QString &name, QString &text)
{
    kqytMacroReference ref;
    const kqytMacroForm form = kqytSplitMacroReference(name, ref);
    if (form == kqytMfNone)
        return false;
    // Raised here, not returned as false, because false would send a name with broken brackets on
    // to the field lookup.
    if (form == kqytMfMalformed)
        kqytRaiseAt("非法变量%s", {name}, 1);
    const int statistic = kqytStatisticIndex(ref.statistic);
    if (statistic < 0)
        kqytRaiseAt("非法的条件宏统计类型[%s]", {ref.statistic}, ctx->LineNumber());
    // One part is a macro of the current table, two parts are a table and its macro, and more than
    // two are an error.
    const QStringList parts = ref.macro.split(QLatin1Char('.'));
    if (parts.size() > 2)
        kqytRaiseAt("字段名[%s]错误", {ref.macro}, 1);
    TIntf<IKTBTableSchema> table;
    QString macroName = parts.last().trimmed();
    if (parts.size() == 1)
        table = ctx->CurrentTableSchema;
    else
        table = kqytFindMacroTable(ctx, parts.first().trimmed());
    QString statTable;
    QString statField;
    if (!table || !ctx->Schemas || !ctx->Schemas->FindConditionMacro(table.get(), macroName, statTable, statField))
        kqytRaiseAt("条件宏统计字段[%s]非法", {ref.macro}, ctx->LineNumber());
    // When the macro definition leaves the table empty, the text before the first dot of the
    // reference takes its place.
    if (statTable.isEmpty())
        statTable = ref.macro.section(QLatin1Char('.'), 0, 0);
    // Looked up by the whole reference, so the condition must have been attached under the same
    // spelling, apart from case. Without one the subquery runs over the table with no joins.
    TKQYTransferContext *condition = ctx->AttachedCondition(name);
    const QString subquery = kqytBuildMacroSubquery(ctx, statTable, statField, statistic, condition);
    text = KQYFormat(QLatin1String(kqytKStatistics[statistic].wrapper), {subquery});
    return true;
}

// EXISTS(...) is a condition in SQL while the other statistics give a value, and kqytIsBitValued
// needs the difference to choose the right conversion.
bool kqytIsExistMacroReference(const QString &name)
{
    kqytMacroReference ref;
    return kqytSplitMacroReference(name, ref) == kqytMfMacro && kqytStatisticIndex(ref.statistic) == kqytKExistStatistic;
}

// ---- node translation

// The renderer's hook: constants True and False, names through the field resolution.
class kqytLeafHook final : public IKXPTransTokenEvent {
public:
    explicit kqytLeafHook(TKQYTransferContext *context) : m_context(context) {}
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPTransTokenEvent) {
            *out = static_cast<IKXPTransTokenEvent *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The hook lives on the stack of kqytTransferLeaf, so counting must not delete it. The
    // renderer may use the pointer only until textWithVisitor returns.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onTransToken(IKXPNode *node, QString &token, int32_t) override
    {
        const int kind = node->nodeType();
        if (kind == ntConst) {
            if (kqytSameText(token, QStringLiteral("True")))
                token = QStringLiteral("1");
            else if (kqytSameText(token, QStringLiteral("False")))
                token = QStringLiteral("0");
        } else if (kind == ntVariable && !token.startsWith(QLatin1Char(':'))) {
            // The macro form is tried first, because the field lookup would raise an error for a
            // name with brackets. Names that start with a colon skip both steps.
            QString text;
            if (kqytTransferMacroReference(m_context, token, text))
                token = text;
            else
                token = kqytResolveField(m_context, token);
        }
    }

private:
    TKQYTransferContext *m_context;
};

// Tells whether the SQL of a boolean node is a BIT value or a condition. SQL Server keeps the two
// apart: a BIT column cannot stand alone after WHERE, and a comparison cannot stand where a value
// is wanted. Operators fall to the default and count as conditions.
bool kqytIsBitValued(IKXPNode *node)
{
    const QString name = KQYNodeName(node);
    if (kqytSameText(name, QStringLiteral("NullBoolean")) || kqytSameText(name, QStringLiteral("CastBoolean")))
        return true;
    switch (node->nodeType()) {
    case ntConst:
        return true;
    case ntVariable:
        return !kqytIsExistMacroReference(name);
    // IIF and functions of the custom category return a value; other functions are taken as
    // conditions.
    case ntFunction: {
        if (kqytSameText(name, QStringLiteral("IIF")))
            return true;
        TIntf<IKXPCustomFunction> function = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(node));
        return function && function->catalog() == kqytKCustomCategory;
    }
    default:
        return false;
    }
}

// COM promises one IUnknown pointer for each object, while pointers to its other interfaces may
// differ, so a direct comparison of a and b could miss a match.
bool kqytSameNode(IKXPNode *a, IKXPNode *b)
{
    TIntf<IUnknown> ua = kqytAskFor<IUnknown>(a, IID_IUnknown);
    TIntf<IUnknown> ub = kqytAskFor<IUnknown>(b, IID_IUnknown);
    return ua.get() == ub.get();
}

// Works out from the parent which form a boolean operand must have: a value beside = and <> or in
// a custom function's arguments, a condition under Not, And and Or. tmNeutral leaves the text in
// the form the node gives it, as for nodes that are not boolean or have no parent.
TKQYTransferMode kqytOperandMode(IKXPNode *node)
{
    if (!KQYIsBooleanType(node->dataType()))
        return tmNeutral;
    TIntf<IKXPNode> parent = TIntf<IKXPNode>::Adopt(node->parentNode());
    if (!parent)
        return tmNeutral;
    const int kind = parent->nodeType();
    const QString name = KQYNodeName(parent.get());
    if (kind == ntBinaryOperator && (name == QLatin1String("=") || name == QLatin1String("<>")))
        return tmValue;
    if (kind == ntFunction) {
        if (kqytSameText(name, QStringLiteral("IIF"))) {
            // The parent's argument list holds the engine's own node objects.
            TIntf<IKXPFunctionNode> f = kqytAskFor<IKXPFunctionNode>(parent.get(), IID_IKXPFunctionNode);
            TIntf<IKXPNodeList> params = f ? TIntf<IKXPNodeList>::Adopt(f->params()) : TIntf<IKXPNodeList>();
            const int count = params ? params->count() : 0;
            for (int i = 0; i < count; ++i) {
                TIntf<IKXPNode> arg = TIntf<IKXPNode>::Adopt(params->items(i));
                // Conditions stand at place 0 and at later even places except the last. With 3
                // arguments that is 0 alone; with 5 it is 0 and 2, while 1, 3 and the closing 4
                // are values.
                if (kqytSameNode(arg.get(), node))
                    return (i == 0 || (i % 2 == 0 && i != count - 1)) ? tmPredicate : tmValue;
            }
            return tmValue;
        }
        TIntf<IKXPCustomFunction> function = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(parent.get()));
        if (function && function->catalog() == kqytKCustomCategory)
            return tmValue;
        return tmNeutral;
    }
    if (kind == ntRightUnaryOperator && kqytSameText(name, QStringLiteral("Not")))
        return tmPredicate;
    if (kind == ntBinaryOperator && (kqytSameText(name, QStringLiteral("And")) || kqytSameText(name, QStringLiteral("Or"))))
        return tmPredicate;
    return tmNeutral;
}

bool kqytIsOperatorKind(int kind)
{
    return kind == ntLeftUnaryOperator || kind == ntRightUnaryOperator || kind == ntBinaryOperator;
}

// The text is built from the tree, so grouping has to be put back where the operand's operator
// ranks below its parent: (a + b) * c keeps its parentheses if + ranks below *. Names, constants
// and calls need none.
QString kqytEnclosed(IKXPNode *operand, const QString &text, int priority)
{
    if (!kqytIsOperatorKind(operand->nodeType()))
        return text;
    TIntf<IKXPCustomFunction> op = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(operand));
    if (op && op->priority() < priority)
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

QString kqytTranslatedOperand(TKQYTransferContext *ctx, IKXPNode *operand, int priority, bool rightHand = false)
{
    QString text;
    TransferNode(ctx, operand, kqytOperandMode(operand), text, false);
    // One more than the parent's priority makes an operand of equal priority count as lower, which
    // forces the parentheses.
    return kqytEnclosed(operand, text, rightHand ? priority + 1 : priority);
}

// A right operand of the same priority keeps its grouping under these: a - (b - c) is not
// a - b - c.
bool kqytIsNonAssociative(const QString &name)
{
    return name == QLatin1String("-") || name == QLatin1String("/");
}

[[noreturn]] void kqytRaisePlainValue(IKXPNode *node)
{
    // The message names the function whose argument is wrong, and that is the parent of this node.
    TIntf<IKXPNode> parent = TIntf<IKXPNode>::Adopt(node->parentNode());
    kqytRaiseAt("函数[%s]调用错误，参数不能是表达式", {parent ? KQYNodeName(parent.get()) : QString()}, 1);
}

void kqytTransferUnary(TKQYTransferContext *ctx, IKXPNode *node, QString &text)
{
    TIntf<IKXPUnaryOperatorNode> unary = kqytAskFor<IKXPUnaryOperatorNode>(node, IID_IKXPUnaryOperatorNode);
    if (!unary)
        kqytTransferAssertion(__LINE__);
    TIntf<IKXPCustomFunction> op = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(node));
    TIntf<IKXPNode> operand = TIntf<IKXPNode>::Adopt(unary->operand());
    if (!op || !operand)
        kqytTransferAssertion(__LINE__);
    const QString inner = kqytTranslatedOperand(ctx, operand.get(), op->priority());
    const QString name = op->name().toUpper();
    // The kind tells the side of the operand, not of the operator: ntLeftUnaryOperator writes the
    // operand first, ntRightUnaryOperator gives "NOT x". The space matters as well, because two
    // minus signs next to each other would start an SQL comment.
    text = node->nodeType() == ntLeftUnaryOperator ? inner + QLatin1Char(' ') + name : name + QLatin1Char(' ') + inner;
}

// Recognizes the right side of "x Is Not Null", which the tree holds as a unary Not over a Null.
bool kqytIsNotNull(IKXPNode *node)
{
    if (node->nodeType() != ntRightUnaryOperator || !kqytSameText(KQYNodeName(node), QStringLiteral("Not")))
        return false;
    TIntf<IKXPUnaryOperatorNode> unary = kqytAskFor<IKXPUnaryOperatorNode>(node, IID_IKXPUnaryOperatorNode);
    TIntf<IKXPNode> operand = unary ? TIntf<IKXPNode>::Adopt(unary->operand()) : TIntf<IKXPNode>();
    return operand && operand->dataType() == edtNull;
}

void kqytTransferBinary(TKQYTransferContext *ctx, IKXPNode *node, QString &text)
{
    TIntf<IKXPBinaryOperatorNode> binary = kqytAskFor<IKXPBinaryOperatorNode>(node, IID_IKXPBinaryOperatorNode);
    if (!binary)
        kqytTransferAssertion(__LINE__);
    TIntf<IKXPCustomFunction> op = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(node));
    TIntf<IKXPNode> left = TIntf<IKXPNode>::Adopt(binary->leftOperand());
    TIntf<IKXPNode> right = TIntf<IKXPNode>::Adopt(binary->rightOperand());
    if (!op || !left || !right)
        kqytTransferAssertion(__LINE__);
    const QString name = op->name();
    // A list variable is a table in the SQL text and cannot be compared with =, so the user is
    // pointed to Is Null and Is Not Null.
    if ((name == QLatin1String("=") || name == QLatin1String("<>")) && right->dataType() == edtNull &&
        KQYIsListVariable(ctx, left.get()))
        kqytRaiseAt("列表[%s]错误，不能使用@List=Null、@List<>Null，请使用@List Is Null、@List Is Not Null",
                {KQYNodeName(left.get())}, 1);
    // Null tests on lists are settled before a registered translator can take the operator. The
    // null list gives 1=1 for Is Null and 1=2 for Is Not Null, other list constants give the
    // reverse, and a list variable is null while its table holds no DATA values. Left sides that
    // are not lists fall through.
    if (kqytSameText(name, QStringLiteral("Is"))) {
        const bool isNull = right->dataType() == edtNull;
        const bool notNull = !isNull && kqytIsNotNull(right.get());
        if (isNull || notNull) {
            if (left->dataType() == edtNullList) {
                text = isNull ? QStringLiteral("1=1") : QStringLiteral("1=2");
                return;
            }
            if (kqytIsListConstant(left.get())) {
                text = isNull ? QStringLiteral("1=2") : QStringLiteral("1=1");
                return;
            }
            if (KQYIsListVariable(ctx, left.get())) {
                text = KQYFormat(isNull ? QStringLiteral("((SELECT COUNT(DATA) FROM %s) = 0)")
                                        : QStringLiteral("((SELECT COUNT(DATA) FROM %s) > 0)"),
                                 {KQYNodeName(left.get())});
                return;
            }
        }
    }
    // A translator gets the whole node, operands included, so it has to come before they are
    // translated below.
    if (const TKQYFunctionTransferClass *translator = TKQYFuncionClassCenter::Instance()->FindClass(name)) {
        text = TKQYFuncionClassCenter::Dispatch(translator, node, ctx);
        return;
    }
    const int priority = op->priority();
    const QString l = kqytTranslatedOperand(ctx, left.get(), priority);
    const QString r = kqytTranslatedOperand(ctx, right.get(), priority, kqytIsNonAssociative(name));
    const uint8_t lt = left->dataType();
    const uint8_t rt = right->dataType();
    // Between two integers And and Or work on bits: 6 And 3 becomes 6 & 3. If only one side is an
    // integer, the logical word stays.
    if (kqytSameText(name, QStringLiteral("And")) && KQYIsIntegerType(lt) && KQYIsIntegerType(rt)) {
        text = KQYFormat(QStringLiteral("%s & %s"), {l, r});
        return;
    }
    if (kqytSameText(name, QStringLiteral("Or")) && KQYIsIntegerType(lt) && KQYIsIntegerType(rt)) {
        text = KQYFormat(QStringLiteral("%s | %s"), {l, r});
        return;
    }
    static const char *const comparisons[] = {"=", ">", ">=", "<", "<=", "<>"};
    for (const char *c : comparisons) {
        // Rounding both sides to 12 places lets 0.1 + 0.2 = 0.3 hold in spite of binary fractions.
        // One float side is enough, but a date on either side turns this off, since Round works on
        // numbers.
        if (name == QLatin1String(c) && (kqytIsFloatType(lt) || kqytIsFloatType(rt)) && !kqytIsDateType(lt) && !kqytIsDateType(rt)) {
            text = QStringLiteral("Round(%1, 12) %2 Round(%3, 12)").arg(l, name, r);
            return;
        }
    }
    text = KQYFormat(QStringLiteral("%s %s %s"), {l, name.toUpper(), r});
}

void kqytTransferCall(TKQYTransferContext *ctx, IKXPNode *node, QString &text)
{
    TIntf<IKXPFunctionNode> call = kqytAskFor<IKXPFunctionNode>(node, IID_IKXPFunctionNode);
    if (!call)
        kqytTransferAssertion(__LINE__);
    const QString name = KQYNodeName(node);
    // A registered translator replaces the general NAME(arguments) form below, including its
    // handling of arguments and prefix.
    if (const TKQYFunctionTransferClass *translator = TKQYFuncionClassCenter::Instance()->FindClass(name)) {
        text = TKQYFuncionClassCenter::Dispatch(translator, node, ctx);
        return;
    }
    TIntf<IKXPNodeList> params = TIntf<IKXPNodeList>::Adopt(call->params());
    const int count = params ? params->count() : 0;
    TIntf<IKXPCustomFunction> function = TIntf<IKXPCustomFunction>::Adopt(KQYNodeFunction(node));
    // A call whose value the engine does not make still has its function's result type.
    uint8_t callType = node->dataType();
    if (callType == edtUnknown && function)
        callType = function->resultDataType();
    // For result type 3 the arguments must be plain: TransferNode raises an error for an operator
    // or a call among them, and typed nulls come out as a bare NULL.
    const bool plainArguments = callType == 3;
    QStringList args;
    for (int i = 0; i < count; ++i) {
        TIntf<IKXPNode> arg = TIntf<IKXPNode>::Adopt(params->items(i));
        QString s;
        // tmValue turns a condition passed as an argument into a BIT value, because an SQL
        // function takes no condition. With plainArguments set this conversion is skipped.
        TransferNode(ctx, arg.get(), tmValue, s, plainArguments);
        args << s;
    }
    text = name.toUpper() + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    // SQL Server finds a user's scalar function only with its schema name in front, so declared
    // and custom functions get it: F(1) becomes dbo.F(1).
    if ((ctx->DeclaredObjects && ctx->DeclaredObjects->ByName.Contains(name)) ||
        (function && function->catalog() == kqytKCustomCategory))
        text = QStringLiteral("dbo.") + text;
}

QString kqytListConstantText(IKXPNode *node)
{
    const uint8_t type = node->dataType();
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(node->data());
    TIntf<IKXPListData> list = kqytAskFor<IKXPListData>(data.get(), IID_IKXPListData);
    QStringList items;
    const int count = list ? list->count() : 0;
    for (int i = 0; i < count; ++i) {
        // Null items are dropped, so a list of 1, null and 3 becomes (1, 3).
        if (list->nullValues(i))
            continue;
        // Numbers go out bare, strings and dates in quotes, booleans as 1 or 0. edtNullList has no
        // case, so an item other than null in such a list would end in the assertion.
        switch (type) {
        case edtIntegerList:
        case edtFloatList:
        case edtInt64List:
            items << list->stringValues(i);
            break;
        case edtStringList:
        case edtDateTimeList:
            items << KQYSQLQuoted(list->stringValues(i));
            break;
        case edtBooleanList:
            items << (list->booleanValues(i) ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        default:
            kqytTransferAssertion(__LINE__);
        }
    }
    // Empty parentheses are not valid SQL, so a list without items becomes (NULL), and IN (NULL)
    // matches no row.
    return items.isEmpty() ? QStringLiteral("(NULL)") : QStringLiteral("(%1)").arg(items.join(QStringLiteral(", ")));
}

void kqytTransferLeaf(TKQYTransferContext *ctx, IKXPNode *node, QString &text, bool plainValue)
{
    // The CAST keeps the type that a bare NULL would lose. These names are tested before the
    // node's kind is looked at, and they are the one place in this function where plainValue makes
    // a difference.
    static const char *const typedNulls[][2] = {
        {"NullString", "CAST(NULL AS VARCHAR(255))"}, {"NullInteger", "CAST(NULL AS INT)"},
        {"NullInt64", "CAST(NULL AS BIGINT)"},        {"NullFloat", "CAST(NULL AS FLOAT)"},
        {"NullBoolean", "CAST(NULL AS BIT)"},          {"NullDatetime", "CAST(NULL AS DATETIME)"}};
    const QString name = KQYNodeName(node);
    for (const auto &row : typedNulls) {
        if (kqytSameText(name, QLatin1String(row[0]))) {
            text = plainValue ? QStringLiteral("NULL") : QLatin1String(row[1]);
            return;
        }
    }
    const int kind = node->nodeType();
    // Dates need quotes in SQL. A null date does not take this branch, so no text is asked of it.
    if (kind == ntConst && node->dataType() == edtDateTime && !node->isNull()) {
        text = KQYSQLQuoted(node->asString());
        return;
    }
    // A list variable is a table, so its rows have to be selected: @Ids becomes (SELECT Data FROM
    // @Ids). This comes before the hook, which would write the bare name.
    if (KQYIsListVariable(ctx, node)) {
        text = QStringLiteral("(SELECT Data FROM %1)").arg(name);
        return;
    }
    if (kqytIsListConstant(node)) {
        text = kqytListConstantText(node);
        return;
    }
    kqytLeafHook hook(ctx);
    text = node->textWithVisitor(&hook, 0);
}

} // namespace

// ---- helpers

QString KQYNodeName(IKXPNode *node)
{
    // A variable is asked for its name; other nodes, and a variable that refuses the interface,
    // give their text. Callers compare the result with operator and function names such as Not or
    // IIF.
    if (node->nodeType() == ntVariable) {
        TIntf<IKXPVarNode> var = kqytAskFor<IKXPVarNode>(node, IID_IKXPVarNode);
        if (var)
            return var->name();
    }
    return node->text();
}

// The pointer carries a reference that belongs to the caller, who must adopt it as the callers
// here do; otherwise the function object leaks. Constants and variables have no function and give
// null.
IKXPCustomFunction *KQYNodeFunction(IKXPNode *node)
{
    switch (node->nodeType()) {
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator: {
        TIntf<IKXPUnaryOperatorNode> n = kqytAskFor<IKXPUnaryOperatorNode>(node, IID_IKXPUnaryOperatorNode);
        return n ? n->unaryOperator() : nullptr;
    }
    case ntBinaryOperator: {
        TIntf<IKXPBinaryOperatorNode> n = kqytAskFor<IKXPBinaryOperatorNode>(node, IID_IKXPBinaryOperatorNode);
        return n ? n->binaryOperator() : nullptr;
    }
    case ntFunction: {
        TIntf<IKXPFunctionNode> n = kqytAskFor<IKXPFunctionNode>(node, IID_IKXPFunctionNode);
        return n ? n->function() : nullptr;
    }
    default:
        return nullptr;
    }
}

bool KQYIsBooleanType(uint8_t type)
{
    return type == edtBoolean || type == edtBooleanProvider;
}

// Covers two types only; And or Or between other numeric types keeps its logical word in
// kqytTransferBinary.
bool KQYIsIntegerType(uint8_t type)
{
    return type == edtInteger || type == edtIntegerProvider;
}

bool KQYIsDeclaredVariable(TKQYTransferContext *context, const QString &name)
{
    // The keys are GBK bytes, so the name has to be encoded the same way; UTF-8 bytes would miss
    // Chinese names. Without a table of variables nothing counts as declared.
    return context->DeclaredVariables && context->DeclaredVariables->FindValue(kgbk::encode(name)) != nullptr;
}

bool KQYIsListVariable(TKQYTransferContext *context, IKXPNode *node)
{
    if (node->nodeType() != ntVariable || !context->DeclaredVariables)
        return false;
    auto *entry = context->DeclaredVariables->FindValue(kgbk::encode(KQYNodeName(node)));
    // Declared types from 20 to 24, both included, mark a list; an undeclared name gives false.
    return entry && entry->Value >= 20 && entry->Value <= 24;
}

// O'Neil becomes O''Neil, the way SQL writes a quote inside a string. The outer quotes are left to
// KQYSQLQuoted, so the result cannot stand in a statement alone.
QString KQYSQLEscaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return out;
}

QString KQYSQLQuoted(const QString &text)
{
    return QLatin1Char('\'') + KQYSQLEscaped(text) + QLatin1Char('\'');
}

const QStringList &KQYTransferReservedWords()
{
    // Filled once, at the first call. It holds the first list only, in its written case, so
    // QuoteName brackets more words than this list shows.
    static const QStringList words = [] {
        QStringList list;
        for (const char *w : kqytKListedWords)
            list << QLatin1String(w);
        return list;
    }();
    return words;
}

QString QuoteName(const QString &name)
{
    // The first call may come before the table exists, so it is built on demand. Only reserved
    // words get brackets: Order becomes [Order], Orders stays as it is. A name already in brackets
    // is not in the table, so quoting twice adds no second pair.
    KQYTransferStartup();
    if (g_kqytUnit.reservedWords && g_kqytUnit.reservedWords->FindValue(kgbk::encode(name.toUpper())))
        return QLatin1Char('[') + name + QLatin1Char(']');
    return name;
}

// The step that the recursion goes through: it writes the text for the node's kind and then fits a
// boolean result to mode. With plainValue only constants and variables are allowed. The old
// content of text is lost.
void TransferNode(TKQYTransferContext *context, IKXPNode *node, TKQYTransferMode mode, QString &text, bool plainValue)
{
    if (!context || !node)
        kqytTransferAssertion(__LINE__);
    text.clear();
    const int kind = node->nodeType();
    switch (kind) {
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator:
        if (plainValue)
            kqytRaisePlainValue(node);
        kqytTransferUnary(context, node, text);
        break;
    case ntBinaryOperator:
        if (plainValue)
            kqytRaisePlainValue(node);
        kqytTransferBinary(context, node, text);
        break;
    case ntFunction:
        if (plainValue)
            kqytRaisePlainValue(node);
        kqytTransferCall(context, node, text);
        break;
    case ntConst:
    case ntVariable:
        kqytTransferLeaf(context, node, text, plainValue);
        break;
    default:
        kqytTransferAssertion(__LINE__);
    }
    // Plain arguments keep the form the leaf gave them, and types other than boolean have no
    // condition form.
    if (plainValue || !KQYIsBooleanType(node->dataType()))
        return;
    // A condition a > 1 wanted as a value becomes CAST(CASE WHEN a > 1 THEN 1 ELSE 0 END AS BIT);
    // a BIT field T.Paid wanted as a condition becomes T.Paid = 1. When the two forms agree, or
    // mode is tmNeutral, the text stays.
    const bool bit = kqytIsBitValued(node);
    if (mode == tmValue && !bit)
        text = QStringLiteral("CAST(CASE WHEN %1 THEN 1 ELSE 0 END AS BIT)").arg(text);
    else if (mode == tmPredicate && bit)
        text = text + QStringLiteral(" = 1");
}

// ---- context

TKQYSchemaAccess::~TKQYSchemaAccess() = default;

// Share takes a reference of its own, so the model stays alive as long as this object does.
TKQYModelSchemaAccess::TKQYModelSchemaAccess(IKTBModel *model) : m_model(TIntf<IKTBModel>::Share(model)) {}

TKQYModelSchemaAccess::~TKQYModelSchemaAccess() = default;

TIntf<IKTBTableSchema> TKQYModelSchemaAccess::FindTableSchema(const QString &name)
{
    if (!m_model || name.isEmpty())
        return TIntf<IKTBTableSchema>();
    for (int32_t i = 0, n = m_model->databaseCount(); i < n; ++i) {
        TIntf<IKTBDatabase> db = TIntf<IKTBDatabase>::Adopt(m_model->databases(i));
        if (!db)
            continue;
        TIntf<IKTBTable> table = TIntf<IKTBTable>::Adopt(db->findTable(name));
        // The first database that has the table decides; later ones with a table of the same name
        // are not asked, even when this schema is empty.
        if (table)
            return TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
    }
    return TIntf<IKTBTableSchema>();
}

bool TKQYModelSchemaAccess::FindConditionMacro(IKTBTableSchema *table, const QString &name, QString &statTable,
                                               QString &statField)
{
    // The key must be built just as in AddConditionMacro. The line break keeps its two parts
    // apart: without it, table AB with macro C and table A with macro BC would share one key. On a
    // miss statTable and statField stay untouched.
    auto it = m_macros.find((table->name() + QLatin1Char('\n') + name).toUpper());
    if (it == m_macros.end())
        return false;
    statTable = it->first;
    statField = it->second;
    return true;
}

void TKQYModelSchemaAccess::AddConditionMacro(const QString &tableName, const QString &name, const QString &statTable,
                                              const QString &statField)
{
    // Adding the same table and macro again, in whatever case, replaces the earlier pair.
    m_macros.insert((tableName + QLatin1Char('\n') + name).toUpper(), qMakePair(statTable, statField));
}

void TKQYSchemaMap::Add(const QString &name, IKTBTableSchema *schema)
{
    // The key is upper-cased here and again in Find and Contains, which is what makes the lookups
    // ignore case. A name that is absent gives an empty pointer from Find.
    m_items.insert(name.toUpper(), TIntf<IKTBTableSchema>::Share(schema));
}

TIntf<IKTBTableSchema> TKQYSchemaMap::Find(const QString &name) const
{
    return m_items.value(name.toUpper());
}

bool TKQYSchemaMap::Contains(const QString &name) const
{
    return m_items.contains(name.toUpper());
}

void TKQYTransferContext::AttachCondition(const QString &reference, TKQYTransferContext *condition)
{
    // The key is the whole reference, brackets and suffix included, so two uses of one macro with
    // different conditions stay apart. The attached context must still exist when the reference is
    // translated.
    m_conditions.insert(reference.toUpper(), condition);
}

TKQYTransferContext *TKQYTransferContext::AttachedCondition(const QString &reference) const
{
    return m_conditions.value(reference.toUpper(), nullptr);
}

int TKQYTransferContext::LineNumber() const
{
    return Statement ? StatementLineNumber(Statement, MapInfos) : 1;
}

QString TKQYTransferContext::TransferRoot()
{
    // A missing parser or root gives empty text, not an error. Aliases and maps are read during
    // this call, which is why kqytBuildMacroSubquery swaps them around it.
    if (!Parser)
        return QString();
    TIntf<IKXPNode> root = TIntf<IKXPNode>::Adopt(Parser->root());
    QString text;
    if (root)
        TransferNode(this, root.get(), RootMode, text, false);
    return text;
}

int StatementLineNumber(TKQYObject *statement, TKQYMapInfos *map)
{
    const int pos = statement ? GetPosition(statement, map) : 0;
    // A null statement or a position of 0 or less is reported as 1, so messages carry a positive
    // number.
    return pos > 0 ? pos : 1;
}

// ---- compile infos

void TKQYMasterRefCompileInfo::AddNextName(const QString &name)
{
    // The names stay in order of arrival, and one that differs only in case is not added again.
    for (const QString &n : NextNames)
        if (kqytSameText(n, name))
            return;
    NextNames << name;
}

// True when a recorded path begins with start. An empty start matches as soon as one path is
// recorded, which level 0 of Build relies on.
bool TKQYMasterRefCompileInfo::HasPrefixStart(const QStringList &start) const
{
    for (const QStringList &p : PathPrefixes) {
        if (p.size() < start.size())
            continue;
        bool same = true;
        for (int i = 0; i < start.size() && same; ++i)
            same = kqytSameText(p.at(i), start.at(i));
        if (same)
            return true;
    }
    return false;
}

// Unlike HasPrefixStart this needs equal length: [Customer, City] is not found by [Customer].
bool TKQYMasterRefCompileInfo::HasPathPrefix(const QStringList &prefix) const
{
    for (const QStringList &p : PathPrefixes) {
        if (p.size() != prefix.size())
            continue;
        bool same = true;
        for (int i = 0; i < p.size() && same; ++i)
            same = kqytSameText(p.at(i), prefix.at(i));
        if (same)
            return true;
    }
    return false;
}

void TKQYMasterRefCompileInfos::Build(const QString &sourceTableName, const TKQYMasterRefParserInfoDynArray &infos,
                                      int level)
{
    // Frees the entries of the level before, so a pointer from Items must not be kept across a
    // call. With the paths Customer.City.Name and Customer.Name, level 0 gives one Customer entry
    // with the next names City and Name, level 1 gives one City entry, and level 2 gives none.
    m_items.clear();
    for (const TKQYMasterRefParserInfo &info : infos) {
        if (level < 0 || level >= info.RefFieldNames.size())
            continue;
        const QString refField = info.RefFieldNames.at(level);
        const QStringList before = info.RefFieldNames.mid(0, level);
        const QStringList prefix = info.RefFieldNames.mid(0, level + 1);
        TKQYMasterRefCompileInfo *entry = nullptr;
        for (const auto &item : m_items) {
            // The field name alone is not enough: Buyer.City and Seller.City end alike, but they
            // start from different rows and need a join each.
            if (kqytSameText(item->RefFieldName, refField) && item->HasPrefixStart(before)) {
                entry = item.get();
                break;
            }
        }
        if (!entry) {
            auto created = std::make_unique<TKQYMasterRefCompileInfo>();
            created->RefFieldName = refField;
            bool inner = true;
            // An inner join behind an outer one would throw away the rows that the outer one kept,
            // so the join is inner only if the steps up to this level all are. A missing flag
            // counts as outer.
            for (int l = 0; l <= level; ++l)
                inner = inner && l < int(info.InnerJoins.size()) && info.InnerJoins[size_t(l)];
            created->InnerJoin = inner;
            created->MasterTableName = info.MasterTableNames.value(level);
            created->MasterKeyFieldName = info.MasterKeyFieldNames.value(level);
            // Level 0 starts from the main table, later levels from the master that the step
            // before reached.
            created->SourceTableName = level == 0 ? sourceTableName : info.MasterTableNames.value(level - 1);
            entry = created.get();
            m_items.push_back(std::move(created));
        }
        // Behind the last reference comes the target field itself.
        entry->AddNextName(level + 1 < info.RefFieldNames.size() ? info.RefFieldNames.at(level + 1) : info.TargetFieldName);
        if (!entry->HasPathPrefix(prefix))
            entry->PathPrefixes.push_back(prefix);
    }
}

TKQYMasterRefCompileInfo *TKQYMasterRefCompileInfos::Items(int index) const
{
    if (index < 0 || index >= Count())
        kqytTransferAssertion(__LINE__);
    return m_items[size_t(index)].get();
}

// ---- relation map

void TKQYTableRelationMap::Add(const QString &tableName, const QString &alias, const std::vector<QStringList> &paths,
                               IKTBTableSchema *schema)
{
    auto relation = std::make_unique<TKQYTableRelation>();
    relation->TableSchema = TIntf<IKTBTableSchema>::Share(schema);
    // Trimmed because later comparisons ignore case but not spaces. A table may be added more than
    // once, with one relation for each of its joins.
    relation->TableName = tableName.trimmed();
    relation->Alias = alias.trimmed();
    relation->Paths = paths;
    m_items.push_back(std::move(relation));
}

TKQYTableRelation *TKQYTableRelationMap::Items(int index) const
{
    if (index < 0 || index >= Count())
        kqytTransferAssertion(__LINE__);
    return m_items[size_t(index)].get();
}

// Both names must match, since one table can stand under several aliases.
int TKQYTableRelationMap::IndexOf(const QString &tableName, const QString &alias) const
{
    for (int i = 0; i < Count(); ++i)
        if (kqytSameText(m_items[size_t(i)]->TableName, tableName) && kqytSameText(m_items[size_t(i)]->Alias, alias))
            return i;
    return -1;
}

QString TKQYTableRelationMap::FindAlias(const QString &tableName, const std::function<bool(const QStringList &)> &hasPath,
                                        bool anyPath) const
{
    // Searches from the newest relation to the oldest. With Customers added as J1 for [Buyer] and
    // then as J2 for [Seller], the path [Buyer] gives J1, anyPath gives J2, and a path that
    // matches neither gives J1. A table that is not in the map gives its own name. hasPath may be
    // empty only with anyPath, which returns before the call.
    QString result;
    bool matched = false;
    for (int i = Count() - 1; i >= 0; --i) {
        const TKQYTableRelation &r = *m_items[size_t(i)];
        if (!kqytSameText(r.TableName, tableName))
            continue;
        // Without a path match the first-added match wins: the loop ends on it.
        result = r.Alias;
        matched = true;
        if (anyPath)
            return result;
        for (const QStringList &p : r.Paths)
            if (hasPath(p))
                return result;
    }
    return matched ? result : tableName;
}

QString TKQYTableRelationMap::AliasOrEmpty(const QString &tableName) const
{
    // FindAlias answers an unknown table with its own name, so a miss has to be detected before it
    // is called.
    for (const auto &r : m_items)
        if (kqytSameText(r->TableName, tableName))
            return FindAlias(tableName, nullptr, true);
    return QString();
}

QString TKQYTableRelationMap::AliasOf(const QString &tableName, const QStringList *path) const
{
    // A null path asks for the newest alias of the table; an empty list is different and matches
    // only a relation recorded with an empty path.
    if (!path)
        return FindAlias(tableName, nullptr, true);
    return FindAlias(
        tableName,
        [path](const QStringList &p) {
            if (p.size() != path->size())
                return false;
            for (int i = 0; i < p.size(); ++i)
                if (!kqytSameText(p.at(i), path->at(i)))
                    return false;
            return true;
        },
        false);
}

QString TKQYTableRelationMap::AliasOf(const QString &tableName, const TKQYVarInfo &var) const
{
    // A field reached without references has no path to compare, so the newest alias of its table
    // is taken.
    if (!var.Found || var.RefPath.empty())
        return FindAlias(tableName, nullptr, true);
    return FindAlias(
        tableName,
        [&var](const QStringList &p) {
            if (size_t(p.size()) != var.RefPath.size())
                return false;
            // Each step may match by the field's name or by its alias name, so both spellings of a
            // path lead to the same join.
            for (int i = 0; i < p.size(); ++i) {
                IKTBFieldSchema *field = var.RefPath[size_t(i)].RefField.get();
                if (!field || (!kqytSameText(p.at(i), field->fieldName()) && !kqytSameText(p.at(i), field->aliasName())))
                    return false;
            }
            return true;
        },
        false);
}

QString TKQYTableRelationMap::TableNameOfAlias(const QString &alias) const
{
    for (const auto &r : m_items)
        if (kqytSameText(r->Alias, alias))
            return r->TableName;
    // Returning the text itself lets the caller go on with a prefix that is no alias as if it were
    // a table name.
    return alias;
}

TIntf<IKTBTableSchema> TKQYTableRelationMap::SchemaOfAlias(const QString &alias) const
{
    // The first relation with this alias decides, even when it has no schema; kqytResolveAgainst
    // then searches by table name.
    for (const auto &r : m_items)
        if (kqytSameText(r->Alias, alias))
            return r->TableSchema;
    return TIntf<IKTBTableSchema>();
}

// ---- unit start and end

void KQYTransferStartup()
{
    std::lock_guard<std::mutex> guard(g_kqytUnit.lock);
    if (!g_kqytUnit.reservedWords) {
        // The table is filled before its pointer is stored, so an exception on the way leaves
        // reservedWords null and the next call starts over.
        auto words = std::make_unique<TStrKeyHash>(257, false);
        // QuoteName searches with upper-case text, and this list holds Identity in mixed case, so
        // the words are raised here.
        for (const char *w : kqytKListedWords)
            words->Add(QByteArray(w).toUpper(), 0);
        for (const char *w : kqytKStandardWords)
            if (!words->FindValue(QByteArray(w)))
                words->Add(QByteArray(w), 0);
        g_kqytUnit.reservedWords = words.release();
    }
    TKQYFuncionClassCenter::Startup();
}

void KQYTransferFinish()
{
    std::lock_guard<std::mutex> guard(g_kqytUnit.lock);
    TKQYFuncionClassCenter::Finish();
    delete g_kqytUnit.reservedWords;
    // Null tells the next KQYTransferStartup to build the table again; otherwise QuoteName would
    // read freed memory.
    g_kqytUnit.reservedWords = nullptr;
}
