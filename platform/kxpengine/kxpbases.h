/*
 * Splits each object into an interface face and virtual hooks: interface calls land in inline
 * overrides that pass on to methods such as matchParamObj, executeObj or assignObj, which derived
 * classes replace. CKXPCounted supplies lifetime and identity, and the classes built on it add
 * their own identifiers through answer. Functions and operators share the centre held in
 * CKXPFunctionParts, without which no type grade is given. Objects are deleted by their last
 * Release, so they belong on the heap.
 */
#pragma once
// Exported bases of functions, operators, values and data factories made outside the expression
// engine. They implement interface behaviour only and reach an engine through its public
// interfaces (registration with its centres). The engine's own core has hidden classes of the
// same names; these live in namespace kxpx, so a program holding both never meets two.
#include "kxpengine.h"
#include "kxpinterfaces.h"
#include <QString>
#include <vector>

class QIODevice;

namespace kxpx {

// A reference count and an identifier answer; objects start with one reference.
template <class I> class KXP_EXPORT CKXPCounted : public I {
public:
    CKXPCounted() = default;
    CKXPCounted(const CKXPCounted &) = delete;
    CKXPCounted &operator=(const CKXPCounted &) = delete;
    virtual ~CKXPCounted() = default;
    // Derived classes need not count references in answer; the one reference a successful query
    // hands out is added here.
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        // IUnknown is answered here with one fixed view, so two objects can be compared for
        // identity through it.
        void *view = iid == IID_IUnknown ? static_cast<I *>(this) : answer(iid);
        if (!view) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = view;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++m_refs); }
    ULONG Release() override
    {
        const int left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

protected:
    // The view answering an identifier of the object's own, or null.
    virtual void *answer(REFIID iid) = 0;

private:
    // The count opens with the creator's reference; a creator that hands the object to a holder
    // taking its own must still call Release once.
    int m_refs = 1;
};

// What every function and operator shares: texts, result type and the data-type centre.
template <class I> class KXP_EXPORT CKXPFunctionParts : public CKXPCounted<I> {
public:
    CKXPFunctionParts(const QString &name, uint8_t resultDataType, int32_t funcType, uint8_t priority)
        : m_name(name), m_resultDataType(resultDataType), m_funcType(funcType), m_priority(priority)
    {
    }
    // Gives back the centre's reference; inside a destructor this call resolves to this class's
    // version, not to an override further down.
    ~CKXPFunctionParts() override { setDataTypeCenter(nullptr); }
    QString name() override { return m_name; }
    QString aliasName() override { return QString(); }
    QString catalog() override { return m_catalog; }
    QString description() override { return m_description; }
    int32_t funcType() override { return m_funcType; }
    uint8_t priority() override { return m_priority; }
    uint8_t resultDataType() override { return m_resultDataType; }
    bool isAbstract() override { return false; }
    // The caller receives a reference of its own and must release it; code in derived classes can
    // use centerObj, which adds none.
    IKXPDataTypeCenter *dataTypeCenter() override
    {
        if (m_center)
            m_center->AddRef();
        return m_center;
    }
    void setDataTypeCenter(IKXPDataTypeCenter *center) override
    {
        // The new centre is counted before the old one is released; with the same centre set
        // again, the reverse order could destroy it in between.
        if (center)
            center->AddRef();
        if (m_center)
            m_center->Release();
        m_center = center;
    }
    void setCatalog(const QString &catalog) { m_catalog = catalog; }
    void setDescription(const QString &description) { m_description = description; }

protected:
    IKXPDataTypeCenter *centerObj() const { return m_center; }
    // 0 when the centre calls the actual type no match for the wanted one, else its grade.
    int32_t grade(IKXPNode *node, uint8_t wanted)
    {
        // Nothing matches until a centre is set. The node must not be null.
        return m_center ? m_center->matchDataType(node->dataType(), wanted) : 0;
    }
    // Evaluates the node; false when the result is settled (invalid or, with ANSI nulls, null).
    bool screen(IKXPNode *node, bool ansiNulls, IKXPData *result)
    {
        // The flags read below are those of this evaluation, so calc has to come first.
        node->calc();
        // Invalid is tested before null, so an operand with both flags makes the result invalid.
        if (node->isInvalid()) {
            result->setIsInvalid(true);
            return false;
        }
        // With ANSI nulls off a null operand passes, and doExecute has to cope with it.
        if (ansiNulls && node->isNull()) {
            result->setIsNull(true);
            return false;
        }
        return true;
    }

private:
    QString m_name;
    QString m_catalog;
    QString m_description;
    uint8_t m_resultDataType;
    int32_t m_funcType;
    uint8_t m_priority;
    IKXPDataTypeCenter *m_center = nullptr;
};

// A function with any number of parameters. Derived classes override matchParamObj and doExecute;
// overriding executeObj instead gives up the shared screening and lets a function choose which
// parameters it evaluates.
class KXP_EXPORT CKXPCustomFunction : public CKXPFunctionParts<IKXPFunction> {
public:
    CKXPCustomFunction(const QString &name, uint8_t resultDataType);
    ~CKXPCustomFunction() override;
    int32_t matchParam(int32_t count, IKXPNodeList *params) override { return matchParamObj(count, params); }
    void execute(int32_t count, IKXPNodeList *params, IKXPData *result) override { executeObj(count, params, result); }
    QString paramProposal() override { return QString(); }

    // Asks the centre on each execution and answers true while none is set.
    virtual bool checkAnsiNulls();
    virtual int32_t matchParamObj(int32_t count, IKXPNodeList *params);
    // Evaluates every parameter in order, settles an invalid or (with ANSI nulls) a null result,
    // otherwise calls doExecute.
    virtual void executeObj(int32_t count, IKXPNodeList *params, IKXPData *result);
    virtual void doExecute(int32_t count, IKXPNodeList *params, IKXPData *result);

protected:
    void *answer(REFIID iid) override;
    // 0 when the counts differ or a parameter does not match; 2 when one converts, else 1.
    int32_t doMatchParams(const std::vector<uint8_t> &wanted, int32_t count, IKXPNodeList *params);
};

// A two-operand operator; execute passes through doExecuteObj, which screens left before right,
// and ends in doExecute.
class KXP_EXPORT CKXPCustomBinaryOperator : public CKXPFunctionParts<IKXPBinaryOperator> {
public:
    CKXPCustomBinaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority);
    ~CKXPCustomBinaryOperator() override;
    int32_t matchParam(IKXPNode *left, IKXPNode *right) override { return matchParamObj(left, right); }
    void execute(IKXPNode *left, IKXPNode *right, IKXPData *result) override { doExecuteObj(left, right, result); }

    virtual bool checkAnsiNulls();
    virtual int32_t matchParamObj(IKXPNode *left, IKXPNode *right);
    virtual void doExecute(IKXPNode *left, IKXPNode *right, IKXPData *result);
    virtual void doExecuteObj(IKXPNode *left, IKXPNode *right, IKXPData *result);

protected:
    void *answer(REFIID iid) override;
    // Returns 0 when either operand fails, 2 when both match and at least one has grade 2, else 1.
    int32_t doMatchParams(uint8_t wantedLeft, uint8_t wantedRight, IKXPNode *left, IKXPNode *right);
};

// The one-operand counterpart; it offers no matching helper, so matchParamObj in a derived class
// calls grade itself.
class KXP_EXPORT CKXPCustomRightParamUnaryOperator : public CKXPFunctionParts<IKXPUnaryOperator> {
public:
    CKXPCustomRightParamUnaryOperator(const QString &name, uint8_t resultDataType, uint8_t priority);
    ~CKXPCustomRightParamUnaryOperator() override;
    int32_t matchParam(IKXPNode *operand) override { return matchParamObj(operand); }
    void execute(IKXPNode *operand, IKXPData *result) override { executeObj(operand, result); }

    virtual bool checkAnsiNulls();
    virtual void doExecute(IKXPNode *operand, IKXPData *result);
    virtual void executeObj(IKXPNode *operand, IKXPData *result);
    virtual int32_t matchParamObj(IKXPNode *operand);

protected:
    void *answer(REFIID iid) override;
};

// A value: flags here, the value itself in the derived class.
class KXP_EXPORT CKXPCustomData : public CKXPCounted<IKXPData> {
public:
    CKXPCustomData();
    ~CKXPCustomData() override;
    void assign(IKXPData *source) override { assignObj(source); }
    void clearData() override;
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override;
    QString asString() override { return QString(); }
    void setAsString(const QString &) override {}
    double asFloat() override { return 0.0; }
    void setAsFloat(double) override {}
    int32_t asInteger() override { return 0; }
    void setAsInteger(int32_t) override {}
    // The wider integer readers fall back on the narrower ones, so overriding asInteger serves all
    // three. A stored -1 read through asUInt64 comes out as 18446744073709551615.
    int64_t asInt64() override { return asInteger(); }
    // Keeps the low 32 bits: 4294967301 arrives at setAsInteger as 5. A type that holds 64-bit
    // values overrides this pair.
    void setAsInt64(int64_t value) override { setAsInteger(int32_t(value)); }
    uint64_t asUInt64() override { return uint64_t(asInt64()); }
    void setAsUInt64(uint64_t value) override { setAsInt64(int64_t(value)); }
    GUID asGUID() override { return GUID{}; }
    void setAsGUID(const GUID &) override {}
    bool asBoolean() override { return false; }
    void setAsBoolean(bool) override {}
    void *asPointer() override { return nullptr; }
    void setAsPointer(void *) override {}
    IUnknown *asInterface() override { return nullptr; }
    void setAsInterface(IUnknown *) override {}
    QVariant asVariant() override { return QVariant(); }
    void setAsVariant(const QVariant &) override {}
    bool isNull() override { return m_null; }
    void setIsNull(bool value) override;
    bool isInvalid() override { return m_invalid; }
    void setIsInvalid(bool value) override { m_invalid = value; }
    bool isAssigned() override { return m_assigned; }
    void setIsAssigned(bool value) override { m_assigned = value; }
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override { m_ansiNulls = value; }
    bool isInterface() override { return false; }
    bool isList() override { return false; }
    void loadFromStream(IStream *) override {}
    void saveToStream(IStream *) override {}

    // Shares its name with the IStream overload; a derived class that declares one of them hides
    // the other in calls made through its own type.
    virtual void loadFromStream(QIODevice *) {}
    virtual void saveToStream(QIODevice *) {}
    virtual IUnknown *asInterfaceObj() { return nullptr; }
    // Copies the flags; derived values copy their value and call this.
    virtual void assignObj(IKXPData *source);
    virtual CKXPCustomData *clone();
    // Must return a fresh object of the derived type whose first reference clone can pass on.
    virtual CKXPCustomData *createNewData() = 0;
    virtual bool doCompareEqual(IKXPData *other);

protected:
    void *answer(REFIID iid) override;

private:
    // A new value is null until a derived class or caller says otherwise.
    bool m_null = true;
    bool m_invalid = false;
    bool m_assigned = false;
    bool m_ansiNulls = false;
};

// A list value over untyped item pointers; the derived class owns what they point to.
class KXP_EXPORT CKXPCustomListData : public CKXPCustomData, public IKXPListData {
public:
    CKXPCustomListData();
    // Does not free the items: at this point an override of freeItems can no longer be reached, so
    // the derived destructor has to do it.
    ~CKXPCustomListData() override;
    // Both bases bring these three methods; the overrides send either view to the one count in
    // CKXPCounted.
    HRESULT QueryInterface(REFIID iid, void **out) override { return CKXPCustomData::QueryInterface(iid, out); }
    ULONG AddRef() override { return CKXPCustomData::AddRef(); }
    ULONG Release() override { return CKXPCustomData::Release(); }

    void add(const QVariant &) override {}
    void clear() override;
    void sort(bool) override {}
    void copyFrom(IKXPListData *, int32_t, int32_t) override {}
    bool contains(const QVariant &) override { return false; }
    int32_t count() override { return int32_t(m_items.size()); }
    bool nullValues(int32_t) override { return false; }
    bool invalidValues(int32_t) override { return false; }
    int32_t integerValues(int32_t) override { return 0; }
    int64_t int64Values(int32_t) override { return 0; }
    uint64_t uint64Values(int32_t) override { return 0; }
    GUID guidValues(int32_t) override { return GUID{}; }
    double floatValues(int32_t) override { return 0.0; }
    QString stringValues(int32_t) override { return QString(); }
    bool booleanValues(int32_t) override { return false; }
    // Throws std::out_of_range for a bad index, where itemAt makes no check.
    void *pointerValues(int32_t index) override { return m_items.at(size_t(index)); }
    IUnknown *interfaceValues(int32_t) override { return nullptr; }
    QVariant variantValues(int32_t) override { return QVariant(); }
    bool sorted() override { return m_sorted; }
    // Records the flag and does not reorder anything.
    void setSorted(bool value) override { m_sorted = value; }
    bool isList() override { return true; }
    void assignObj(IKXPData *source) override;

    // Stores the bare pointer; from here on freeItems in the derived class answers for it.
    void doAdd(void *item) { m_items.push_back(item); }
    void *itemAt(int index) const { return m_items[size_t(index)]; }
    virtual void copyObjFrom(CKXPCustomListData *source);
    // Has to take the entry out of items() as well as free it, since the base does neither.
    virtual void removeItem(int index) = 0;
    // Called once per index, in order, after the old items are gone; an override duplicates the
    // item and appends it with doAdd.
    virtual void copyItemFrom(CKXPCustomListData *other, int index);
    virtual void freeItems();
    virtual int doSortCompare(void *a, void *b);

protected:
    void *answer(REFIID iid) override;
    std::vector<void *> &items() { return m_items; }

private:
    std::vector<void *> m_items;
    bool m_sorted = false;
};

class KXP_EXPORT CKXPCustomDataFactory : public CKXPCounted<IKXPDataFactory> {
public:
    CKXPCustomDataFactory();
    ~CKXPCustomDataFactory() override;
    uint8_t supportDataType() override { return doSupportDataType(); }
    // The new value with one reference, the caller's.
    IKXPData *createData() override;
    int32_t matchType(uint8_t) override { return 0; }

    virtual uint8_t doSupportDataType() = 0;
    // A new value holding one reference, handed over.
    virtual CKXPCustomData *doCreateData() = 0;

protected:
    void *answer(REFIID iid) override;
};

// A parameter list of counted nodes.
class KXP_EXPORT CKXPNodeList : public CKXPCounted<IKXPNodeList> {
public:
    CKXPNodeList();
    ~CKXPNodeList() override;
    int32_t add(IKXPNode *node) override;
    void clear() override;
    void deleteAt(int32_t index) override;
    void exchange(int32_t index1, int32_t index2) override;
    int32_t indexOf(IKXPNode *node) override;
    void insert(int32_t index, IKXPNode *node) override;
    void move(int32_t from, int32_t to) override;
    void remove(IKXPNode *node) override;
    int32_t count() override { return int32_t(m_nodes.size()); }
    IKXPNode *items(int32_t index) override;
    // Borrowed, without a range check.
    IKXPNode *itemObjs(int index) const { return m_nodes[size_t(index)]; }

protected:
    void *answer(REFIID iid) override;

private:
    // Entries may be null or repeated; each non-null entry holds a reference of its own, repeats
    // included.
    std::vector<IKXPNode *> m_nodes;
};

} // namespace kxpx
