/*
 * Describes fields that hold a value in the record, as expression texts next to the parsers
 * compiled from them. A text and its parser are separate members: the texts begin empty and the
 * parser pointers null, so a field can carry a definition long before it has anything to evaluate.
 * The facet template sits between the data field base and the concrete kind, so one override
 * answers calls made through the general field interface and through the kind's own. A call to
 * required() through the second interface enters the facet, goes on to the data field base and
 * returns m_required.
 */
#pragma once
// Field schemas of the kinds that store a value in the record: the data field base with its
// required flag, default and read-only expressions and lookup definition, and the normal data
// kind with uniqueness, index flag and field constraint.
#include "ktbfieldschema.h"

// Gives a field-schema class a second interface that repeats the 79 field-schema operations:
// every one of them is answered by Base, so a class deriving from the facet overrides an
// operation once for both interfaces.
template <class Iface, class Base> class KTBFieldSchemaFacet : public Base, public Iface {
public:
    using Base::Base;
    // The IUnknown methods are also reachable through both bases, so they need the same single
    // answer as the operations below; otherwise the two interfaces would not share one reference
    // count and identity.
    K_FORWARD_IUNKNOWN(Base)

    bool hasLookup() override { return Base::hasLookup(); }
    // The Base:: qualifier switches off virtual dispatch. Without it the call would resolve to
    // this same override and recurse until the stack is exhausted. Base and Iface are unrelated
    // types to the compiler, so an implementation inherited from Base does not fill the matching
    // slot of Iface; each operation needs its own line here, and one added to the interface needs
    // a new line too.
    bool markFlag() override { return Base::markFlag(); }
    void assign(IKTBFieldSchema *source) override { Base::assign(source); }
    void rename(const QString &newName) override { Base::rename(newName); }
    // The pointer is handed on exactly as Base returns it. The facet adds and drops no reference,
    // here and in the other members that return interfaces.
    IKTBTableSchema *tableSchema() override { return Base::tableSchema(); }
    int32_t index() override { return Base::index(); }
    QString fieldName() override { return Base::fieldName(); }
    void setFieldName(const QString &value) override { Base::setFieldName(value); }
    QString aliasName() override { return Base::aliasName(); }
    void setAliasName(const QString &value) override { Base::setAliasName(value); }
    QString displayName() override { return Base::displayName(); }
    void setDisplayName(const QString &value) override { Base::setDisplayName(value); }
    QString hint() override { return Base::hint(); }
    void setHint(const QString &value) override { Base::setHint(value); }
    QString remark() override { return Base::remark(); }
    void setRemark(const QString &value) override { Base::setRemark(value); }
    QString extData() override { return Base::extData(); }
    void setExtData(const QString &value) override { Base::setExtData(value); }
    IKTBExtPropDefs *extPropDefs() override { return Base::extPropDefs(); }
    // CKTBNormalDataFieldSchema overrides this with 2. That override replaces the slot in both
    // interfaces, so a caller gets 2 whichever one it holds, and this forwarder is bypassed.
    int32_t fieldKind() override { return Base::fieldKind(); }
    int32_t dataType() override { return Base::dataType(); }
    void setDataType(int32_t value) override { Base::setDataType(value); }
    int32_t valueCategory() override { return Base::valueCategory(); }
    bool isUniCode() override { return Base::isUniCode(); }
    void setIsUniCode(bool value) override { Base::setIsUniCode(value); }
    // The keyword override is satisfied by a match in just one of the two bases. If a signature
    // changed in only one of them, say int16_t to int32_t, this line could still compile while
    // leaving the other base's slot without an override, so parameter and return types have to
    // stay equal in both.
    int16_t strLength() override { return Base::strLength(); }
    void setStrLength(int16_t value) override { Base::setStrLength(value); }
    bool trimSpace() override { return Base::trimSpace(); }
    void setTrimSpace(bool value) override { Base::setTrimSpace(value); }
    bool caseSensitive() override { return Base::caseSensitive(); }
    void setCaseSensitive(bool value) override { Base::setCaseSensitive(value); }
    uint8_t precision() override { return Base::precision(); }
    void setPrecision(uint8_t value) override { Base::setPrecision(value); }
    bool ignoreZero() override { return Base::ignoreZero(); }
    void setIgnoreZero(bool value) override { Base::setIgnoreZero(value); }
    bool required() override { return Base::required(); }
    void setRequired(bool value) override { Base::setRequired(value); }
    QString requiredErrMsg() override { return Base::requiredErrMsg(); }
    void setRequiredErrMsg(const QString &value) override { Base::setRequiredErrMsg(value); }
    // CKTBDataFieldSchema declares nothing for uniqueness, index flag or constraint, so with it as
    // Base these calls reach what it inherits from CKTBFieldSchema. A kind that supports them
    // overrides them below the facet, as kind 2 does.
    bool isUnique() override { return Base::isUnique(); }
    void setIsUnique(bool value) override { Base::setIsUnique(value); }
    QString isUniqueErrMsg() override { return Base::isUniqueErrMsg(); }
    void setIsUniqueErrMsg(const QString &value) override { Base::setIsUniqueErrMsg(value); }
    QString constraint() override { return Base::constraint(); }
    void setConstraint(const QString &value) override { Base::setConstraint(value); }
    QString constraintErrMsg() override { return Base::constraintErrMsg(); }
    void setConstraintErrMsg(const QString &value) override { Base::setConstraintErrMsg(value); }
    bool applyUpdateEnabled() override { return Base::applyUpdateEnabled(); }
    void setApplyUpdateEnabled(bool value) override { Base::setApplyUpdateEnabled(value); }
    bool isIndexField() override { return Base::isIndexField(); }
    void setIsIndexField(bool value) override { Base::setIsIndexField(value); }
    QString lookupCondition() override { return Base::lookupCondition(); }
    void setLookupCondition(const QString &value) override { Base::setLookupCondition(value); }
    QString lookupNullStr() override { return Base::lookupNullStr(); }
    void setLookupNullStr(const QString &value) override { Base::setLookupNullStr(value); }
    QString lookupDescription() override { return Base::lookupDescription(); }
    void setLookupDescription(const QString &value) override { Base::setLookupDescription(value); }
    QString lookupResult() override { return Base::lookupResult(); }
    void setLookupResult(const QString &value) override { Base::setLookupResult(value); }
    QString lookupTableName() override { return Base::lookupTableName(); }
    void setLookupTableName(const QString &value) override { Base::setLookupTableName(value); }
    int32_t lookupKind() override { return Base::lookupKind(); }
    void setLookupKind(int32_t value) override { Base::setLookupKind(value); }
    QString lookupList() override { return Base::lookupList(); }
    void setLookupList(const QString &value) override { Base::setLookupList(value); }
    QString lookupSQL() override { return Base::lookupSQL(); }
    void setLookupSQL(const QString &value) override { Base::setLookupSQL(value); }
    QString readonlyExpr() override { return Base::readonlyExpr(); }
    void setReadonlyExpr(const QString &value) override { Base::setReadonlyExpr(value); }
    QString defaultExpr() override { return Base::defaultExpr(); }
    void setDefaultExpr(const QString &value) override { Base::setDefaultExpr(value); }
    IKTBFieldEventContainer *fieldEvents() override { return Base::fieldEvents(); }
    IUnknown *userObject() override { return Base::userObject(); }
    void setUserObject(IUnknown *value) override { Base::setUserObject(value); }
    int32_t tag() override { return Base::tag(); }
    void setTag(int32_t value) override { Base::setTag(value); }
};

// Base of the kinds 1, 2, 3, 4 and 6; never created by itself.
class CKTBDataFieldSchema : public CKTBFieldSchema {
public:
    // The list is the collection the field belongs to; explicit keeps a list pointer from turning
    // silently into a field.
    explicit CKTBDataFieldSchema(CKTBSchemaDefs *list);
    ~CKTBDataFieldSchema() override;

    // Derived from the kind alone: with m_lookupKind 0 the answer is false even if a table name,
    // list or SQL text is set, and with 2 it is true even if all of them are empty.
    bool hasLookup() override { return m_lookupKind != 0; }
    bool required() override { return m_required; }
    void setRequired(bool value) override;
    QString requiredErrMsg() override { return m_requiredErrMsg; }
    void setRequiredErrMsg(const QString &value) override;
    int32_t lookupKind() override { return m_lookupKind; }
    // Also decides the answer of hasLookup(), which has no state of its own.
    void setLookupKind(int32_t value) override;
    QString lookupList() override { return m_lookupList; }
    void setLookupList(const QString &value) override;
    QString lookupSQL() override { return m_lookupSQL; }
    void setLookupSQL(const QString &value) override;
    QString lookupTableName() override { return m_lookupTableName; }
    void setLookupTableName(const QString &value) override;
    QString lookupDescription() override { return m_lookupDescription; }
    void setLookupDescription(const QString &value) override;
    QString lookupResult() override { return m_lookupResult; }
    void setLookupResult(const QString &value) override;
    QString lookupCondition() override { return m_lookupCondition; }
    void setLookupCondition(const QString &value) override;
    QString lookupNullStr() override { return m_lookupNullStr; }
    void setLookupNullStr(const QString &value) override;
    QString defaultExpr() override { return m_defaultExpr; }
    void setDefaultExpr(const QString &value) override;
    QString readonlyExpr() override { return m_readonlyExpr; }
    void setReadonlyExpr(const QString &value) override;

    // CKTBSchemaDefs::compile calls this for the items in list order, after the name index has
    // been built and before the names are compared with the constants. While field 0 compiles, the
    // fields behind it have not yet had their turn in that pass, so code here cannot count on
    // their parsers.
    void compile() override;
    void uncompile() override;
    // The parameter has the common base type, so the source may be of a different kind. Values
    // have to be read through what CKTBFieldSchema offers, not through a cast to this class.
    void assignFrom(CKTBFieldSchema *other) override;
    bool isEditable() override;
    // The parser getters give out the member pointer itself, without a copy or a new reference. It
    // is null on a new field, so a caller has to test it even when the matching text is not empty.
    CKTBParser *readonlyParser() override { return m_readonlyParser; }
    CKTBParser *defaultParser() override { return m_defaultParser; }
    CKTBParser *lookupDescriptionParser() override { return m_lookupDescriptionParser; }
    CKTBParser *lookupResultParser() override { return m_lookupResultParser; }
    CKTBParser *lookupConditionParser() override { return m_lookupConditionParser; }
    CKTBParser *lookupNullStrParser() override { return m_lookupNullStrParser; }
    CKTBTableSchema *lookupTableSchema() override;
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;
    // Kind 2 overrides the field and table rename hooks but not this one, so this body runs for it
    // as well.
    void definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName) override;
    // Rewrites every expression text of the field with rewrite; lookup texts that fail to
    // rewrite stay as they were.
    typedef QString (*TextRewrite)(void *context, const QString &text);
    // TextRewrite is a plain function pointer, so a lambda with captures cannot be passed;
    // whatever state the rewrite needs travels through context. The method is virtual because a
    // kind may own further texts, as kind 2 does with its constraint.
    virtual void rewriteTexts(TextRewrite rewrite, void *context);
    // Null and an empty list are different answers: both lists start as null pointers, so test the
    // pointer before reading the size.
    const QStringList *lookupListTexts() override { return m_lookupListTexts; }
    const QStringList *lookupListValues() override { return m_lookupListValues; }

    // This step and compileDefault are public and virtual, so a kind can replace them. The other
    // compile steps are protected and not virtual: a subclass may call them, but redefining one
    // would not change what this class runs.
    virtual void compileLookupResult(CKTBTableSchema *lookupSchema);
    virtual void compileDefault();

protected:
    CKTBFieldSchema *self() { return this; }
    // Not virtual. The constraint parser is a member of a subclass and has releaseConstraintParser
    // for itself, so a new parser member in a subclass needs its own release too.
    void releaseParsers();
    void compileTableLookup();
    void compileListLookup();
    void compileNullText();
    void compileReadonly();

    bool m_required = false;
    QString m_requiredErrMsg;
    // Zero means no lookup, which makes hasLookup() false for a new field.
    int32_t m_lookupKind = 0;
    QString m_lookupList;
    QString m_lookupSQL;
    QString m_lookupTableName;
    QString m_lookupDescription;
    QString m_lookupResult;
    QString m_lookupCondition;
    QString m_lookupNullStr;
    QString m_defaultExpr;
    QString m_readonlyExpr;
    // The null initialisers matter because the getters may be called before any compile; without
    // them they would return indeterminate pointers.
    CKTBParser *m_lookupDescriptionParser = nullptr;
    CKTBParser *m_lookupResultParser = nullptr;
    CKTBParser *m_lookupConditionParser = nullptr;
    CKTBParser *m_lookupNullStrParser = nullptr;
    CKTBParser *m_readonlyParser = nullptr;
    CKTBParser *m_defaultParser = nullptr;
    QStringList *m_lookupListTexts = nullptr;
    QStringList *m_lookupListValues = nullptr;
};

// Kind 2: a plain stored value.
class CKTBNormalDataFieldSchema : public KTBFieldSchemaFacet<IKTBNormalDataFieldSchema, CKTBDataFieldSchema> {
public:
    // The facet inherits the constructors of CKTBDataFieldSchema, so the list can be passed
    // straight through it to the base.
    explicit CKTBNormalDataFieldSchema(CKTBSchemaDefs *list);
    ~CKTBNormalDataFieldSchema() override;

    int32_t fieldKind() override { return 2; } // fkNormalData
    // Declared once, this overrides both the general interface and IKTBNormalDataFieldSchema. The
    // getter reads its own flag and does not look at m_isIndexField, nor does isIndexField() look
    // at this one.
    bool isUnique() override { return m_isUnique; }
    void setIsUnique(bool value) override;
    QString isUniqueErrMsg() override { return m_isUniqueErrMsg; }
    void setIsUniqueErrMsg(const QString &value) override;
    bool isIndexField() override { return m_isIndexField; }
    void setIsIndexField(bool value) override;
    QString constraint() override { return m_constraint; }
    void setConstraint(const QString &value) override;
    QString constraintErrMsg() override { return m_constraintErrMsg; }
    void setConstraintErrMsg(const QString &value) override;

    void compile() override;
    void uncompile() override;
    void assignFrom(CKTBFieldSchema *other) override;
    // Null on a new field, like the parsers of the base class, and independent of whether
    // m_constraint holds a text.
    CKTBParser *constraintParser() override { return m_constraintParser; }
    void fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName) override;
    void tableRenamed(const QString &oldName, const QString &newName) override;
    void rewriteTexts(TextRewrite rewrite, void *context) override;

    // Whether the compiled constraint uses only functions a field constraint may use; the
    // refused function's name goes to functionName. The list of refused functions belongs to
    // the rule layer; until it is installed only the one-reference condition is checked.
    typedef bool (*ConstraintFunctionCheck)(CKTBParser *constraint, QString &functionName);
    // Static, so one installed check serves all fields in the process. The function type has no
    // context parameter, so the check must find its list of functions by itself.
    static void setConstraintFunctionCheck(ConstraintFunctionCheck check);
    // functionName is an output and carries meaning only when the result is false.
    static bool checkConstraintFunctions(CKTBParser *constraint, QString &functionName);

protected:
    // The class holds two interface subobjects at different addresses. An answer must be the
    // pointer converted to the requested interface, with a reference added for the caller.
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void releaseConstraintParser();

    bool m_isUnique = false;
    QString m_isUniqueErrMsg;
    bool m_isIndexField = false;
    QString m_constraint;
    QString m_constraintErrMsg;
    CKTBParser *m_constraintParser = nullptr;
};

// Returns the common base type, so a caller can create the kind without depending on the concrete
// class.
CKTBFieldSchema *createNormalDataFieldSchema(CKTBSchemaDefs *list);
