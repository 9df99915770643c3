#pragma once
// The interchange tools' view of the data-model engine: the roles the conversion rules use
// (tables by name, locating and selecting records, field kinds and value categories, foreign
// keys, property tables, expressions), mapped onto the engine's own interfaces. Every
// interface handed out is a counted reference.
#include "vasto/kintfptr.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpengineinterfaces.h"
#include "kxpparserinterfaces.h"
#include <QVariant>
#include <exception>
#include <functional>
#include <vector>

using KTBEnginePtr = KIntfPtr<IKTBEngine>;
using KTBModelPtr = KIntfPtr<IKTBModel>;
using KTBDatabasePtr = KIntfPtr<IKTBDatabase>;
using KTBTablePtr = KIntfPtr<IKTBTable>;
using KTBRecordPtr = KIntfPtr<IKTBRecord>;
using KTBFieldPtr = KIntfPtr<IKTBField>;
using KTBTableSchemaPtr = KIntfPtr<IKTBTableSchema>;
using KTBFieldSchemaPtr = KIntfPtr<IKTBFieldSchema>;

namespace ktbf {

// Table kinds, field kinds and value categories as the rules name them.
enum : int { tkProperty = 1 };
enum : int { fkForeignKey = 1, fkExpression = 4, fkCalculated = 5, fkNestedTable = 7 };
enum : int { dcNone = 0, dcInteger = 1, dcFloat = 2, dcText = 3, dcBoolean = 4, dcDateTime = 5, dcReadAsText = 11 };

// The category of one of the engine's data types: 1 integer, 2 float, 3 text, 4 Boolean,
// 5 date-time, 0 any other.
int dataCategory(int engineDataType);
inline int fieldCategory(IKTBField *field) { return dataCategory(field->dataType()); }
inline int schemaCategory(IKTBFieldSchema *schema) { return dataCategory(schema->dataType()); }
// 11 for fields whose value is read as text (text fields), else the category.
int fieldReadCode(IKTBField *field);

KTBDatabasePtr databaseByName(IKTBModel *model, const QString &name);
KTBDatabasePtr firstDatabase(IKTBModel *model);
KTBTablePtr tableByName(IKTBDatabase *database, const QString &name);
KTBTablePtr tableByName(IKTBModel *model, const QString &databaseName, const QString &tableName);
inline bool isPropertyTable(IKTBTable *table) { return table->tableKind() == tkProperty; }

KTBRecordPtr recordAt(IKTBTable *table, int index);
// The first record satisfying the condition, or none.
KTBRecordPtr locateByExpression(IKTBTable *table, const QString &condition);
// Key fields joined by ";", values in the same order (a null value for an empty text key).
KTBRecordPtr locateByKeys(IKTBTable *table, const QString &fieldNames, const QVariantList &values);
KTBRecordPtr findByID(IKTBTable *table, int id);
std::vector<KTBRecordPtr> selectRecords(IKTBTable *table, const QString &condition);

// The record's field of that name (any case), or none.
KTBFieldPtr fieldByName(IKTBRecord *record, const QString &name);
KTBTablePtr tableOf(IKTBRecord *record);
KTBDatabasePtr databaseOf(IKTBTable *table);
KTBFieldSchemaPtr fieldSchemaByName(IKTBTable *table, const QString &name);
// The master table of a foreign-key field schema; empty for other schemas.
QString masterTableName(IKTBFieldSchema *schema);
KTBRecordPtr masterRecordOf(IKTBField *field);
KTBRecordPtr recordByMasterPath(IKTBRecord *record, const QString &path);

// Property table (its first record).
bool propertyHasField(IKTBTable *table, const QString &name);
bool propertyBoolean(IKTBTable *table, const QString &name);

// The record evaluates the expression; the result read as text. Raises on a bad expression.
QString evaluateOnRecord(IKTBRecord *record, const QString &expression);

// The field's value read as an integer whatever its type (a float cut, a text read up to its
// first non-digit, null 0): the engine itself refuses the integer reading of other types.
int integerValue(IKTBField *field);

// The field's value as text the way the export writes it: floats with '.', Booleans as
// "True"/"False".
QString valueText(IKTBField *field);
// A number as QString::number(value, 'g', 15) writes it.
QString floatText(double value);

// An expression parser of the engine's expression engine with its variable callbacks: types
// by name (0 for unknown), values as text.
class ExpressionParser {
public:
    using TypeOf = std::function<uint8_t(const QString &name)>;
    using ValueOf = std::function<QString(const QString &name)>;
    explicit ExpressionParser(IKXPEngine *engine);
    ~ExpressionParser();
    ExpressionParser(const ExpressionParser &) = delete;
    ExpressionParser &operator=(const ExpressionParser &) = delete;

    void setExpression(const QString &text, TypeOf typeOf = {}, ValueOf valueOf = {});
    void evaluate();
    bool resultAsBoolean();
    QString resultAsText();

private:
    struct Host;
    Host *m_host;
    KIntfPtr<IKXPParser> m_parser;
};

// The message of an error raised by the engine or by anything else.
QString errorText(const std::exception &error);
QString currentErrorText();

} // namespace ktbf
