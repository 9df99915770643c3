#pragma once
// The parser core of the query language: cutting a script into statement texts, telling each
// statement's kind from its first words, the class table that creates the statement objects,
// the keyword tables built at start-up, the data types, and the validation helpers with the
// library's error messages.
#include "kqy/kqyobject.h"
#include "vasto/vastoerror.h"

#include <QString>
#include <QStringList>
#include <vector>

struct IKXPEngine;
class TKQYStatements;

// A parse or check error with the 1-based position in the whole script (0 when unknown).
class EKQYException : public EVastoError {
public:
    EKQYException(const QString &message, int position) : EVastoError(message), Position(position) {}
    int Position;
    // The script file the position lies in when it is not the one being read or checked: an
    // included or used file, or the file an expanded statement came from.
    QString FileName;
};

[[noreturn]] void RaiseKQYError(const QString &message, int pos);
// Fills "%s" and "%d" markers with the arguments in turn.
[[noreturn]] void RaiseKQYErrorFmt(const QString &format, const QStringList &args, int pos);
QString KQYFormat(const QString &format, const QStringList &args);
// A message of the query language, translated in its context.
QString KQYText(const char *text);

// A statement or comment occupying the characters From .. To - 1 of a script.
struct TKQYLineScope {
    int From = 0;
    int To = 0;
};

// One row of the class table: the kind, whether the statement keeps its comments, its factory.
struct TKQYStatementClass {
    uint8_t Kind = 0;
    bool KeepsComments = false;
    TKQYStatement *(*Create)(TKQYObject *owner, TKQYMapInfos *map, int pos, const QString &text) = nullptr;
};

template <class T>
TKQYStatementClass KQYStatementClassOf()
{
    return {T::kKind, T::kKeepsComments,
            [](TKQYObject *owner, TKQYMapInfos *map, int pos, const QString &text) -> TKQYStatement * {
                return TKQYObject::Create<T>(owner, map, pos, text);
            }};
}

// The query-language data types.
enum TKQYDataType : uint8_t {
    kqyInteger = 0, kqyString, kqyChar, kqyFloat, kqyDecimal, kqyBoolean, kqyDatetime, kqyCurrency, kqyInt64,
    kqyIntegerList, kqyStringList, kqyCharList, kqyFloatList, kqyDecimalList, kqyBooleanList, kqyDatetimeList,
    kqyCurrencyList, kqyInt64List, kqyText, kqyBlob, kqyTimeStamp, kqyTable, kqyCursor, kqyException, kqySymbol
};
constexpr int kKQYDataTypeCount = 25;
// The expression type codes of the two value types of the query library.
constexpr uint8_t kKXPTableDataType = 3;
constexpr uint8_t kKXPCursorDataType = 4;

class TKQYParser {
public:
    // A new statement list that the caller owns; on failure the list is freed and the error
    // passes on. Top-level scripts start at position 1.
    static TKQYStatements *Parse(const QString &text, TKQYMapInfos *map = nullptr, int pos = 1);
    static void ParseInto(const QString &text, TKQYStatements *statements, TKQYMapInfos *map, int pos);
    static void ParseStatements(const QString &text, TKQYStatements *statements, TKQYMapInfos *map, int pos);
    static uint8_t StatementKind(const QString &text);

    // The query library's own expression engine, made on first use (Part of the bindings).
    static IKXPEngine *ExpressionEngine();
    static void RegisterFunction(const QString &name, const QString &category, const QString &paramText,
                                 bool repeatParams, uint8_t resultType, int highIndex, const uint8_t *paramTypes);
};

// unterminated receives the text after the last ";" that an unclosed group, quote, block or
// comment swallowed (empty when there is none).
std::vector<TKQYLineScope> SplitStatements(const QString &text, TKQYLineScope *unterminated = nullptr);
// Whether the statement's written text parses, in the same scope, to a statement that writes
// the same text.
bool ReadsBackAsItself(TKQYStatement *statement, TKQYObject *owner);
bool HasCodeBeforeOnLine(const QString &text, int at);
int BlanksBefore(const QString &text, int at);

// Start-up of the parser unit: the four keyword tables and the class table, once per process
// (several hosts may load the library on different threads).
void KQYParserStartup();
void InitSelectKeywords();
void InitGetKeywords();
void InitStatementKeys();
void InitFieldAttributeNames();
void RegisterStatementClasses();
void RegisterStatementClass(const TKQYStatementClass &statementClass);
// Null for a kind whose class is not registered.
const TKQYStatementClass *StatementClassOf(uint8_t kind);
bool IsSelectKeyword(const QString &word);
bool IsGetKeyword(const QString &word);
bool IsFieldAttributeName(const QString &word);
// The kind of a statement key, 0 when the key is not one.
uint8_t StatementKeyKind(const QString &key);

// Validation helpers; each raises EKQYException at the position it is given.
QString CheckIdentifierText(const QString &name, const QString &label);
void CheckIdentifier(const QString &text, const QString &label, int pos);
void CheckVariableName(const QString &text, int pos);
void CheckFunctionName(const QString &text, int pos);
void CheckDatabaseName(const QString &text, int pos);
void CheckTableName(const QString &text, int pos, bool allowVariable, bool allowTemp, bool allowFunction, bool allowMacro);
bool IsStarFieldPattern(const QString &text);
void CheckFieldName(TKQYObject *owner, const QString &name, int pos, bool allowStar);
uint8_t DataTypeOf(const QString &name, int pos);
uint8_t DataTypeOfName(const QString &name);
QString DataTypeText(uint8_t type, int size);
void CheckDataTypeSize(uint8_t type, int size, int pos);
uint8_t EngineDataType(uint8_t type);
bool IsListDataType(uint8_t type);
// The name is declared in the owner's scope as an Integer or Int64 variable.
bool IsIntegerVariable(TKQYObject *owner, const QString &name);
bool HasMacroText(const QString &text);
bool IsBeginEndBlock(const QString &text, int &from, int &to);
bool ParseReferencePath(const QString &text, QString &fieldName);
QString ExpandIncludePath(const QString &baseDir, const QString &fileName);
QString FoldLines(const QString &text, int indent, int width);

// The text with every bracketed name ("[Unit Price]") turned into a plain identifier of the same
// length, so that the engine's parser, which reads brackets as list constants, takes it as a
// name and its error offsets still fit the text. List constants stay as they are.
QString MaskBracketedNames(const QString &text);
// A script file: UTF-8 when it starts with the byte-order mark, else GBK.
QString DecodeScriptBytes(const QByteArray &bytes);
