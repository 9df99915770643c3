/*
 * Turns a JSON array of rows into hash tables that translate between element names, trades, codes
 * and order. onLoadModelStatus fills the tables and the getters only read, so before a load they
 * return empty values, false or -1. Loading and lookup build their keys with the same helpers,
 * which have to stay in step.
 */
#include "compare/kcomparemodelmanager.h"

#include "service/kactionservice.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QSet>

KCompareModelManager *KCompareModelManager::m_pInstance = nullptr;
QMutex KCompareModelManager::m_oMutex;

namespace {

QString text(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

int number(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A numeric string counts as 0, and so does a fraction such as 2.5, because toInt() falls back
    // to its default unless the value is whole.
    return v.isDouble() ? v.toInt() : 0;
}

QString key(int modelType, const QString &name)
{
    return QString::number(modelType) + QLatin1Char('_') + name;
}

QString schemeKey(int modelType, const QString &name, int scheme)
{
    // Scheme 1 shares the entries of scheme 2: model type 5 and name "A" give "5_A_2" for both,
    // and "5_A_3" for scheme 3.
    return key(modelType, name) + QLatin1Char('_') + QString::number(scheme == 1 ? 2 : scheme);
}

template <typename T>
void insertFirst(QHash<QString, T> &table, const QString &k, const T &value)
{
    // QHash::insert would replace an existing value; the test makes the first row with a key win,
    // also across repeated loads.
    if (!table.contains(k))
        table.insert(k, value);
}

} // namespace

KCompareModelManager::KCompareModelManager(QObject *parent)
    : QObject(parent)
{
}

KCompareModelManager::~KCompareModelManager()
{
    // A lookup still waiting for its reply must not fill a freed manager.
    if (KActionService *service = KActionService::existingInstance())
        service->forgetCompareModelObserver(this);
}

KCompareModelManager *KCompareModelManager::getInstance()
{
    // The lock covers both the test and the creation, so two threads asking at once get the same
    // object.
    QMutexLocker lock(&m_oMutex);
    if (!m_pInstance)
        m_pInstance = new KCompareModelManager(nullptr);
    return m_pInstance;
}

void KCompareModelManager::freeInstance()
{
    // Pointers handed out earlier are invalid after this; the next getInstance() builds a new
    // manager with empty tables.
    delete m_pInstance;
    m_pInstance = nullptr;
}

void KCompareModelManager::onLoadModelStatus(QJsonArray array)
{
    // Kept whole because getTradeList reads the raw rows, including those the loop uses only for
    // their order.
    m_lastArray = array;
    for (const QJsonValue &value : qAsConst(array)) {
        if (!value.isObject())
            continue;
        const QJsonObject e = value.toObject();
        const int modelType = number(e, "modeltype");
        const QString pbsname = text(e, "pbsname");
        const QString pname = text(e, "pname");
        const int ord = number(e, "ord");
        if (text(e, "remark") == QLatin1String("trade")) {
            // Overwrites, while element rows use insertFirst on the same table, so a trade's order
            // wins whichever row comes first.
            m_mapOrder.insert(key(modelType, pbsname), ord);
            continue;
        }
        const QString name08 = text(e, "pbsname08");
        const QString name13 = text(e, "pbsname13");
        // One row serves two schemes: its 08 name is filed under suffix 2 and its 13 name under
        // suffix 3, both leading to the same standard name and trade.
        const QString keyA = schemeKey(modelType, name08, 2);
        const QString keyB = schemeKey(modelType, name13, 3);
        insertFirst(m_mapStandName, keyA, pbsname);
        insertFirst(m_mapStandName, keyB, pbsname);
        insertFirst(m_mapTradeName, keyA, pname);
        insertFirst(m_mapTradeName, keyB, pname);
        insertFirst(m_mapOrder, key(modelType, pbsname), ord);
        // The opposite direction, from the standard name to the scheme's own name, as
        // getRealElementName needs it.
        insertFirst(m_mapSchemeName, schemeKey(modelType, pbsname, 2), name08);
        insertFirst(m_mapSchemeName, schemeKey(modelType, pbsname, 3), name13);
        insertFirst(m_mapCode, pbsname, text(e, "pbselementcode08"));
        if (!m_lstTrades.contains(pname))
            m_lstTrades << pname;
        insertFirst(m_mapTradeByName, key(modelType, pbsname), pname);
        const QString elementCode = text(e, "elementcode");
        insertFirst(m_mapElementCode, pbsname, elementCode);
        // Keyed by code without the model type; the suffixes must match the ones getStdCodeByCode
        // appends, so code "X" in scheme 3 is found under "X_3".
        insertFirst(m_mapStdCode, text(e, "pbselementcode08") + QStringLiteral("_2"), elementCode);
        insertFirst(m_mapStdCode, text(e, "pbselementcode13") + QStringLiteral("_3"), elementCode);
    }
}

QString KCompareModelManager::getStandElementName(const QString &name, int modelType, int scheme) const
{
    return m_mapStandName.value(schemeKey(modelType, name, scheme));
}

QString KCompareModelManager::getRealElementName(const QString &name, int modelType, int scheme) const
{
    return m_mapSchemeName.value(schemeKey(modelType, name, scheme));
}

QString KCompareModelManager::getTradeName(const QString &name, int modelType, int scheme) const
{
    return m_mapTradeName.value(schemeKey(modelType, name, scheme));
}

QString KCompareModelManager::getTradeNameByStdName(const QString &name, int modelType) const
{
    return m_mapTradeByName.value(key(modelType, name));
}

int KCompareModelManager::getOrder(const QString &name, int modelType) const
{
    // -1 means the name is unknown, whereas a row without a usable ord was stored as 0.
    return m_mapOrder.value(key(modelType, name), -1);
}

QString KCompareModelManager::getStdCodeByCode(QString code, int scheme) const
{
    return m_mapStdCode.value(code + QLatin1Char('_') + QString::number(scheme));
}

QString KCompareModelManager::getCode(const QString &name) const
{
    return m_mapCode.value(name);
}

QString KCompareModelManager::getElementCode(const QString &name) const
{
    return m_mapElementCode.value(name);
}

bool KCompareModelManager::isTrade(const QString &name) const
{
    return m_lstTrades.contains(name);
}

bool KCompareModelManager::hasChild(const QString &name) const
{
    // The table is keyed by element, so looking for a trade means walking through its values.
    for (auto it = m_mapTradeName.cbegin(); it != m_mapTradeName.cend(); ++it)
        if (it.value() == name)
            return true;
    return false;
}

QStringList KCompareModelManager::getTradeList() const
{
    QStringList trades;
    // Follows the array's order and keeps duplicates; an entry that is not an object becomes an
    // empty one and fails the comparison.
    for (const QJsonValue &value : m_lastArray) {
        const QJsonObject e = value.toObject();
        if (text(e, "pname") == QStringLiteral("分部分项"))
            trades << text(e, "pbsname");
    }
    return trades;
}
