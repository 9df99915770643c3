#pragma once
// The query language's message table and the raise functions that complete its texts.
#include <QString>

// Positions in kSQLErrorTexts. Label entries are passed untranslated as arguments.
namespace SQLError {
enum : int {
    IntoNotAvailable = 0,
    VariableNotDefined = 1,     // %s variable
    VariableMustBeTable = 2,    // %s variable
    LabelFieldName = 3,
    LabelTableName = 4,
    LabelDatabaseName = 5,
    LabelVariant = 6,
    IdentifierInvalid = 7,      // %s keyword, %d position
    IdentifierValueInvalid = 8, // %s keyword, %d position
    IdentifierExists = 9,       // %s keyword, %d position
    InvalidSelect = 10,         // %s statement text
    HavingNeedsGroupBy = 11,
    FieldMissing = 12,
    InvalidTop = 13, // %s
    ExpressionAccompanied = 14,
    GroupByFieldMissing = 15, // %s
    OrderByFieldMissing = 16, // %s
    NameAndInto = 17,
    InNeedsParens = 18,
    DoNeedsParens = 19,
    ThenNeedsParens = 20,
    ElseNeedsParens = 21,
    ElseMissing = 22,
    AssignEqualMissing = 23,
    DeclarationMissing = 24,
    SelectMissing = 25,
    SetMissing = 26,
    InMissing = 27,
    ThenMissing = 28,
    SomethingAfterIn = 29,
    InvalidIn = 30,
    DoMissing = 31,
    FromMissing = 32,
    WhereMissing = 33,
    InvalidSetEqualMissing = 34, // %s
    InvalidDelete = 35,
    InvalidInsert = 36,
    ParensMissing = 37, // %s label 38 or 39
    LabelFieldNameList = 38,
    LabelFieldValueList = 39,
    InvalidFor = 40,
    InvalidIf = 41,
    AttributeBrackets = 42,
    InvalidCreateTable = 43,
    CreateTableDatabaseMismatch = 44,
    DatabaseNotExist = 45, // %s
    TableNotExist = 46,    // %s
    AssignTypeMismatch = 47, // %s
    InExprNotSupported = 48,
    VariableMustBeRecord = 49, // %s
    InExprTextNotSupported = 50, // %s
    BreakNeedsBlankLine = 51,
    ContinueNeedsBlankLine = 52,
    IllegalGet = 53, // %s
    Count = 54
};
}

extern const char *const kSQLErrorTexts[SQLError::Count];

// Texts of the engine's general table that the query language raises ("KTB" context).
namespace SQLGeneralMsg {
constexpr const char *FieldNameRepeated = "Field name %s is repeated";
constexpr const char *FieldValueCountMismatch = "Field name does not match with number of field value";
constexpr const char *VariantInvalid = "Variant[%s] invalid";
constexpr const char *NestingTooDeep = "Statements are nested too deeply";
}

// The untranslated text at a position; null outside the table.
const char *sqlErrorKey(int index);
// The text translated with the context "KTB".
QString sqlErrorText(int index);
// A label entry as an argument: never translated.
QString sqlLabel(int index);

// Each raises KTBException with code -1.
[[noreturn]] void sqlError(int index);
[[noreturn]] void sqlErrorFmt(int index, const QString &argument);
// Fills "%d" with the position first, then "%s" with the argument.
[[noreturn]] void sqlErrorAt(int index, const QString &argument, int position);
