#pragma once
// Rule definitions of a sub-model table: named conditions with the message shown when they
// fail. Read-only rules add a condition on fields. Lists own their rules.
#include "ktbsubmodelinfo.h"
#include <QIODevice>
#include <QString>

class KTBSubModelTableInfo;

class KTBSubModelRuleDef {
public:
    KTBSubModelRuleDef() = default;
    KTBSubModelRuleDef(const KTBSubModelRuleDef &) = delete;
    KTBSubModelRuleDef &operator=(const KTBSubModelRuleDef &) = delete;
    virtual ~KTBSubModelRuleDef();

    // Texts are read as stored, without trimming.
    virtual void loadFromStream(QIODevice *device);
    virtual void saveToStream(QIODevice *device);

    QString name() const { return m_name; }
    void setName(const QString &text);
    QString constraint() const { return m_constraint; }
    void setConstraint(const QString &text);
    QString constraintErrMsg() const { return m_constraintErrMsg; }
    void setConstraintErrMsg(const QString &text);
    // Kept as given, blanks included.
    QString remark() const { return m_remark; }
    void setRemark(const QString &text);

protected:
    // The four texts of the stream form, read completely before any is stored.
    struct Texts {
        QString name;
        QString constraint;
        QString constraintErrMsg;
        QString remark;
    };
    static Texts readTexts(QIODevice *device);
    void storeTexts(Texts &texts);

private:
    QString m_name;
    QString m_constraint;
    QString m_constraintErrMsg;
    QString m_remark;
};

class KTBSubModelReadonlyRuleDef : public KTBSubModelRuleDef {
public:
    KTBSubModelReadonlyRuleDef() = default;
    ~KTBSubModelReadonlyRuleDef() override;

    void loadFromStream(QIODevice *device) override;
    void saveToStream(QIODevice *device) override;

    QString fieldConstraint() const { return m_fieldConstraint; }
    void setFieldConstraint(const QString &text);

private:
    QString m_fieldConstraint;
};

// Insert, delete, move and modify rules of a table description.
class KTBSubModelRuleDefs {
public:
    explicit KTBSubModelRuleDefs(KTBSubModelTableInfo *owner);
    KTBSubModelRuleDefs(const KTBSubModelRuleDefs &) = delete;
    KTBSubModelRuleDefs &operator=(const KTBSubModelRuleDefs &) = delete;
    virtual ~KTBSubModelRuleDefs();

    // A new rule of the list's kind with empty texts, owned by the caller until inserted.
    virtual KTBSubModelRuleDef *newItem();

    KTBSubModelTableInfo *owner() const { return m_owner; }

    int count() const;
    KTBSubModelRuleDef *item(int index) const;
    int indexOf(const KTBSubModelRuleDef *rule) const;
    void removeAt(int index);
    void remove(KTBSubModelRuleDef *rule);
    void move(int fromIndex, int toIndex);
    void clear();

    // A new rule from newItem, appended (add) or placed before the index (a negative index
    // appends); returned without transferring ownership.
    KTBSubModelRuleDef *add();
    KTBSubModelRuleDef *insert(int index);

    // The count, then each rule. Reading replaces the rules only once the whole list has been
    // read; on a failure the list is left as it was.
    void saveToStream(QIODevice *device);
    void loadFromStream(QIODevice *device);

private:
    friend class KTBSubModelTableInfo;
    // Exchanges the members of two lists of the same kind; neither member is destroyed.
    void swapItems(KTBSubModelRuleDefs &other) { m_items.swap(other.m_items); }

    KTBSubModelTableInfo *m_owner;
    KTBSubModelList<KTBSubModelRuleDef> m_items;
};

class KTBSubModelReadonlyRuleDefs : public KTBSubModelRuleDefs {
public:
    explicit KTBSubModelReadonlyRuleDefs(KTBSubModelTableInfo *owner);
    ~KTBSubModelReadonlyRuleDefs() override;

    KTBSubModelRuleDef *newItem() override;

    // Every member is a read-only rule; these give it its own type.
    KTBSubModelReadonlyRuleDef *item(int index) const;
    KTBSubModelReadonlyRuleDef *add();
    KTBSubModelReadonlyRuleDef *insert(int index);
};
