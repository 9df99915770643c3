#pragma once
// The sub-model configuration object: ID, parameters, SQL statements run before and after the
// derivation, table descriptions and extended property definitions, with the ordered member
// list every sub-model collection is built on and the binary stream form of the whole.
#include "kinterfaceobject.h"
#include "ktbmessages.h"
#include "ki18n.h"
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

struct IKXPEngine;
struct IKXPData;
class CKTBExtPropDefs;
class KTBSubModelTableInfos;
class CKTBSubModelInfo;

// Ordered list of owned members shared by every sub-model collection. Indexes are 0-based and
// checked: one outside the list raises code 50.
template <class T> class KTBSubModelList {
public:
    explicit KTBSubModelList(bool ownsMembers = true) : m_ownsMembers(ownsMembers) {}
    KTBSubModelList(const KTBSubModelList &) = delete;
    KTBSubModelList &operator=(const KTBSubModelList &) = delete;
    ~KTBSubModelList() { clear(); }

    int32_t count() const { return int32_t(m_items.size()); }
    T *item(int32_t index) const
    {
        checkIndex(index);
        return m_items[size_t(index)];
    }
    int32_t indexOf(const T *member) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i] == member)
                return int32_t(i);
        return -1;
    }
    // A negative index appends; count itself appends too.
    void insert(int32_t index, T *member)
    {
        if (index < 0)
            m_items.push_back(member);
        else {
            if (index > count())
                outOfBound();
            m_items.insert(m_items.begin() + index, member);
        }
    }
    void removeAt(int32_t index)
    {
        checkIndex(index);
        T *member = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        if (m_ownsMembers)
            delete member;
    }
    // A member of another list is left alone.
    void remove(T *member)
    {
        const int32_t index = indexOf(member);
        if (index >= 0)
            removeAt(index);
    }
    void move(int32_t from, int32_t to)
    {
        checkIndex(from);
        checkIndex(to);
        if (from == to)
            return;
        T *member = m_items[size_t(from)];
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + to, member);
    }
    void clear()
    {
        std::vector<T *> items;
        items.swap(m_items);
        if (m_ownsMembers)
            for (T *member : items)
                delete member;
    }
    bool ownsMembers() const { return m_ownsMembers; }
    // Exchanges the members of two lists; neither is destroyed.
    void swap(KTBSubModelList &other) { m_items.swap(other.m_items); }

    typename std::vector<T *>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T *>::const_iterator end() const { return m_items.end(); }

private:
    void checkIndex(int32_t index) const
    {
        if (index < 0 || index >= count())
            outOfBound();
    }
    [[noreturn]] static void outOfBound()
    {
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    }

    std::vector<T *> m_items;
    bool m_ownsMembers;
};

class KTBSubModelParameters;

// One parameter: a code and a value of the expression engine, owned with one reference.
class KTBSubModelParameter {
public:
    KTBSubModelParameter(KTBSubModelParameters *owner, const QString &code, uint8_t dataType);
    KTBSubModelParameter(const KTBSubModelParameter &) = delete;
    KTBSubModelParameter &operator=(const KTBSubModelParameter &) = delete;
    virtual ~KTBSubModelParameter();

    KTBSubModelParameters *owner() const { return m_owner; }
    QString code() const { return m_code; }
    void setCode(const QString &code);
    // The value; null when the data type's factory makes none.
    IKXPData *value() const { return m_value; }
    uint8_t dataType() const;
    // A new null value of the type; the old value stays when making the new one raises.
    void setDataType(uint8_t dataType);
    QString asString() const;
    QVariant asVariant() const;

private:
    friend class KTBSubModelParameters;
    IKXPData *createValue(uint8_t dataType) const;

    KTBSubModelParameters *m_owner;
    QString m_code;
    IKXPData *m_value = nullptr;
};

class KTBSubModelParameters {
public:
    explicit KTBSubModelParameters(CKTBSubModelInfo *owner) : m_owner(owner) {}
    KTBSubModelParameters(const KTBSubModelParameters &) = delete;
    KTBSubModelParameters &operator=(const KTBSubModelParameters &) = delete;
    virtual ~KTBSubModelParameters();

    CKTBSubModelInfo *owner() const { return m_owner; }

    int32_t count() const { return m_items.count(); }
    KTBSubModelParameter *item(int32_t index) const { return m_items.item(index); }
    int32_t indexOf(const KTBSubModelParameter *parameter) const { return m_items.indexOf(parameter); }
    void insert(int32_t index, KTBSubModelParameter *parameter) { m_items.insert(index, parameter); }
    void add(KTBSubModelParameter *parameter) { m_items.insert(-1, parameter); }
    void removeAt(int32_t index) { m_items.removeAt(index); }
    void remove(KTBSubModelParameter *parameter) { m_items.remove(parameter); }
    void move(int32_t from, int32_t to) { m_items.move(from, to); }
    void clear() { m_items.clear(); }

    // Codes compare ignoring case.
    int32_t indexOfCode(const QString &code) const;
    KTBSubModelParameter *find(const QString &code) const;
    // Raises "Parameter [%1] does not exist" when no parameter has the code.
    KTBSubModelParameter *parameter(const QString &code) const;

    bool isNull(const QString &code) const;
    bool asBoolean(const QString &code) const;
    double asFloat(const QString &code) const;
    int32_t asInteger(const QString &code) const;
    QString asString(const QString &code) const;
    QVariant asVariant(const QString &code) const;
    void setAsBoolean(const QString &code, bool value);
    void setAsFloat(const QString &code, double value);
    void setAsInteger(const QString &code, int32_t value);
    void setAsString(const QString &code, const QString &value);
    void setAsVariant(const QString &code, const QVariant &value);
    void setIsNull(const QString &code, bool value);

    void saveToStream(QIODevice *device) const;
    void loadFromStream(QIODevice *device);

private:
    // The parameter's value; raises code 52 when it has none.
    IKXPData *valueOf(const QString &code) const;

    CKTBSubModelInfo *m_owner;
    KTBSubModelList<KTBSubModelParameter> m_items;
};

class KTBSubModelSQLInfos;

// One SQL statement with its description.
class KTBSubModelSQLInfo {
public:
    explicit KTBSubModelSQLInfo(KTBSubModelSQLInfos *owner) : m_owner(owner) {}
    virtual ~KTBSubModelSQLInfo() = default;

    KTBSubModelSQLInfos *owner() const { return m_owner; }
    QString description() const { return m_description; }
    void setDescription(const QString &text) { m_description = text; }
    QString SQLText() const { return m_sqlText; }
    void setSQLText(const QString &text);
    // Copies through the configuration file's XML form.
    void assign(KTBSubModelSQLInfo *other);

private:
    friend class KTBSubModelSQLInfos;
    KTBSubModelSQLInfos *m_owner;
    QString m_description;
    QString m_sqlText;
};

class KTBSubModelSQLInfos {
public:
    explicit KTBSubModelSQLInfos(CKTBSubModelInfo *owner) : m_owner(owner) {}
    KTBSubModelSQLInfos(const KTBSubModelSQLInfos &) = delete;
    KTBSubModelSQLInfos &operator=(const KTBSubModelSQLInfos &) = delete;
    virtual ~KTBSubModelSQLInfos();

    CKTBSubModelInfo *owner() const { return m_owner; }

    int32_t count() const { return m_items.count(); }
    KTBSubModelSQLInfo *item(int32_t index) const { return m_items.item(index); }
    int32_t indexOf(const KTBSubModelSQLInfo *info) const { return m_items.indexOf(info); }
    // A new empty statement, appended or placed at the index (negative appends).
    KTBSubModelSQLInfo *add() { return insert(-1); }
    KTBSubModelSQLInfo *insert(int32_t index);
    void removeAt(int32_t index) { m_items.removeAt(index); }
    void remove(KTBSubModelSQLInfo *info) { m_items.remove(info); }
    void move(int32_t from, int32_t to) { m_items.move(from, to); }
    void clear() { m_items.clear(); }

    void saveToStream(QIODevice *device) const;
    void loadFromStream(QIODevice *device);

private:
    CKTBSubModelInfo *m_owner;
    KTBSubModelList<KTBSubModelSQLInfo> m_items;
};

// {80533006-07F0-BF0F-6D4E-AB3E9AD610EF}
constexpr GUID IID_IKTBSubModelInfo = {0x80533006, 0x07F0, 0xBF0F, {0x6D, 0x4E, 0xAB, 0x3E, 0x9A, 0xD6, 0x10, 0xEF}};

struct IKTBSubModelInfo : IUnknown {
    virtual QString ID() = 0;
    virtual void loadFromXMLString(const QString &text) = 0;
    virtual QString saveToXMLString() = 0;

protected:
    ~IKTBSubModelInfo() = default;
};

class CKTBSubModelInfo : public KInterfaceObject, public IKTBSubModelInfo {
public:
    // The engine is kept without a reference; it must outlive the object.
    explicit CKTBSubModelInfo(IKXPEngine *engine);
    ~CKTBSubModelInfo() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBSubModelInfo; the XML text forms are those of the configuration file.
    QString ID() override { return m_id; }
    void loadFromXMLString(const QString &text) override;
    QString saveToXMLString() override;

    void setID(const QString &id);
    int32_t version() const { return m_version; }
    void setVersion(int32_t version) { m_version = version; }
    IKXPEngine *engine() const { return m_engine; }
    KTBSubModelParameters *parameters() const { return m_parameters; }
    KTBSubModelTableInfos *tableInfos() const { return m_tableInfos; }
    KTBSubModelSQLInfos *preSQLInfos() const { return m_preSQLInfos; }
    KTBSubModelSQLInfos *postSQLInfos() const { return m_postSQLInfos; }
    CKTBExtPropDefs *extPropDefs() const { return m_extPropDefs; }

    // The XML document as a text variant, and back.
    QVariant toVariant();
    void fromVariant(const QVariant &value);

    void saveToStream(QIODevice *device);
    // A stream that cannot be read raises and leaves the configuration as it was.
    void loadFromStream(QIODevice *device);
    // The stream form carried in a text, one byte per character.
    QString saveToStreamText();
    void loadFromStreamText(const QString &text);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void readStream(QIODevice *device);

    IKXPEngine *m_engine;
    QString m_id;
    int32_t m_version;
    KTBSubModelParameters *m_parameters = nullptr;
    KTBSubModelTableInfos *m_tableInfos = nullptr;
    KTBSubModelSQLInfos *m_preSQLInfos = nullptr;
    KTBSubModelSQLInfos *m_postSQLInfos = nullptr;
    CKTBExtPropDefs *m_extPropDefs = nullptr;
};

// Raised when a stream read for a sub-model configuration ends before its item does.
[[noreturn]] void subModelStreamEnded();
// Readers of the stream form that raise when the stream ends early.
int32_t readSubModelCount(QIODevice *device);
bool readSubModelBool(QIODevice *device);
int32_t readSubModelInt(QIODevice *device);
QString readSubModelStr(QIODevice *device);
QString readSubModelShortStr(QIODevice *device);
