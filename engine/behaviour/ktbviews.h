#pragma once
// Views: filtered, optionally sorted windows on the records of a table or of another view.
// A static view is a snapshot that only loses deleted records; a dynamic view follows its
// table, re-testing a record through its filter trigger whenever what the condition reads
// changes. Both observe their source and apply changes when the outermost bracket closes.
#include "kinterfaceobject.h"
#include "kstringobjectlist.h"
#include "ktbeventlists.h"
#include "ktbproviders.h"
#include "ktbrecord.h"
#include "ktbviewinterfaces.h"
#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

class CKTBTable;
class CKTBConditionParser;
class CKTBOptimalFuncNodes;
class CKTBViewObservers;
class CKTBField;
class CKTBDynamicView;
struct IKTBModel;

class CKTBFilterRecordEventList : public CKTBEventList<IKTBFilterRecordEvent>, public IKTBFilterRecordEventList {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    // After a change made through the interface the owner refilters; null: nobody.
    explicit CKTBFilterRecordEventList(std::function<void()> changed = nullptr) : m_changed(std::move(changed)) {}

    int32_t count() override { return CKTBEventList<IKTBFilterRecordEvent>::count(); }
    QString name(int32_t index) override { return CKTBEventList<IKTBFilterRecordEvent>::name(index); }
    void add(IKTBFilterRecordEvent *handler, const QString &name, uint8_t flag) override;
    void remove(IKTBFilterRecordEvent *handler) override;
    bool contains(IKTBFilterRecordEvent *handler) override { return existsHandler(handler); }
    IKTBFilterRecordEvent *items(int32_t index) override { return handlerAt(index); }

    // Without the owner's refilter.
    void addQuietly(IKTBFilterRecordEvent *handler) { addHandler(handler, QString(), false); }
    void clearQuietly();
    // Whether every handler accepts the record (true for an empty list).
    bool accepts(CKTBRecord *record);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    std::function<void()> m_changed;
};

// Changes collected inside an update, each object held once per kind.
class CKTBViewPendingList {
public:
    enum Kind { Inserted = 0, Deleted = 1, FieldChanged = 2, Failed = 3 };
    ~CKTBViewPendingList() { clear(); }
    void add(IUnknown *object, Kind kind);
    bool contains(IUnknown *object, Kind kind) const { return m_sets[kind].contains(object); }
    bool isEmpty() const { return m_objects.empty(); }
    void clear();
    // Moves the entries out; the caller releases the objects.
    void take(std::vector<IUnknown *> &objects, std::vector<Kind> &kinds);

private:
    std::vector<IUnknown *> m_objects; // one reference each
    std::vector<Kind> m_kinds;
    QSet<IUnknown *> m_sets[4];
};

class CKTBView : public KInterfaceObject, public IKTBView, public IKTBViewObserver {
public:
    ~CKTBView() override;
    HRESULT QueryInterface(REFIID iid, void **out) override { return KInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KInterfaceObject::AddRef(); }
    ULONG Release() override { return KInterfaceObject::Release(); }

    // IKTBView
    IKTBRecord *newRecord() override;
    IKTBRecord *newRecord(const QString &fieldNames, const QVariant &values) override;
    int32_t insert(int32_t index, IKTBRecord *record) override { return insertAt(index, record); }
    int32_t append(IKTBRecord *record) override { return insertAt(-1, record); }
    void removeAt(int32_t index) override;
    void remove(IKTBRecord *record) override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    void clear() override;
    int32_t indexOf(IKTBRecord *record) override;
    IKTBRecord *locate(const QString &fieldName, const QVariant &value) override;
    IKTBRecord *locate(const QString &fieldNames, const QVariantList &values) override;
    QVariant lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName) override;
    QVariant lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName) override;
    int32_t indexOfKey(const QVariant &values, int32_t mode) override;
    bool findIndex(const QVariant &values, int32_t &index, int32_t mode) override;
    void sort(const QString &fieldNames) override;
    void sort(IKTBCompareRecordEvent *compareEvent) override;
    IKTBView *createStaticView(const QString &filter, IKTBFilterRecordEvent *filterEvent) override;
    IKTBRecordList *createRecordList(const QString &filter, IKTBFilterRecordEvent *filterEvent) override;
    void refresh() override { applyFilter(); }
    IKTBTable *table() override;
    int32_t recordCount() override { return m_records.count(); }
    IKTBRecord *records(int32_t index) override;
    QString viewName() override { return QString(); }
    QString filterText() override { return m_filter; }
    void setFilter(const QString &text) override = 0;
    bool filtered() override { return m_filtered; }
    // Replaces every filter-record handler by this one (none for null) and refilters.
    void setFilterEvent(IKTBFilterRecordEvent *filterEvent) override;
    IKTBFilterRecordEvent *filterEvent() override;
    IKTBViewObservers *viewObservers() override;

    // IKTBViewObserver (notifications from the source)
    void onInsertRecord(IKTBView *source, int32_t index) override;
    void onDeleteRecord(IKTBView *source, IKTBRecord *record) override;
    void onMoveRecord(IKTBView *source, int32_t fromIndex, int32_t toIndex) override;
    void onFieldChanged(IKTBView *source, IKTBField *field) override;
    void onReset(IKTBView *source) override;
    void onError(const std::exception &) override {}
    void beginUpdate() override;
    void endUpdate() override;

    // The rest of the view operations.
    QString applyFilter();
    void setFiltered(bool value);
    IKTBFilterRecordEventList *filterRecordEvents();
    // First record at or after fromIndex satisfying the condition (one reference); null when none.
    IKTBRecord *findFirst(const QString &condition, int32_t fromIndex);
    QVariant lookupFirst(const QString &condition, int32_t fromIndex, const QString &resultFieldName);
    bool isSorted() const { return m_sortFields.count() > 0; }
    CKTBTable *tableObject() const { return m_table; }
    CKTBConditionParser *condition() const { return m_condition; }
    CKTBRecordObjectList &recordList() { return m_records; }
    bool shows(CKTBRecord *record) const { return m_positions.contains(record); }
    int32_t updateLevel() const { return m_updateCount; }

protected:
    CKTBView(IKTBView *source, IKTBFilterRecordEvent *filterEvent);
    HRESULT _QueryInterface(REFIID iid, void **out) override;

    // The two kinds differ here.
    virtual int32_t insertAt(int32_t index, IKTBRecord *record) = 0;
    virtual void clearTriggers() {}
    virtual void rebuild() = 0;
    virtual CKTBConditionParser *compileCondition(const QString &text) = 0;
    virtual void releaseCondition();

    // Registers in the source's observers; the last step of construction.
    void observeSource();
    void setFilterText(const QString &text);
    void guard();
    [[noreturn]] void raise(const char *message, int code);
    void checkIndex(int32_t index, int32_t count);
    // Appends the record when every filter-record handler accepts it.
    void acceptCandidate(CKTBRecord *record);
    void renewPositions();
    void notifyReset();
    void flush(bool refreshed);
    // Records in the source's order.
    int32_t sourceCount();
    CKTBRecord *sourceRecord(int32_t index);
    // Ends every open update level of the context while f runs.
    template <class F> void withoutUpdates(F f);
    void insertIntoTable(int32_t index, CKTBRecord *record);
    CKTBContext *context();

    IKTBModel *m_model = nullptr;
    CKTBTable *m_table = nullptr;
    IKTBView *m_source = nullptr;
    CKTBView *m_sourceView = nullptr;
    CKTBRecordObjectList m_records{true};
    QHash<CKTBRecord *, int32_t> m_positions;
    CKTBViewObservers *m_observers = nullptr;
    QString m_filter;
    bool m_filtered = true;
    bool m_needsRefresh = false;
    bool m_storedFieldsOnly = true;
    bool m_observing = false;
    CKTBConditionParser *m_condition = nullptr;
    CKTBFilterRecordEventList *m_events = nullptr;
    KStringObjectList m_sortFields;
    int32_t m_updateCount = 0;
    CKTBViewPendingList m_pending;
};

class CKTBStaticView : public CKTBView {
public:
    // One reference for the caller.
    static CKTBStaticView *create(IKTBView *source, const QString &filter, IKTBFilterRecordEvent *filterEvent);
    void setFilter(const QString &text) override;
    void onFieldChanged(IKTBView *source, IKTBField *field) override;

protected:
    using CKTBView::CKTBView;
    int32_t insertAt(int32_t index, IKTBRecord *record) override;
    void rebuild() override;
    CKTBConditionParser *compileCondition(const QString &text) override;
};

// Tells whether its record satisfies its dynamic view's condition; re-tested when what the
// condition reads changes.
class CKTBViewFilterTrigger : public CKTBProvider {
public:
    CKTBViewFilterTrigger(CKTBDynamicView *view, CKTBRecord *record);
    ~CKTBViewFilterTrigger() override;

    uint8_t providerKind() override { return pkViewFilterTrigger; }
    QString name() override;
    int32_t dataType() override;
    bool asBoolean() override { return m_accepted; }
    QString asString() override;
    bool isNull() override { return false; }
    bool isIllegal() override { return false; }
    CKTBRecord *recordObject() override { return m_record; }
    CKTBParser *parser() override;
    CKTBOptimalFuncNodes *optimalNodes() override;
    void attachRefs() override;
    bool refsAttached() override { return m_attached; }
    void setRefsAttached(bool value) override { m_attached = value; }
    bool tracksDependencies() override { return true; }
    void refresh() override;

    bool accepted() const { return m_accepted; }
    bool pending() const { return m_pending; }
    void setPending(bool value) { m_pending = value; }
    // The view goes before its triggers.
    void detachView() { m_view = nullptr; }

private:
    CKTBDynamicView *m_view; // not counted
    CKTBRecord *m_record;    // one reference
    bool m_accepted = false;
    bool m_pending = false;
    bool m_attached = false;
};

class CKTBViewFilterTriggers {
public:
    ~CKTBViewFilterTriggers() { clear(); }
    void add(CKTBViewFilterTrigger *trigger);
    void remove(CKTBRecord *record);
    CKTBViewFilterTrigger *find(CKTBRecord *record) const { return m_triggers.value(record, nullptr); }
    void clear();
    int count() const { return m_triggers.size(); }

private:
    QHash<CKTBRecord *, CKTBViewFilterTrigger *> m_triggers;
};

class CKTBDynamicView : public CKTBView {
public:
    static CKTBDynamicView *create(CKTBTable *table, const QString &filter, IKTBFilterRecordEvent *filterEvent);
    ~CKTBDynamicView() override;
    void setFilter(const QString &text) override;

    void onInsertRecord(IKTBView *source, int32_t index) override;
    void onDeleteRecord(IKTBView *source, IKTBRecord *record) override;
    void onMoveRecord(IKTBView *, int32_t, int32_t) override { m_needsRefresh = true; }
    void onFieldChanged(IKTBView *source, IKTBField *field) override;
    void onReset(IKTBView *) override { m_needsRefresh = true; }

    CKTBOptimalFuncNodes *optimalNodes() const { return m_optimalNodes; }
    bool buildingTriggers() const { return m_buildingTriggers; }
    CKTBViewFilterTriggers *triggers() const { return m_triggers; }
    // A trigger's value changed.
    void triggerChanged(CKTBRecord *record, bool accepted);

protected:
    using CKTBView::CKTBView;
    int32_t insertAt(int32_t index, IKTBRecord *record) override;
    void clearTriggers() override;
    void rebuild() override;
    CKTBConditionParser *compileCondition(const QString &text) override;
    void releaseCondition() override;

private:
    void buildTriggers();
    void addTrigger(CKTBRecord *record);

    bool m_buildingTriggers = false;
    bool m_registered = false; // the filter's references are in the context's graphs
    CKTBViewFilterTriggers *m_triggers = nullptr;
    CKTBOptimalFuncNodes *m_optimalNodes = nullptr;
};

// The observer list of a table, created on first request; null when the table has none yet.
CKTBViewObservers *ktbTableViewObservers(CKTBTable *table, bool create);
// Refreshes every dynamic view among the table's observers.
void ktbRefreshDynamicViews(CKTBTable *table);
// Installs the lock-observer brackets of tables into the evaluation context.
void ktbInstallViewServices();
// What a table tells its observers, each inside a lock bracket of the context; nothing when the
// table has no observer.
void ktbViewsRecordInserted(CKTBRecord *record);
void ktbViewsRecordDeleted(CKTBRecord *record);
void ktbViewsRecordMoved(CKTBTable *table, int32_t fromIndex, int32_t toIndex);
void ktbViewsFieldChanged(CKTBField *field);
void ktbViewsTableReset(CKTBTable *table);
