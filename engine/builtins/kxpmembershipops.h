#pragma once
// "In" (value is an item of a list), "Is" (null test, x Is [Not] Null) and "Like" (text
// against a pattern with the wildcards "%" and "_" and character sets).
#include "kxpcompareops.h"
#include <vector>

// Execution of every "In" member; members only choose their operand types.
class CKXPInOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("In")
    K_BUILTIN_DESCRIPTION("Determine whether the elements in the collection")
    K_BUILTIN_SEES_NULLS
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Matches the value type and its list type through the data-type centre.
template <uint8_t Code> class KXPInMember : public CKXPInOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override
    {
        return doMatchParams(Code, KXPType<Code>::listCode, left, right);
    }
};

class CKXPInBOperator : public KXPInMember<edtBoolean> {};
class CKXPInDOperator : public KXPInMember<edtDateTime> {};
class CKXPInFOperator : public KXPInMember<edtFloat> {};
class CKXPInIOperator : public KXPInMember<edtInteger> {};
// The 64-bit members decide on the static types: exact pair, else Integer with the list.
class CKXPInInt64Operator : public CKXPInOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
};
class CKXPInUInt64Operator : public CKXPInOperator {
public:
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
};
class CKXPInSOperator : public KXPInMember<edtString> {};

class CKXPIsOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("Is")
    K_BUILTIN_DESCRIPTION("Determine whether the value is null (Is Null, Is Not Null)")
    K_BUILTIN_SEES_NULLS
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override;
    void doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// A compiled "Like" pattern. Matching costs at most (states x text length) steps.
class KXPLikePattern {
public:
    // Raises the invalid-mask error for a malformed pattern.
    explicit KXPLikePattern(const QString &pattern);
    bool matches(const QString &text) const;

    // At most this many states may follow a "%".
    static constexpr int kMaxSkipStates = 30;

private:
    enum Kind : uint8_t { Literal, Any, Set };
    struct State {
        bool skip = false;
        Kind kind = Literal;
        bool end = false;    // the literal that stands for the end of the text
        bool negated = false;
        char16_t ch = 0;     // literal, upper-cased
        int firstRange = 0;  // set: its ranges in m_ranges
        int rangeCount = 0;
    };
    struct Range {
        char16_t low;
        char16_t high;
    };
    bool inSet(const State &s, char16_t upper) const;
    bool accepts(const State &s, char16_t upper) const;

    std::vector<State> m_states;
    std::vector<Range> m_ranges;
};

class CKXPLikeOperator : public CKXPCustomCompareOperator {
public:
    K_BUILTIN_NAME("Like")
    K_BUILTIN_DESCRIPTION("In a character field to retrieve column contains the corresponding substring (usually "
                          "with a wildcard) supports% and _ matching symbols (% match multiple characters _ matches "
                          "a single character)")
    int32_t matchParamObj(IKXPNode *left, IKXPNode *right) override
    {
        return doMatchParams(edtString, edtString, left, right);
    }
    void doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result) override;
};

// Upper case within U+0000..U+00FF; every other character stays.
char16_t kxpLikeUpper(char16_t c);

K_DECLARE_BUILTIN_FACTORY(CKXPInBOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPInDOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPInFOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPInIOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPInInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPInUInt64Operator)
K_DECLARE_BUILTIN_FACTORY(CKXPInSOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPIsOperator)
K_DECLARE_BUILTIN_FACTORY(CKXPLikeOperator)
