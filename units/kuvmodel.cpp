#include "kuvmodel.h"
#include "kvncommon/kvncommonfuncs.h"

namespace KUV {

KDigitFormat::KDigitFormat() : digitGroups(new QList<KDigitGroup *>) {}

KDigitFormat::~KDigitFormat()
{
    qDeleteAll(*digitGroups);
    delete digitGroups;
}

KUnit::KUnit(QObject *parent)
    : QObject(parent), m_rounds(new QList<KRound *>), m_unitSymbols(new QList<KUnitSymbol *>),
      m_useProjectSetting(new KCheckBoxSetting), m_suppressTrail0(new KCheckBoxSetting),
      m_suppress0Feet(new KCheckBoxSetting), m_showPlusForPosValue(new KCheckBoxSetting),
      m_useDigitGroup(new KCheckBoxSetting), m_suppressSpace(new KCheckBoxSetting)
{
}

// A discarded model takes its parts with it, so that reloads do not accumulate memory.
KUnit::~KUnit()
{
    qDeleteAll(*m_rounds);
    delete m_rounds;
    qDeleteAll(*m_unitSymbols);
    delete m_unitSymbols;
    for (KCheckBoxSetting *s : {m_useProjectSetting, m_suppressTrail0, m_suppress0Feet, m_showPlusForPosValue,
                                m_useDigitGroup, m_suppressSpace})
        delete s;
}

void KUnit::replace(KCheckBoxSetting *&slot, KCheckBoxSetting *value)
{
    if (slot == value)
        return;
    delete slot;
    slot = value;
}

KRound *KUnit::getRound(int index) const
{
    return index >= 0 && index < m_rounds->size() ? m_rounds->at(index) : nullptr;
}

KUnitSymbol *KUnit::getUnitSymbol(int index) const
{
    return index >= 0 && index < m_unitSymbols->size() ? m_unitSymbols->at(index) : nullptr;
}

void KUnit::setCurRound(const QString &description)
{
    for (int i = 0; i < m_rounds->size(); ++i) {
        if (m_rounds->at(i)->description.compare(description, Qt::CaseInsensitive) == 0) {
            m_curRoundIndex = i;
            return;
        }
    }
}

void KUnit::setCurUnitSymbol(const QString &description)
{
    for (int i = 0; i < m_unitSymbols->size(); ++i) {
        if (m_unitSymbols->at(i)->description.compare(description, Qt::CaseInsensitive) == 0) {
            m_curUnitSymbolIndex = i;
            return;
        }
    }
}

QString KUnit::getCurUnitSymbolDescription() const
{
    const KUnitSymbol *symbol = getUnitSymbol(m_curUnitSymbolIndex);
    return symbol ? symbol->description : QString();
}

QStringList KUnit::getRoundDescriptionArray() const
{
    QStringList result;
    for (const KRound *r : *m_rounds)
        result << r->description;
    return result;
}

QStringList KUnit::getUnitSymbolDescriptionArray() const
{
    QStringList result;
    for (const KUnitSymbol *s : *m_unitSymbols)
        result << s->description;
    return result;
}

void KUnit::restoreDefault()
{
    for (KCheckBoxSetting *s : {m_useProjectSetting, m_suppressTrail0, m_suppress0Feet, m_showPlusForPosValue,
                                m_useDigitGroup, m_suppressSpace}) {
        if (!s)
            continue;
        s->enable = s->defEnable;
        s->checked = s->defChecked;
    }
    m_curRoundIndex = m_defRoundIndex;
    m_curUnitSymbolIndex = m_defUnitSymbolIndex;
}

KMeasure::KMeasure(QObject *parent) : QObject(parent), m_units(new QList<KUnit *>) {}

KMeasure::~KMeasure()
{
    qDeleteAll(*m_units);
    delete m_units;
}

KUnit *KMeasure::getUnit(int index) const
{
    return index >= 0 && index < m_units->size() ? m_units->at(index) : nullptr;
}

void KMeasure::setCurUnit(const QString &description)
{
    for (int i = 0; i < m_units->size(); ++i) {
        if (sameStr(m_units->at(i)->getDescription(), description)) {
            m_curUnitIndex = i;
            return;
        }
    }
}

QStringList *KMeasure::getUnitDescriptionArray() const
{
    auto *result = new QStringList;
    for (const KUnit *u : *m_units)
        *result << u->getDescription();
    return result;
}

void KMeasure::restoreDefault()
{
    if (m_units->isEmpty())
        return;
    for (KUnit *u : *m_units)
        u->restoreDefault();
    m_curUnitIndex = m_defUnitIndex;
}

KConfig::KConfig(QObject *parent) : QObject(parent), m_measures(new QList<KMeasure *>) {}

KConfig::~KConfig()
{
    qDeleteAll(*m_measures);
    delete m_measures;
}

KMeasure *KConfig::getMeasure(int key, bool byOrderIndex) const
{
    if (!byOrderIndex)
        return key >= 0 && key < m_measures->size() ? m_measures->at(key) : nullptr;
    for (KMeasure *m : *m_measures) {
        if (m->getOrderIndex() == key)
            return m;
    }
    return nullptr;
}

void KConfig::restoreDefault()
{
    for (KMeasure *m : *m_measures)
        m->restoreDefault();
}

QString unitSymbolSuffix(const KUnit *unit)
{
    if (!unit)
        return QString();
    const QString description = unit->getDescription();
    if (unit->getCurUnitSymbolDescription().compare(QLatin1String("None"), Qt::CaseInsensitive) != 0
        || description.compare(QLatin1String("Fractional inches"), Qt::CaseInsensitive) == 0
        || description.compare(QLatin1String("Feet and fractional inches"), Qt::CaseInsensitive) == 0
        || unit->getDefUnitSymbolWhenNone().isEmpty())
        return QString();
    return QStringLiteral(" [%1]").arg(unit->getDefUnitSymbolWhenNone());
}

} // namespace KUV
