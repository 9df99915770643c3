/*
 * Each string function becomes one class built by a macro row: the row fixes the name,
 * description, result type and parameter text, while doExecute is left to a definition elsewhere.
 * Rows taking a single string inherit one common matchParamObj from CKXP1StrParamCustomFunc; the
 * other rows declare their own. A factory is declared beside each generated class so that objects
 * can be created from it. The free functions at the end work on plain QString values and need
 * neither parameter nodes nor a result object.
 */
#pragma once
// String functions of the expression language: case, trimming, substrings, replacement,
// search, length, number and text conversions, character codes, joining with a delimiter,
// pinyin initials, leading numbers and GBK transcoding. Positions are 1-based, 0 is "none".
#include "kxpbuiltinbase.h"

// Catalog "String Function", String result.
class CKXPStringCustomFunc : public CKXPCustomFunction {
    // The String result is a default. K_STRING_FUNC_BODY states a result type again in each
    // generated class, which is how Length reports Integer and IsNumeric reports Boolean despite
    // this base.
    K_BUILTIN_CONSTANT(CKXPCustomFunction)
    K_BUILTIN_CATALOG(KXPCatalog::StringFunction)
    K_BUILTIN_RESULT(edtString)
};

// One String parameter.
class CKXP1StrParamCustomFunc : public CKXPStringCustomFunc {
public:
    // Classes made by K_STRING_FUNC_1 override neither this parameter text nor matchParamObj, so a
    // change to either reaches every one of those functions at once.
    K_BUILTIN_PARAMS("s: string")
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
};

// Expands inside a class body that is already open and public. It declares doExecute without a
// body, so each class using it needs a definition in a source file.
#define K_STRING_FUNC_BODY(Name, Description, Result)                                              \
    K_BUILTIN_NAME(Name)                                                                           \
    K_BUILTIN_DESCRIPTION(Description)                                                             \
    K_BUILTIN_RESULT(Result)                                                                       \
    void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;

// The factory macro has to follow the finished class. It names the factory after the class, as
// Probe gives ProbeFactory, so CKXPTrimFunc gives CKXPTrimFuncFactory.
#define K_STRING_FUNC_1(Class, Name, Description, Result)                                          \
    class Class : public CKXP1StrParamCustomFunc {                                                 \
    public:                                                                                        \
        K_STRING_FUNC_BODY(Name, Description, Result)                                              \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// Params is descriptive text, whereas the accepted operands are decided by the class's own
// matchParamObj; keep the two in step by hand. Commas inside the quoted text do not split the
// macro argument, so the three parameters of Replace still pass as one.
#define K_STRING_FUNC_N(Class, Name, Description, Result, Params)                                  \
    class Class : public CKXPStringCustomFunc {                                                    \
    public:                                                                                        \
        K_STRING_FUNC_BODY(Name, Description, Result)                                              \
        K_BUILTIN_PARAMS(Params)                                                                   \
        int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;                        \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

// A row reads class, function name, description, result type and, for the N form, parameter text.
// A new row also needs its doExecute defined, plus matchParamObj when it uses the N form.
K_STRING_FUNC_1(CKXPUpperCaseFunc, "UpperCase", "UpperCase Function", edtString)
K_STRING_FUNC_1(CKXPLowerCaseFunc, "LowerCase", "LowerCase", edtString)
K_STRING_FUNC_1(CKXPTrimLeftFunc, "TrimLeft", "TrimLeft Function", edtString)
K_STRING_FUNC_1(CKXPTrimRightFunc, "TrimRight", "TrimRight Function", edtString)
K_STRING_FUNC_1(CKXPTrimFunc, "Trim", "Trim Function", edtString)
K_STRING_FUNC_N(CKXPCopyFunc, "Copy", "copy string", edtString, "s: string-source")
K_STRING_FUNC_1(CKXPReverseFunc, "Reverse", "String Reverse Function", edtString)
K_STRING_FUNC_N(CKXPReplaceFunc, "Replace", "Replace Function", edtString,
                "s: string-source, OldPattern: string-destination, NewPattern: string-replace")
K_STRING_FUNC_N(CKXPRegExprReplaceFunc, "RegExprReplace", "Regular replace function", edtString, "")
K_STRING_FUNC_N(CKXPPosFunc, "Pos", "Get the pos of target string in the source string", edtInteger,
                "substr: destination string, str: source string")
K_STRING_FUNC_1(CKXPLengthFunc, "Length", "Length", edtInteger)
K_STRING_FUNC_N(CKXPIntToStrFunc, "IntToStr", "Integer To Str", edtString, "Value: Integer")
K_STRING_FUNC_N(CKXPFloatToStrFunc, "FloatToStr", "Float To Str", edtString, "Value: Float")
K_STRING_FUNC_1(CKXPStrToIntFunc, "StrToInt", "StrToInt Function", edtInteger)
K_STRING_FUNC_1(CKXPStrToFloatFunc, "StrToFloat", "Str To Float Function", edtFloat)
K_STRING_FUNC_N(CKXPSameTextFunc, "SameText", "Compare two strings ignoring case", edtBoolean, "s1: string")
K_STRING_FUNC_1(CKXPOrdFunc, "Ord", "Returns the character code of the first character", edtInteger)
K_STRING_FUNC_N(CKXPChrFunc, "Chr", "Returns the character represented by the given character code",
                edtString, "X: Integer-character code")
K_STRING_FUNC_1(CKXPIsIntegerFunc, "IsInteger", "Is Integer", edtBoolean)
K_STRING_FUNC_1(CKXPIsNumericFunc, "IsNumeric", "Is Numeric", edtBoolean)
K_STRING_FUNC_N(CKXPConcatFunc, "Concat", "Delimiter connect multiple strings", edtString,
                "delimiter: string-delimiter, item1, ...-string item")
K_STRING_FUNC_N(CKXPConcatExFunc, "ConcatEx", "Delimiter connect multiple Logical expression", edtString,
                "delimiter: string-delemiter, ignoreNull: Boolean-Whether to ignore NULL, item1, ...-string item")
K_STRING_FUNC_1(CKXPGetHZPYFunc, "GetHZPY", "GetHZPY", edtString)
K_STRING_FUNC_1(CKXPExtractNumericFunc, "ExtractNumeric",
                "extracting digital data in string, sucha as extractNumeric(\u2018123a444\u2019) returns 123", edtFloat)
K_STRING_FUNC_1(CKXPAnsiStrToUniStrFunc, "AnsiStrToUniStr",
                "Transcode Ansi encoded string to Unicode encoded string", edtString)
K_STRING_FUNC_1(CKXPUniStrToAnsiStrFunc, "UniStrToAnsiStr",
                "Transcode Unicode encoded string to Ansi encoded string", edtString)

#undef K_STRING_FUNC_1
#undef K_STRING_FUNC_N
#undef K_STRING_FUNC_BODY

// The text tests and conversions behind IsInteger, IsNumeric, StrToFloat and ExtractNumeric.
bool kxpIsIntegerText(const QString &text);
// Answers yes or no without handing back a value; the number itself comes from kxpStrToFloat.
bool kxpIsNumericText(const QString &text);
double kxpStrToFloat(const QString &text);
// As the ExtractNumeric description puts it, 123a444 gives 123: the digits after the letter are
// not joined to the leading ones.
double kxpExtractNumeric(const QString &text);

// Every match of pattern (minimal matching, \1 to \9 in replacement) replaced; an invalid
// pattern leaves text as it is. Raises when the text is too long for the pattern to be
// searched in bounded time.
QString kxpRegExprReplace(const QString &text, const QString &pattern, const QString &replacement);
