#pragma once
// The statement object family: the abstract statement, the table-bound statement, field items
// with their attributes, and the owning lists that hold statements and items.
#include "kinterfaceobjectlist.h"
#include "ktbqlmodel.h"
#include "ktbqlscanner.h"
#include <QString>
#include <QStringList>
#include <vector>

// Ordered pointers with an owning flag; an owning list deletes its items with itself.
template <class T> class KObjectList : public KVNVector<T> {
public:
    explicit KObjectList(bool owns = true) : m_owns(owns) {}
    KObjectList(const KObjectList &) = delete;
    KObjectList &operator=(const KObjectList &) = delete;
    virtual ~KObjectList() { clear(); }

    bool owns() const { return m_owns; }

    void clear()
    {
        std::vector<T> items;
        items.swap(this->m_items);
        if (m_owns)
            for (T item : items)
                delete item;
    }

    void Delete(int index)
    {
        T item = this->m_items[static_cast<size_t>(index)];
        this->m_items.erase(this->m_items.begin() + index);
        if (m_owns)
            delete item;
    }

    int remove(T item)
    {
        const int i = this->indexOf(item);
        if (i >= 0)
            Delete(i);
        return i;
    }

private:
    const bool m_owns;
};

class CSQLInfo {
public:
    virtual ~CSQLInfo();
    virtual int kind() const = 0;
    // Statement text; every line it starts begins with indent blanks.
    virtual QString toString(int indent) const = 0;
    // Names and types against the model before anything runs; raises KTBException.
    virtual void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables);
};

class CSQLTableInfo : public CSQLInfo {
public:
    // databaseName + "." + tableName, or tableName without a database.
    QString qualifiedName() const;
    // Cut at the last "."; both halves trimmed.
    void setQualifiedName(const QString &text);
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    QString databaseName;
    QString tableName; // "@v" a table variable, "P:T" a prefixed table
};

class CSQLInfoList : public KObjectList<CSQLInfo *> {
public:
    CSQLInfoList() : KObjectList<CSQLInfo *>(true) {}
    QString toString(int indent) const;
    // Checks every statement in order; answers the number of statements.
    int check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables);
};

struct CSQLAttribute {
    QString key;
    QString value;
};

class CSQLAttributeList {
public:
    static constexpr QChar delimiter() { return QChar(u';'); }

    void parse(const QString &text);
    // "key" or "key=value" items joined by "; ".
    QString text() const;
    // Value of the first item whose key matches exactly; empty when none does.
    QString value(const QString &key) const;
    // Raises std::out_of_range for an index outside the list.
    void remove(int index);

    int count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const CSQLAttribute &at(int index) const { return m_items.at(static_cast<size_t>(index)); }

private:
    std::vector<CSQLAttribute> m_items;
};

class CSQLFieldInfo {
public:
    // "Name:[k=v; ...]" moves the bracketed attributes out of the name; raises
    // "Field attribute must be enclosed in []" when the part behind ":" is not bracketed.
    CSQLFieldInfo(const QString &name, const QString &expression);
    virtual ~CSQLFieldInfo();

    QString nameText() const;   // name, then ":[attributes]" when there are any
    QString toString() const;   // select form: name, or "expression As name"
    QString assignText() const; // update form: "name = expression"

    QString name;
    QString expression;
    CSQLAttributeList attributes;
};

class CSQLFieldInfoList : public KObjectList<CSQLFieldInfo *> {
public:
    CSQLFieldInfoList() : KObjectList<CSQLFieldInfo *>(true) {}

    CSQLFieldInfo *add(const QString &name, const QString &expression);
    // First item of that name ignoring case, or null.
    CSQLFieldInfo *find(const QString &name) const;
    QString toString(int indent) const;
    QString assignString(int indent) const;
    QString namesText() const;
    QString valuesText() const;
    // Fills excludedNames and hasStar; tableName names the statement's table in the messages.
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables,
               const QString &tableName = QString());

    QStringList excludedNames; // names after "* -"
    bool hasStar = false;
};

// Reads a table reference beginning with word (at wordStart..wordEnd) into statement, with an
// optional ": F" part; hands back the word after the reference and its position.
void parseSQLTableReference(CSQLTableInfo *statement, const QString &text, int &wordStart, int &wordEnd,
                            QString &word);
