/*
 * Supplies the texts, the numeric codes and the throwing functions that model code combines to
 * report an error. A raise site picks a text from KTBMsg, translates it unless it is marked
 * otherwise, picks a number from KTBCode and calls the function for the object at hand. Only that
 * call joins text and code, so the compiler cannot notice a text raised with the wrong number or
 * through a function that does not suit its placeholder. Two inline helpers at the end spell out a
 * character for the messages that name one.
 */
#pragma once
// The model layer's message catalogue and raise functions. Raise sites translate a catalogue
// text (getKTBi18nStr, or getKVNi18nStr for the texts shared with the foundation), let a Fmt
// function fill its one placeholder (two placeholders are filled at the site with format),
// and throw the exception kind of the raising object with the code chosen at the site.
#include "ktbexception.h"
#include <QString>

// Forward declarations are enough here because the functions take only pointers. A raise site that
// passes a concrete class needs that class's full definition, or the conversion to the interface
// pointer does not compile.
struct IUnknown;
struct IKTBModel;
struct IKTBDatabase;
struct IKTBTables;
struct IKTBTable;
struct IKTBRecord;
struct IKTBField;
struct IKTBTableSchema;
struct IKTBFieldSchema;

// English source texts, one entry per text; the code goes with the raise site, not the text.
namespace KTBMsg {
// Unnumbered (code -1)
constexpr const char *InvalidVersionNumber =
    "Invalid version number[%s]. Version number must range from 0 to 255, and shall not contain Build number";
constexpr const char *FileReadOnly = "File [%s] is read-only";
constexpr const char *SubModelInfoFileMissing = "SubModelInfo configuration file %s does not exist";
// Has "%1" instead of "%s", which a Fmt function reaches through its fallback: with "x" the text
// reads "Parameter [x] does not exist".
constexpr const char *ParameterNotExist = "Parameter [%1] does not exist";
constexpr const char *TableNameInvalid = "Table name %s invalid";
constexpr const char *DatabaseReferenced =
    "Current database[%s] is being referenced by other database; unable to be renamed";
constexpr const char *FieldCodeConflict = "Field code conflict"; // context "QObject"
// The texts in Chinese are narrow strings, so their bytes must stay UTF-8 through compilation;
// QString reads a const char pointer as UTF-8.
constexpr const char *TableStreamReadError = "表[%s]流读取错误";   // never translated
constexpr const char *ValueCanNotBeRepeated = "value can not be repeated"; // context "QObject"
constexpr const char *CannotBeEmpty = "不能为空";                          // never translated
constexpr const char *CantRepeat = "Can't repeat";                       // never translated
// A value a save form cannot hold: table, record number, field, then the character or the size.
constexpr const char *NoXmlCharacter =
    "表[%1]第%2条记录的字段[%3]含有字符%4，XML 文本不能保存它；压缩格式与 JSON 格式可以保存"; // never translated
// Has three values to fill, so the site must fill them before raising; a Fmt function would fill
// only %1.
constexpr const char *NoXmlCharacterInProperty = "%1的%2含有字符%3，XML 文本不能保存它"; // never translated
constexpr const char *NoGbkCharacter =
    "表[%1]第%2条记录的字段[%3]含有字符%4，GBK 编码中没有它，ANSI 格式不能保存"; // never translated
// The size is counted in GBK bytes, not characters. A Chinese character takes two bytes, so 127 of
// them make 254 and fit, while 128 make 256 and do not.
constexpr const char *GbkTextTooLong =
    "表[%1]第%2条记录的字段[%3]的文本按 GBK 编码有 %4 字节，ANSI 格式的字符串最多 255 字节"; // never translated

// Name checks: "[%s] error" + name kind + reason
constexpr const char *CannotBeNull = "Cannot be null";
// The placeholder takes one of the name kinds below: with TableName it reads "[Table Name] error"
// before the reason is added.
constexpr const char *NameError = "[%s] error";
// This text and the next differ only in whether Chinese characters are allowed, and each case has
// its own code, 2 and 3.
constexpr const char *OnlyLetterFigureUnderline = "Can only contain letter/figure/underline";
constexpr const char *OnlyLetterFigureUnderlineChinese = "Can only contain letter/figure/underline/Chinese";
constexpr const char *StartWithAlphaUnderline = "Can start with alphabe/underline only";
constexpr const char *ReservedWordConflict = "Conflict with reserved words";

// Name kinds handed to the name checks untranslated
constexpr const char *ModelName = "Model Name";
constexpr const char *ModelAlias = "Model Alias";
constexpr const char *DatabaseName = "Database Name";
constexpr const char *DatabaseAlias = "Database Alias";
constexpr const char *NameSpace = "Name Space";
constexpr const char *TableName = "Table Name";
constexpr const char *TableAlias = "Table Alias";
constexpr const char *FieldName = "Field Name";
constexpr const char *FieldAlias = "Field alias";
constexpr const char *KeyMacroCode = "Key macro code";
constexpr const char *CustomMacroCode = "Custom macro code";
constexpr const char *CustomMacroAlias = "Custom macro alias";
constexpr const char *CustomMacro = "Custom macro";
constexpr const char *ConstantCode = "Constant code";

// General conditions
constexpr const char *ExprResultTypeInvalid = "Data type of expression result invalid";
// The lower bound is fixed in the text and only the upper one is filled in: with 9 it reads "[0,
// 9]".
constexpr const char *DecimalDigitsRange = "Decimal digits value is in the range of [0, %d]";
constexpr const char *FloatingPointsOutOfBounds = "Number of floating points is out of bounds";
constexpr const char *DataTypeMismatch = "Data type does not match";
constexpr const char *ComparativeTypeInvalid = "Comparative data type invalid";
// InvalidEditFieldName "Invalid Edit Field Name[%1] of Table[%2]" is the foundation's
// KVNMsg::InvalidEditFieldName, translated with the context "KVN".
constexpr const char *FieldValueCountMismatch = "Number of field names and value are not matched";
// The limit of 255 is written into the text, so a change of the limit must change it here too.
// StringLengthExceeded takes its limit as a value instead.
constexpr const char *StringTooLong = "Length of character string must be less than or equal to 255";
constexpr const char *StartIndexOutOfBounds = "Start index[%d] out of bounds";
constexpr const char *EndIndexOutOfBounds = "End index[%d] out of bounds";
constexpr const char *OperationNotAllowed = "This operation is not allowed";
// This one rules out a single period, while the three after it each name the one period in which
// the operation is allowed.
constexpr const char *NotInDesignPeriod = "Current operation cannot be executed in design period";
constexpr const char *LoadingPeriodOnly = "Current operation can be executed in loading period only";
constexpr const char *DesignPeriodOnly = "Current operation can be executed in design period only";
constexpr const char *OperatingPeriodOnly = "Current operation can be executed in operating period only";
// checkIndex in the string list raises this with code 50. The text has no placeholder, so it tells
// neither the position nor the count.
constexpr const char *IndexOutOfBound = "Index access out of bound";
constexpr const char *ObjectIsNil = "Object is nil";
constexpr const char *ObserverNotExist = "Observer does not exist";
constexpr const char *ReadOnlyMode = "Current operation cannot be executed in only-read mode";
constexpr const char *RecordInterfaceNull = "Record interface cannot be null";
constexpr const char *UndoRedoTrigger = "Current operation cannot be executed in the trigger under Undo/Redo logic";
// Has two "%s", the table first and the index second, the index as text. The site fills both with
// format and then calls a plain raise function.
constexpr const char *FieldIndexInvalid = "Table[%s] field index[%s] invalid";

// Database
constexpr const char *DatabaseAddedStatus = "Current database has been added to model; it's not allowed to change status";
constexpr const char *DatabaseLevelAboveModel = "Status level of database must be lower or equal to that of model";

// Table collection and table
constexpr const char *RecordIDExists = "Record ID[%s] has existed";
constexpr const char *FilterViewOnly = "Filtering is only enabled for view; table cannot execute this operation";
// The type is filled in as a number, so this needs an FmtInt function, unlike the neighbouring
// texts that take a name through "%s".
constexpr const char *TableTypeNotCreatable = "Table of [%d]type cannot be created separately";
constexpr const char *TableClassExists = "Table class[%s] has existed";
constexpr const char *TableNameNull = "Table name cannot be null";
constexpr const char *RecordNumberInvalid = "Record number[%d] invalid";
constexpr const char *TableNotInDatabase = "Table[%s] does not exist in current database";
constexpr const char *DeleteInAttributeTable = "It's not allowed to delete record in attribute table";
constexpr const char *InsertIntoAttributeTable = "Not Allowed to Insert Record into Attribute Table";
constexpr const char *TableAddedStatus = "Current table has been added to database; it's not allowed to change status";
constexpr const char *TableLevelAboveDatabase = "Status level of table must be lower or equal to that of database";
constexpr const char *DetachedTableOperating = "Detached table cannot be set as Operating Period";
constexpr const char *TableInOtherDatabase = "Table[%s] has been added to a given database";
constexpr const char *ViewsNotSorted = "Views have not been sorted";
constexpr const char *RowReferenceNoSort = "Current table has row reference macro; sorting is disabled";
constexpr const char *RecordTableMismatch = "Record insertion table is not matched with creation table";
constexpr const char *RecordAlreadyInTable = "Record has existed in table; it's not allowed to insert again";
// Close to RecordIDExists in wording, but paired with a code of its own: 4034 here and 4001 there.
constexpr const char *RecordOfIDExists = "Record of ID=%s has existed";

// Table schema
constexpr const char *NotForeignKeyField = "Code[%s] is not foreign key field";
constexpr const char *ReferencePathNotUnique = "Reference path of Code[%s] is not unique";
// checkCustomMacroCycles fills in the code of the first macro left pending, so the message names
// one macro even when several are caught in the circle.
constexpr const char *CircularCustomMacro =
    "There is circularly referenced custom macro occurs in custom macro expression with ID[%s]";
constexpr const char *TableNameExists = "Table name[%s] has existed";
constexpr const char *ReferencePathInvalid = "Reference path of Code[%s] invalid";

// Record
constexpr const char *ValueCannotBeRepeated = "%s value cannot be repeated";
// The table comes first and the record ID second; both are filled at the site.
constexpr const char *RecordHasSubTableRecord = "Record of Table[%s] ID=%s has sub-table record";
constexpr const char *NoMainKey = "There is no main key in current table";

// Field values
constexpr const char *EnumValueNotExist = "Enumeration value[%d] does not exist";
constexpr const char *OperationDisabledForType = "The operation is disabled for current data type";
constexpr const char *FieldContentReadOnly = "Content in current field[%s] cannot be changed";
constexpr const char *FieldValueIllegal = "The field value corresponding to the field name [%s] illegal";
constexpr const char *NonNullNotAllowed = "Non-null is not allowed to be set";
constexpr const char *NotAllowedForFieldType = "This operation is not allowed in current field type";
constexpr const char *NestedTableAssign = "Value cannot be directly assigned to fields of nested table";
constexpr const char *NullStatusMismatch = "Null status and DataIsNull status of Field[%s] are not matched";

// Field schema, commands
constexpr const char *NotForeignKeyMaster = "Non foreign key field cannot be GetMasterRecord";
constexpr const char *CommandRegistered = "Command with ID=%d has been registered";

// Field values, uniqueness, key macros, enumerations and foreign keys
constexpr const char *InvalidBooleanValue = "Invalid Boolean value[%s]";
constexpr const char *InvalidValue = "Invalid value[%s]";
constexpr const char *InvalidDateFormat = "Invalid date format[%s]";
// Both bounds must be filled at the site: with 0 and 100 the text ends in "[0, 100]". An FmtInt
// function would fill only one of the two.
constexpr const char *ValueOutOfBounds = "Value out of bounds; must be in the range of [%d, %d]";
// By its wording the number is the allowed length, not the length of the text that was refused.
constexpr const char *StringLengthExceeded = "Length of character string exceeds defined value[%d]";
constexpr const char *ValueNotUnique = "Table[%s] field[%s] value is not unique";
// Mixes kinds in a fixed order: field name, record number, table name. FieldCannotBeNull below
// uses the same order, but ValueNotUnique above puts the table before the field.
constexpr const char *StoredValueNotUnique = "Value of field[%s] of No.%d record in Table[%s] are not unique";
constexpr const char *NamedCannotBeNull = "%s cannot be null";
constexpr const char *FieldCannotBeNull = "Field[%s] of No.%d record in Table[%s] cannot be null";
constexpr const char *KeyMacroFieldConflict = "The key macro code conflicts with field name and alias of current table";
constexpr const char *KeyMacroCustomConflict = "The key macro code conflicts with current custom macro";
constexpr const char *KeyMacroRowRefConflict = "The key macro code conflicts with row reference of current table";
constexpr const char *KeyMacroUsed = "Table[%s] key macro[%s] is used";
constexpr const char *InvalidEnumeration = "Invalid Enumeration [%s]";
constexpr const char *MasterKeyBelowStart = "Master key value must be equal to or greater than %s";
// The numbers, not the positions, decide which value goes where: %1 is the table, %2 the field and
// %3 the value, although the value is read first. Table Orders, field CustNo and value 7 give
// "Field value[7] of [Orders] table foreign key field [CustNo] does not exist in master table".
constexpr const char *MasterValueNotExist = "Field value[%3] of [%1] table foreign key field [%2] does not exist in master table";
// Here the order is value, table, field, and the value must be an integer because of "%d".
constexpr const char *CircularForeignKeyValue = "Circular reference of field value [%d] of [%s]table foreign key field[%s]";
} // namespace KTBMsg

// The codes the model raises with; -1 is an error without a number of its own.
namespace KTBCode {
// An unscoped enumeration inside a namespace: the names need the KTBCode prefix, yet convert to
// the int parameter of the raise functions without a cast.
enum : int {
    Unnumbered = -1,
    NameNull = 1,
    NameInvalidChars = 2,
    NameInvalidCharsChinese = 3,
    NameStartsWithDigit = 4,
    // Every constant states its number because the numbers have gaps. A new one without a number
    // takes the previous plus one: placed after this line it would be 8, the same as
    // ValueOutOfBounds, and the compiler would accept it.
    NameReservedWord = 7,
    ValueOutOfBounds = 8,
    ExprResultTypeInvalid = 13,
    DecimalDigitsRange = 14,
    FloatingPointsOutOfBounds = 15,
    DataTypeMismatch = 17,
    ComparativeTypeInvalid = 18,
    InvalidEditFieldName = 22,
    FieldValueCountMismatch = 23,
    // Has no text of the same name in KTBMsg, and neither do UniqueValueRepeated and
    // ConstraintViolated. The reverse also occurs, as with FileReadOnly, so a matching name cannot
    // be counted on.
    InvalidInteger = 26,
    StringTooLong = 27,
    InvalidValue = 28,
    InvalidDateFormat = 29,
    InvalidBooleanValue = 30,
    KeyMacroUsed = 31,
    StartIndexOutOfBounds = 37,
    EndIndexOutOfBounds = 38,
    OperationNotAllowed = 42,
    NotInDesignPeriod = 43,
    LoadingPeriodOnly = 44,
    DesignPeriodOnly = 45,
    OperatingPeriodOnly = 46,
    // The string list's interface states this value as a plain 50 in its comment, so the two must
    // change together.
    IndexOutOfBound = 50,
    ObjectIsNil = 52,
    ObserverNotExist = 56,
    ReadOnlyMode = 62,
    RecordInterfaceNull = 66,
    UndoRedoTrigger = 78,
    FieldIndexInvalid = 93,
    // From here the numbers are grouped by thousands: 2000s for databases, 4000s for tables and
    // their records, 5000s for table schemas, 6000s for uniqueness and keys of records, 7000s
    // mainly for field values and key macros. The list is kept in ascending order, which makes a
    // number already taken easy to spot.
    DatabaseAddedStatus = 2004,
    DatabaseLevelAboveModel = 2005,
    RecordIDExists = 4001,
    FilterViewOnly = 4003,
    TableTypeNotCreatable = 4004,
    TableClassExists = 4008,
    TableNameNull = 4010,
    RecordNumberInvalid = 4013,
    TableNotInDatabase = 4016,
    DeleteInAttributeTable = 4019,
    InsertIntoAttributeTable = 4020,
    TableAddedStatus = 4021,
    TableLevelAboveDatabase = 4022,
    DetachedTableOperating = 4023,
    TableInOtherDatabase = 4024,
    ViewsNotSorted = 4027,
    RowReferenceNoSort = 4028,
    RecordTableMismatch = 4031,
    RecordAlreadyInTable = 4033,
    RecordOfIDExists = 4034,
    NotForeignKeyField = 5009,
    ReferencePathNotUnique = 5013,
    // The code that checkCustomMacroCycles raises; its header comment quotes the number 5025.
    CircularCustomMacro = 5025,
    TableNameExists = 5029,
    ReferencePathInvalid = 5039,
    UniqueValueRepeated = 6003,
    ValueCannotBeRepeated = 6004,
    RecordHasSubTableRecord = 6005,
    NoMainKey = 6007,
    KeyMacroFieldConflict = 7001,
    KeyMacroCustomConflict = 7002,
    EnumValueNotExist = 7003,
    InvalidEnumeration = 7004,
    OperationDisabledForType = 7005,
    StringLengthExceeded = 7006,
    FieldContentReadOnly = 7008,
    FieldCannotBeNull = 7009,
    FieldValueIllegal = 7010,
    NonNullNotAllowed = 7011,
    MasterKeyBelowStart = 7012,
    ConstraintViolated = 7013,
    MasterValueNotExist = 7016,
    CircularForeignKeyValue = 7017,
    KeyMacroRowRefConflict = 7018,
    NotAllowedForFieldType = 7019,
    NestedTableAssign = 7020,
    NullStatusMismatch = 7023,
    NotForeignKeyMaster = 8036,
    CommandRegistered = 12002,
};
} // namespace KTBCode

// Raise functions. The message is already translated; Fmt fills "%s" and FmtInt "%d" (each
// falling back to the lowest "%n" placeholder), and only that one placeholder.
[[noreturn]] void ktbError(const QString &message, int code);
// The noreturn mark lets a function with a result end in a raise without a return statement. It
// also binds the definitions: one that came back to its caller would be undefined behaviour, so
// each must throw on every path.
[[noreturn]] void ktbErrorFmt(const QString &message, const QString &text, int code);
[[noreturn]] void ktbErrorFmtInt(const QString &message, int value, int code);
// Choose the function by the object that reports the error, since that decides the exception class
// a handler can catch and the object it finds there.
[[noreturn]] void ktbModelError(const QString &message, IKTBModel *model, int code);
[[noreturn]] void ktbModelErrorFmt(const QString &message, const QString &text, IKTBModel *model, int code);
[[noreturn]] void ktbModelErrorFmtInt(const QString &message, int value, IKTBModel *model, int code);
[[noreturn]] void ktbDatabaseError(const QString &message, IKTBDatabase *database, int code);
[[noreturn]] void ktbDatabaseErrorFmt(const QString &message, const QString &text, IKTBDatabase *database, int code);
[[noreturn]] void ktbTablesError(const QString &message, IKTBTables *tables, int code);
[[noreturn]] void ktbTablesErrorFmt(const QString &message, const QString &text, IKTBTables *tables, int code);
[[noreturn]] void ktbTableError(const QString &message, IKTBTable *table, int code);
[[noreturn]] void ktbTableErrorFmt(const QString &message, const QString &text, IKTBTable *table, int code);
[[noreturn]] void ktbTableErrorFmtInt(const QString &message, int value, IKTBTable *table, int code);
[[noreturn]] void ktbRecordError(const QString &message, IKTBRecord *record, int code);
[[noreturn]] void ktbFieldError(const QString &message, IKTBField *field, int code);
[[noreturn]] void ktbFieldErrorFmt(const QString &message, const QString &text, IKTBField *field, int code);
[[noreturn]] void ktbTableSchemaError(const QString &message, IKTBTableSchema *schema, int code);
[[noreturn]] void ktbTableSchemaErrorFmt(const QString &message, const QString &text, IKTBTableSchema *schema, int code);
[[noreturn]] void ktbTableSchemaErrorFmtInt(const QString &message, int value, IKTBTableSchema *schema, int code);
[[noreturn]] void ktbFieldSchemaError(const QString &message, IKTBFieldSchema *schema, int code);
// The record is the one whose rule failed; the exception names no object.
[[noreturn]] void ktbRuleError(IKTBRecord *record, const QString &message, int code);

// A character as messages name it: U+ and at least four upper-case hexadecimal digits, after
// the character itself in quotes when it can be shown.
inline QString ktbCharacterCode(uint code) { return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper(); }
// Gives “A”(U+0041) for 0x41, but only U+0001 for 0x1, which cannot be shown. The four digits are
// a minimum, so 0x1F600 keeps its five and reads U+1F600.
inline QString ktbShownCharacter(uint code)
{
    // A control character put into a message as itself would be invisible or break the line, so
    // only its code is given.
    if (!QChar::isPrint(code))
        return ktbCharacterCode(code);
    // The length of 1 is needed because code is a single value with no terminator after it.
    // fromUcs4 turns a code point above U+FFFF into a surrogate pair, which a single QChar could
    // not hold.
    return QStringLiteral("\u201C") + QString::fromUcs4(&code, 1) + QStringLiteral("\u201D(") + ktbCharacterCode(code) +
           QLatin1Char(')');
}
