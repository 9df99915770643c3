#include "ktbsubmodelrules.h"
#include "kbinaryio.h"
#include "ktextfuncs.h"
#include <utility>

// ---- KTBSubModelRuleDef

KTBSubModelRuleDef::~KTBSubModelRuleDef() = default;

void KTBSubModelRuleDef::setName(const QString &text) { m_name = trim(text); }
void KTBSubModelRuleDef::setConstraint(const QString &text) { m_constraint = trim(text); }
void KTBSubModelRuleDef::setConstraintErrMsg(const QString &text) { m_constraintErrMsg = trim(text); }
void KTBSubModelRuleDef::setRemark(const QString &text) { m_remark = text; }

KTBSubModelRuleDef::Texts KTBSubModelRuleDef::readTexts(QIODevice *device)
{
    Texts texts;
    texts.name = readSubModelShortStr(device);
    texts.constraint = readSubModelStr(device);
    texts.constraintErrMsg = readSubModelStr(device);
    texts.remark = readSubModelStr(device);
    return texts;
}

void KTBSubModelRuleDef::storeTexts(Texts &texts)
{
    m_name = std::move(texts.name);
    m_constraint = std::move(texts.constraint);
    m_constraintErrMsg = std::move(texts.constraintErrMsg);
    m_remark = std::move(texts.remark);
}

void KTBSubModelRuleDef::loadFromStream(QIODevice *device)
{
    Texts texts = readTexts(device);
    storeTexts(texts);
}

void KTBSubModelRuleDef::saveToStream(QIODevice *device)
{
    writeShortStrToStream(device, m_name, false);
    writeStrToStream(device, m_constraint, false);
    writeStrToStream(device, m_constraintErrMsg, false);
    writeStrToStream(device, m_remark, false);
}

// ---- KTBSubModelReadonlyRuleDef

KTBSubModelReadonlyRuleDef::~KTBSubModelReadonlyRuleDef() = default;

void KTBSubModelReadonlyRuleDef::setFieldConstraint(const QString &text) { m_fieldConstraint = trim(text); }

void KTBSubModelReadonlyRuleDef::loadFromStream(QIODevice *device)
{
    Texts texts = readTexts(device);
    QString fieldConstraint = readSubModelStr(device);
    storeTexts(texts);
    m_fieldConstraint = std::move(fieldConstraint);
}

void KTBSubModelReadonlyRuleDef::saveToStream(QIODevice *device)
{
    KTBSubModelRuleDef::saveToStream(device);
    writeStrToStream(device, m_fieldConstraint, false);
}

// ---- KTBSubModelRuleDefs

KTBSubModelRuleDefs::KTBSubModelRuleDefs(KTBSubModelTableInfo *owner) : m_owner(owner), m_items(true) {}

KTBSubModelRuleDefs::~KTBSubModelRuleDefs() { m_items.clear(); }

KTBSubModelRuleDef *KTBSubModelRuleDefs::newItem() { return new KTBSubModelRuleDef(); }

int KTBSubModelRuleDefs::count() const { return m_items.count(); }
KTBSubModelRuleDef *KTBSubModelRuleDefs::item(int index) const { return m_items.item(index); }
int KTBSubModelRuleDefs::indexOf(const KTBSubModelRuleDef *rule) const { return m_items.indexOf(rule); }
void KTBSubModelRuleDefs::removeAt(int index) { m_items.removeAt(index); }
void KTBSubModelRuleDefs::remove(KTBSubModelRuleDef *rule) { m_items.remove(rule); }
void KTBSubModelRuleDefs::move(int fromIndex, int toIndex) { m_items.move(fromIndex, toIndex); }
void KTBSubModelRuleDefs::clear() { m_items.clear(); }

KTBSubModelRuleDef *KTBSubModelRuleDefs::add() { return insert(-1); }

KTBSubModelRuleDef *KTBSubModelRuleDefs::insert(int index)
{
    KTBSubModelRuleDef *rule = newItem();
    try {
        m_items.insert(index, rule);
    } catch (...) {
        delete rule;
        throw;
    }
    return rule;
}

void KTBSubModelRuleDefs::saveToStream(QIODevice *device)
{
    writeIntToStream(device, m_items.count());
    for (KTBSubModelRuleDef *rule : m_items)
        rule->saveToStream(device);
}

void KTBSubModelRuleDefs::loadFromStream(QIODevice *device)
{
    const int32_t count = readSubModelCount(device);
    KTBSubModelList<KTBSubModelRuleDef> read(true);
    for (int32_t i = 0; i < count; ++i) {
        KTBSubModelRuleDef *rule = newItem();
        read.insert(-1, rule);
        rule->loadFromStream(device);
    }
    m_items.swap(read);
}

// ---- KTBSubModelReadonlyRuleDefs

KTBSubModelReadonlyRuleDefs::KTBSubModelReadonlyRuleDefs(KTBSubModelTableInfo *owner) : KTBSubModelRuleDefs(owner) {}

KTBSubModelReadonlyRuleDefs::~KTBSubModelReadonlyRuleDefs() = default;

KTBSubModelRuleDef *KTBSubModelReadonlyRuleDefs::newItem() { return new KTBSubModelReadonlyRuleDef(); }

// newItem makes every member of this list, so the casts hold.
KTBSubModelReadonlyRuleDef *KTBSubModelReadonlyRuleDefs::item(int index) const
{
    return static_cast<KTBSubModelReadonlyRuleDef *>(KTBSubModelRuleDefs::item(index));
}

KTBSubModelReadonlyRuleDef *KTBSubModelReadonlyRuleDefs::add()
{
    return static_cast<KTBSubModelReadonlyRuleDef *>(KTBSubModelRuleDefs::add());
}

KTBSubModelReadonlyRuleDef *KTBSubModelReadonlyRuleDefs::insert(int index)
{
    return static_cast<KTBSubModelReadonlyRuleDef *>(KTBSubModelRuleDefs::insert(index));
}
