/*
 * Turns a position in the message table into a text, a label or a raised exception. The three
 * raise functions take their text from sqlErrorText, which reads the table through the range check
 * in sqlErrorKey and then translates it. Labels go through the same range check but skip the
 * translation, and callers pass them as the argument of another message.
 */
#include "ktbqlerrors.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"

// The order must match the SQLError constants, since a constant is used directly as the index. An
// entry inserted in the middle shifts the messages after it, and Count has to grow with the table:
// too few texts would leave null pointers at the end.
const char *const kSQLErrorTexts[SQLError::Count] = {
    "Into sub-statement cannot be available",
    "Variable %s is not defined",
    "Type of variable %s must be table",
    "Field Name",
    "Table Name",
    "Database Name",
    "Variant",
    "Identifier %s at %d character is invalid",
    "Value corresponding to identifier %s at %d character is invalid",
    "Identifier %s at %d character already exists",
    "Invalid Select statement: %s",
    "Having can just be matched with Group By",
    "Field is missing",
    "Invalid Top value %s",
    "Expression cannot be accompanied",
    "Group By field %s does not exist",
    "Order By field %s does not exist",
    "Name sub-statement and Into sub-statement cannot exist simultaneously",
    "The statement following the In must use parentheses to seal it up",
    "The statement following the Do must use parentheses to seal it up",
    "The statement following the Then must use parentheses to seal it up",
    "The statement following the Else must use parentheses to seal it up",
    "The else-statement is missing",
    "Assignment equal sign is missing",
    "Variable declaration is missing",
    "The select-statement is missing",
    "Set sub-statement is missing",
    "In sub-statement is missing",
    "Then sub-statement is missing",
    "Something missing after in sub-statement",
    "Invalid In sub-statement",
    "Do sub-statement is missing",
    "From sub-statement is missing",
    "Where sub-statement is missing",
    "Invalid Set sub-statement %s, equal sign is missing",
    "Invalid Delete statement",
    "Invalid Insert statement",
    "Left and right parenthesis are missing in %s",
    "List of Field Name",
    "List of Field Value",
    "The For statement invalid",
    "The IF statement invalid",
    "Field attribute must be enclosed in []",
    "Invalid Create Table statement",
    "Name of CreateTable statement group database must be consistent",
    "Database %s does not exist",
    "Table %s does not exist",
    "Variable %s assignment type does not match",
    "In expression in For statement is not supported",
    "Type of variable %s must be record",
    "In expression [%s] in For statements is not supported",
    "Break statements must be followed by a blank line",
    "Continue statements must be followed by a blank line",
    "Illegal Get statement:%s",
};

const char *sqlErrorKey(int index)
{
    return index >= 0 && index < SQLError::Count ? kSQLErrorTexts[index] : nullptr;
}

QString sqlErrorText(int index)
{
    const char *key = sqlErrorKey(index);
    return key ? getKTBi18nStr(key) : QString();
}

// For example, sqlErrorFmt(ParensMissing, sqlLabel(LabelFieldNameList)) fills the %s of entry 37
// with entry 38, "List of Field Name".
QString sqlLabel(int index)
{
    const char *key = sqlErrorKey(index);
    return key ? QString::fromLatin1(key) : QString();
}

// For texts without a placeholder; an index outside the table still raises, with an empty text.
void sqlError(int index) { ktbError(sqlErrorText(index), KTBCode::Unnumbered); }

// Suits entries whose one placeholder is %s; those that also hold %d need sqlErrorAt.
void sqlErrorFmt(int index, const QString &argument)
{
    ktbErrorFmt(sqlErrorText(index), argument, KTBCode::Unnumbered);
}

void sqlErrorAt(int index, const QString &argument, int position)
{
    // The position goes in first so that a "%d" inside the argument stays as written.
    ktbErrorFmt(format(sqlErrorText(index), position), argument, KTBCode::Unnumbered);
}
