/*
 * Fetches reference lists with one GET per object and stores them in the g_ tables, or hands them
 * to observers in the case of the comparison model. The classes share one path: a start method
 * sends the request, the finished handler reads the reply out of sender(), and evaluate() checks,
 * parses and stores it. evaluate() takes a plain Reply, so it also runs without a network. The
 * store functions turn one JSON entry into one table row, so the merge answer and the single-list
 * answers fill the same tables in the same form.
 */
#include "service/kreferencedata.h"

#include "service/kcentrerelay.h"

#include "global/kglobalvars.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace {

// Each array element that is an object, in order.
template <class Fn>
void forEachObject(const QJsonArray &array, Fn &&fn)
{
    // QJsonValue::toArray() gives an empty array for a missing or wrongly typed list, so callers
    // can pass its result unchecked; fn is then not called at all.
    for (const QJsonValue &value : array) {
        if (value.isObject())
            fn(value.toObject());
    }
}

void storeCategoryFeature(const QJsonObject &entry)
{
    const QString code = kwebreq::text(entry, QStringLiteral("categorycode"));
    // Without this check an entry lacking its code would sit in the table under the empty key.
    if (code.isEmpty())
        return;
    // The place in the list carries the meaning: index 0 is denominatordesc, index 1 is unit. Keep
    // this order.
    g_mapProjTypeUint.insert(code, QStringList{kwebreq::text(entry, QStringLiteral("denominatordesc")),
                                               kwebreq::text(entry, QStringLiteral("unit"))});
}

void storeArea(const QJsonObject &entry)
{
    g_mapProjCity.insert(kwebreq::text(entry, QStringLiteral("areakey")), kwebreq::text(entry, QStringLiteral("areaname")));
}

void storeSpecialBQItem(const QJsonObject &entry)
{
    // Keyed by localbqitemcode with stdbqitemcode as the value, so a direct lookup works in that
    // direction only.
    g_mapProjSpecialBQItem.insert(kwebreq::text(entry, QStringLiteral("localbqitemcode")),
                                  kwebreq::text(entry, QStringLiteral("stdbqitemcode")));
}

void storeUnitFactor(const QJsonObject &entry)
{
    // Only the first half of the key is lowercased: unit1 "M3" with unit2 "T" gives "m3-T". A
    // lookup has to build its key the same way, and the opposite direction needs an entry of its
    // own.
    const QString key = kwebreq::text(entry, QStringLiteral("unit1")).toLower() + QLatin1Char('-')
                        + kwebreq::text(entry, QStringLiteral("unit2"));
    g_mapUnitConversion.insert(key, kwebreq::number(entry, QStringLiteral("factor")));
}

// The body as an array; false for an empty body, a parse error or another top level.
bool arrayOf(const kwebreq::Reply &reply, QJsonArray &out)
{
    if (reply.isEmpty())
        return false;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isArray())
        return false;
    // Written only on success, so the caller's array is untouched when the result is false.
    // KLoadCompareModel depends on this to pass on an empty list after a failure.
    out = document.array();
    return true;
}

QNetworkReply *sendGet(QNetworkAccessManager *manager, const char *path, QObject *owner)
{
    // The address is put together at the time of the call, so a change of g_strServerUrl reaches
    // the next request but not one already sent.
    return kwebreq::get(manager, kwebreq::request(kwebreq::url(g_strServerUrl, QLatin1String(path))), owner);
}

void release(QObject *sender)
{
    // Called from within the reply's own finished signal, where a plain delete would pull the
    // object away under its emitter; deleteLater() waits for the event loop. With no sender, as in
    // a direct call, the cast gives null and nothing happens.
    if (auto *reply = qobject_cast<QNetworkReply *>(sender))
        reply->deleteLater();
}

} // namespace

// ---- KGetMergeAction ----

KGetMergeAction::KGetMergeAction(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

int KGetMergeAction::onStart()
{
    m_pReply = sendGet(m_pManager, "api/ndb!init.do", this);
    // finished is delivered from the event loop, so connecting after the send does not miss it.
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetMergeAction::onReplyFinished()
{
    // sender() names the reply only while the signal is being delivered, so this method must run
    // inside that delivery. The body is read before the reply is released.
    evaluate(kwebreq::read(sender()));
    release(sender());
}

void KGetMergeAction::evaluate(const kwebreq::Reply &reply)
{
    // Set ahead of every return, so fault() describes this reply however the method ends. An empty
    // reason is the mark of a usable answer.
    m_fault = kwebreq::replyFault(reply);
    if (reply.transportFailure()) {
        m_nStatus = 2;
        Q_EMIT sig_popOpenActionError(10);
        return;
    }
    if (!m_fault.reason.isEmpty())
        return;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    const QJsonObject merge = document.object();
    bool number = false;
    // The version arrives as text. "12" gives 12, while a missing or non-numeric value such as
    // "1.5" fails the conversion and gives 0, which replaces an earlier version.
    const int version = kwebreq::text(merge, QStringLiteral("popupversion")).toInt(&number, 10);
    g_nAdSystemVertion = number ? version : 0;
    // The four lists add to what the tables already hold. A list absent from the answer leaves its
    // table as it was.
    forEachObject(merge.value(QStringLiteral("kmxcategoryfeature")).toArray(), storeCategoryFeature);
    forEachObject(merge.value(QStringLiteral("kmxarealist")).toArray(), storeArea);
    forEachObject(merge.value(QStringLiteral("specbqitemcode")).toArray(), storeSpecialBQItem);
    forEachObject(merge.value(QStringLiteral("unitfactor")).toArray(), storeUnitFactor);
    // Set last, so status 1 means that the lists of this answer have been stored.
    m_nStatus = 1;
}

// ---- KGetProjCategory ----

KGetProjCategory::KGetProjCategory(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

int KGetProjCategory::onStart()
{
    m_pReply = sendGet(m_pManager, "api/ndb!categorylist.do", this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetProjCategory::onReplyFinished()
{
    evaluate(kwebreq::read(sender()));
    release(sender());
}

// Turns the flat list of categories into a two-level tree in a single pass. Level 1 entries open a
// branch, level 2 entries are hung under the branch found through categorycode1, and entries of
// other levels are ignored. Nothing shared is touched until the whole list has been read.
void KGetProjCategory::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure()) {
        m_nStatus = 2;
        return;
    }
    if (reply.isEmpty())
        return;
    bool ok = false;
    const QJsonDocument document = kwebreq::parse(reply.body, &ok);
    if (!ok || !document.isArray()) {
        m_nStatus = 2;
        return;
    }
    // The tree is built whole from this answer and then replaces the held one: a second load gives
    // the same tables, and an answer without one first-level category leaves them as they were.
    QMap<QString, QStringList> tree;
    // Code-to-name maps of the two levels. level1 is also needed during the pass, to find the
    // parent name of a second-level entry.
    QMap<QString, QString> level1, level2;
    int position = 0;
    forEachObject(document.array(), [&](const QJsonObject &entry) {
        const QString code1 = kwebreq::text(entry, QStringLiteral("categorycode1"));
        const QString code2 = kwebreq::text(entry, QStringLiteral("categorycode2"));
        const QString name = kwebreq::text(entry, QStringLiteral("categoryname"));
        const int level = kwebreq::integer(entry, QStringLiteral("level"));
        if (level == 1) {
            // The running number keeps equal names apart and records the order of arrival:
            // first-level names A, B, A become "0-A", "1-B", "2-A". It counts first-level entries
            // only.
            const QString key = QString::number(position) + QLatin1Char('-') + name;
            if (!tree.contains(key)) {
                tree.insert(key, QStringList());
                level1.insert(code1, name);
                ++position;
            }
        } else if (level == 2) {
            // The parent must already have been seen, so the array has to list a first-level entry
            // before its children. A child that comes earlier is left out of the tree, though its
            // name still goes into level2.
            if (level1.contains(code1)) {
                const QString parent = level1.value(code1);
                // Only the keys whose name is the parent's own: a name that merely ends with it
                // belongs to another category.
                for (auto it = tree.begin(); it != tree.end(); ++it) {
                    // section() from field 1 drops the number and keeps the rest, hyphens
                    // included: "3-A-B" gives "A-B". The loop runs on after a hit, so when two
                    // branches bear the parent's name both receive the child.
                    if (it.key().section(QLatin1Char('-'), 1) == parent)
                        it.value().append(name);
                }
            }
            // The first name given for a second-level code stays; a repeated code does not change
            // it.
            if (!level2.contains(code2))
                level2.insert(code2, name);
        }
    });
    if (tree.isEmpty()) {
        m_nStatus = 2;
        return;
    }
    // In one step: a reader on another thread sees the old tables or the new, never a mix.
    kglobal::setProjCategories({std::move(tree), std::move(level1), std::move(level2)});
    m_nStatus = 1;
}

// ---- KGetProjKeword ----

KGetProjKeword::KGetProjKeword(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

int KGetProjKeword::onStart()
{
    m_pReply = sendGet(m_pManager, "api/ndb!keywordlist.do?usessource=0", this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetProjKeword::onReplyFinished()
{
    // A call that does not come from a reply's signal ends here, before sender() is read.
    if (!qobject_cast<QNetworkReply *>(sender()))
        return;
    evaluate(kwebreq::read(sender()));
    release(sender());
}

void KGetProjKeword::evaluate(const kwebreq::Reply &reply)
{
    QJsonArray entries;
    // A failure is silent here: the keyword table stays as it was and no signal or status tells of
    // it.
    if (reply.transportFailure() || !arrayOf(reply, entries))
        return;
    forEachObject(entries, [](const QJsonObject &entry) {
        const QString code = kwebreq::text(entry, QStringLiteral("categorycode2"));
        // The service writes a missing code as the text "null".
        if (code == QLatin1String("null"))
            return;
        // The keyword text is the key and the second-level category code the value. Only the text
        // "null" is filtered above; an empty code is still stored.
        g_mapProjKeyword.insert(kwebreq::text(entry, QStringLiteral("keywords")), code);
    });
}

// ---- KGetProjCity ----

KGetProjCity::KGetProjCity(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

int KGetProjCity::onStart()
{
    m_pReply = sendGet(m_pManager, "api/ndb!kmxarealist.do", this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KGetProjCity::onReplyFinished()
{
    evaluate(kwebreq::read(sender()));
    release(sender());
}

void KGetProjCity::evaluate(const kwebreq::Reply &reply)
{
    // An empty body counts as a failure just like a broken transfer, and both raise code 14.
    if (reply.transportFailure() || reply.isEmpty()) {
        Q_EMIT sig_popOpenActionError(14);
        return;
    }
    QJsonArray entries;
    if (!arrayOf(reply, entries))
        return;
    forEachObject(entries, storeArea);
    // Sent after the rows are stored, so a receiver can read the table at once. It is also sent
    // for an array without entries.
    Q_EMIT sig_GetProjCityOK();
}

// ---- KLoadCompareModel ----

KLoadCompareModel::KLoadCompareModel(QNetworkAccessManager *manager, QObject *parent)
    : KActionBase(manager, parent)
{
}

int KLoadCompareModel::onStart()
{
    m_pReply = sendGet(m_pManager, "api/ndb!comparemodel.do", this);
    connect(m_pReply, &QNetworkReply::finished, this, &KActionBase::handleReplyFinished);
    return 0;
}

void KLoadCompareModel::onReplyFinished()
{
    evaluate(kwebreq::read(sender()));
    release(sender());
}

void KLoadCompareModel::evaluate(const kwebreq::Reply &reply)
{
    // Stays empty after a transport failure or an unusable body, and the observers are called all
    // the same: an empty array is how they learn that no model came.
    QJsonArray result;
    if (!reply.transportFailure())
        arrayOf(reply, result);
    // The loop runs over a copy because a callback may call removeModelObserver(), which changes
    // the member list. The member is then asked again before each call. An observer has to be
    // removed before it is freed, since its bare pointer is used here.
    const QList<ILoadCompareModelObserver *> observers = m_lstModelObservers;
    for (ILoadCompareModelObserver *observer : observers) {
        // One observer's handling may remove (and free) another.
        if (m_lstModelObservers.contains(observer))
            observer->onLoadModelStatus(result);
    }
}

// ---- KGetCategoryFeature ----

KGetCategoryFeature::KGetCategoryFeature(QObject *parent)
    : QObject(parent)
{
    // The request leaves from the constructor and the object deletes itself after the reply, so it
    // has to be created with new and must not be deleted through a kept pointer afterwards.
    startCheck();
}

// Sends nothing, which also means that no reply ever triggers deleteLater(): the creator calls
// evaluate() directly and keeps charge of the object's lifetime.
KGetCategoryFeature::KGetCategoryFeature(kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
{
}

void KGetCategoryFeature::startCheck()
{
    m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = sendGet(m_pManager, "/api/ndb!getKmxCategoryFeature.do", this);
    connect(reply, &QNetworkReply::finished, this, &KGetCategoryFeature::slot_checkResult);
    connect(reply, &QNetworkReply::errorOccurred, this, &KGetCategoryFeature::slot_error);
}

void KGetCategoryFeature::slot_checkResult()
{
    evaluate(kwebreq::read(sender()));
    release(sender());
    // Ends the object whether or not the reply was usable. The network manager is its child and
    // goes with it.
    deleteLater();
}

// Left empty on purpose of the flow: finished follows the error signal, and slot_checkResult()
// deals with the failure and the clean-up there.
void KGetCategoryFeature::slot_error(QNetworkReply::NetworkError)
{
}

void KGetCategoryFeature::evaluate(const kwebreq::Reply &reply)
{
    QJsonArray entries;
    if (reply.transportFailure() || !arrayOf(reply, entries))
        return;
    forEachObject(entries, storeCategoryFeature);
}

// ---- KGetUnitconversion ----

KGetUnitconversion::KGetUnitconversion(QObject *parent)
    : QObject(parent)
{
    getUnitconversion();
}

KGetUnitconversion::KGetUnitconversion(kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
{
}

void KGetUnitconversion::getUnitconversion()
{
    // The manager is a child of this object, so it lives exactly as long as the single request
    // needs it.
    m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = sendGet(m_pManager, "api/ndb!AllUnitFactor.do?", this);
    connect(reply, &QNetworkReply::finished, this, &KGetUnitconversion::slot_getUnitconversion);
}

void KGetUnitconversion::slot_getUnitconversion()
{
    if (!qobject_cast<QNetworkReply *>(sender()))
        return;
    evaluate(kwebreq::read(sender()));
    release(sender());
    deleteLater();
}

void KGetUnitconversion::evaluate(const kwebreq::Reply &reply)
{
    QJsonArray entries;
    if (reply.transportFailure() || !arrayOf(reply, entries))
        return;
    // Builds the same keys as the unitfactor list of the merge answer, so either source can supply
    // or update a factor.
    forEachObject(entries, storeUnitFactor);
}

// ---- KGetAdSystemVertion ----

KGetAdSystemVertion::KGetAdSystemVertion(QObject *parent)
    : QObject(parent)
{
    getAdSystemVertion();
}

KGetAdSystemVertion::KGetAdSystemVertion(kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
{
}

void KGetAdSystemVertion::getAdSystemVertion()
{
    m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = sendGet(m_pManager, "api/ndb!ititemtueProj.do?", this);
    connect(reply, &QNetworkReply::finished, this, &KGetAdSystemVertion::slot_getAdSystemVertion);
    connect(reply, &QNetworkReply::errorOccurred, this, &KGetAdSystemVertion::slot_error);
}

void KGetAdSystemVertion::slot_getAdSystemVertion()
{
    if (!qobject_cast<QNetworkReply *>(sender()))
        return;
    evaluate(kwebreq::read(sender()));
    release(sender());
    deleteLater();
}

// Nothing to do at this point, because slot_getAdSystemVertion() runs on the finished signal that
// follows and frees the object.
void KGetAdSystemVertion::slot_error(QNetworkReply::NetworkError)
{
}

void KGetAdSystemVertion::evaluate(const kwebreq::Reply &reply)
{
    QJsonArray entries;
    if (reply.transportFailure() || !arrayOf(reply, entries))
        return;
    // The last object of the array wins.
    forEachObject(entries, [](const QJsonObject &entry) {
        // KGetMergeAction writes the same variable from popupversion, so the value is that of
        // whichever reply was handled last. An empty array leaves it alone.
        g_nAdSystemVertion = kwebreq::integer(entry, QStringLiteral("PopupWinVersion"));
    });
}

// ---- KGetProjSpecialBQItem ----

KGetProjSpecialBQItem::KGetProjSpecialBQItem(QObject *parent)
    : QObject(parent)
{
    // Both relays are requested before the GET is sent, ahead of anything the reply can raise. The
    // NoRequest constructor sets up neither.
    kcentre::relay(this, SIGNAL(sig_GetProjSpecialBQItemOK()), SIGNAL(sig_GetProjSpecialBQItemOK()));
    kcentre::relay(this, SIGNAL(sig_popOpenActionError(int)), SIGNAL(sig_popOpenActionError(int)));
    GetProjSpecialBQItem();
}

KGetProjSpecialBQItem::KGetProjSpecialBQItem(kwebreq::NoRequest, QObject *parent)
    : QObject(parent)
{
}

void KGetProjSpecialBQItem::GetProjSpecialBQItem()
{
    m_pManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = sendGet(m_pManager, "api/ndb!itemcodemapping.do", this);
    connect(reply, &QNetworkReply::finished, this, &KGetProjSpecialBQItem::slot_GetProjSpecialBQItem);
    connect(reply, &QNetworkReply::errorOccurred, this, &KGetProjSpecialBQItem::slot_error);
}

void KGetProjSpecialBQItem::slot_GetProjSpecialBQItem()
{
    evaluate(kwebreq::read(sender()));
    release(sender());
    deleteLater();
}

void KGetProjSpecialBQItem::slot_error(QNetworkReply::NetworkError)
{
    // On a network error this slot runs first, reports code 14 and sets the flag; evaluate() then
    // meets the transport failure on finished and stays quiet. The user of the signal thus gets
    // one report for one failure.
    if (m_bErrorReported)
        return;
    m_bErrorReported = true;
    Q_EMIT sig_popOpenActionError(14);
}

void KGetProjSpecialBQItem::evaluate(const kwebreq::Reply &reply)
{
    if (reply.transportFailure() || reply.isEmpty()) {
        // An empty body on a working connection raises no error signal, so the report has to come
        // from here. After slot_error() the flag is already set and the report is skipped.
        if (!m_bErrorReported) {
            m_bErrorReported = true;
            Q_EMIT sig_popOpenActionError(14);
        }
        return;
    }
    QJsonArray entries;
    if (!arrayOf(reply, entries))
        return;
    forEachObject(entries, storeSpecialBQItem);
    // Sent only once the rows are in g_mapProjSpecialBQItem, so a receiver may look codes up
    // straight away.
    Q_EMIT sig_GetProjSpecialBQItemOK();
}
