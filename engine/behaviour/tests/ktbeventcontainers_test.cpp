/*
 * Tests reference counting in the event containers and the order in which a field update reaches
 * handlers at different levels. The first three tests use containers without a model: getters hand
 * out references, and a list can outlive its container. The routing tests build a table, register
 * handlers that append a letter to a shared string, set a field and read the order of calls from
 * that string. Those handlers are stack objects, so a test takes its own reference on each before
 * a list does; the count then never falls to zero and nothing tries to delete them.
 */
#include "ktbeventcontainers.h"
#include <gtest/gtest.h>
#include "ktbdatabase.h"
#include "kvnexception.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QString>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbeventcontainers_test {

namespace {
class FieldHandler : public KInterfaceObject, public IKTBAfterUpdateFieldEvent {
public:
    explicit FieldHandler(int *calls) : m_calls(calls) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBField *, int32_t) override { ++*m_calls; }

private:
    // Borrowed from the test, so the int has to live as long as this handler can be raised.
    int *m_calls;
};
} // namespace

TEST(EventContainers, GettersHandOutTheSameListsWithAReference)
{
    auto *c = new CKTBRecordEventContainer;
    // A new container starts with a count of zero. This reference makes it one, which is why the
    // test can expect exactly 1 near its end.
    c->AddRef();
    IKTBBeforeInsertRecordEventList *a = c->beforeInsertRecordEvents();
    IKTBBeforeInsertRecordEventList *b = c->beforeInsertRecordEvents();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, static_cast<IKTBBeforeInsertRecordEventList *>(c->beforeInsertRecordList()));
    // Three is the container's own reference plus those handed out as a and b.
    // beforeInsertRecordList() adds none, or its own calls would show in the count.
    EXPECT_EQ(c->beforeInsertRecordList()->refCount(), 3);
    a->Release();
    b->Release();
    // Lists of one container are distinct objects.
    EXPECT_NE(static_cast<void *>(c->afterInsertRecordList()), static_cast<void *>(c->beforeInsertRecordList()));
    EXPECT_NE(static_cast<void *>(c->beforeMoveRecordList()), static_cast<void *>(c->afterMoveRecordList()));

    void *out = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IKTBRecordEventContainer, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKTBRecordEventContainer *>(c));
    static_cast<IUnknown *>(out)->Release();
    // A refused query gives no reference, so out must not be released here; the count of 1 below
    // confirms it.
    EXPECT_EQ(c->QueryInterface(IID_IKTBFieldEventContainer, &out), E_NOINTERFACE);
    EXPECT_EQ(c->refCount(), 1);
    c->Release();
}

TEST(EventContainers, AListHeldByACallerOutlivesItsContainer)
{
    int calls = 0;
    auto *c = new CKTBFieldEventContainer;
    c->AddRef();
    auto *h = new FieldHandler(&calls);
    IKTBAfterUpdateFieldEventList *list = c->afterUpdateFieldEvents();
    // The list takes the one reference on h. The handler therefore dies with the list, and the
    // test never releases it itself.
    list->add(h, "h", false);
    // This was the container's last reference. The list goes on living on the reference that the
    // getter gave.
    c->Release();
    EXPECT_EQ(list->count(), 1);
    static_cast<CKTBAfterUpdateFieldEventList *>(list)->doEvent(nullptr, 0);
    EXPECT_EQ(calls, 1);
    list->Release();
}

TEST(EventContainers, EveryLevelHasItsListsInGetterOrder)
{
    // The getters in the braces of each call run before this body, while the container's count is
    // still zero. ASSERT_NE leaves only the lambda, which for that reason must return void.
    auto check = [](auto *c, std::initializer_list<IKTBEventList *> lists) {
        c->AddRef();
        for (IKTBEventList *l : lists) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->count(), 0);
            l->Release();
        }
        c->Release();
    };
    auto *m = new CKTBModelEventContainer;
    check(m, {m->beforeModeChangeEvents(), m->afterModeChangeEvents(), m->beforeGetSubModelEvents(),
              m->afterGetSubModelEvents(), m->beforeApplyUpdateEvents(), m->afterApplyUpdateEvents()});
    auto *d = new CKTBDatabaseEventContainer;
    check(d, {d->beforeInsertDatabaseEvents(), d->afterInsertDatabaseEvents(), d->beforeDeleteDatabaseEvents(),
              d->afterDeleteDatabaseEvents(), d->beforeMoveDatabaseEvents(), d->afterMoveDatabaseEvents()});
    auto *t = new CKTBTableEventContainer;
    check(t, {t->beforeInsertTableEvents(), t->afterInsertTableEvents(), t->beforeDeleteTableEvents(),
              t->afterDeleteTableEvents(), t->beforeMoveTableEvents(), t->afterMoveTableEvents()});
}

// ---- routing through a model, a database, a table schema and a field schema

namespace {
class UpdateHandler : public KInterfaceObject, public IKTBBeforeUpdateFieldEvent {
public:
    UpdateHandler(QString *log, const char *tag, bool refuse = false) : m_log(log), m_tag(tag), m_refuse(refuse) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBField *, QVariant *, int32_t, bool *accept) override
    {
        m_log->append(m_tag);
        // Accept is cleared but never set to true, so a handler cannot undo the refusal of an
        // earlier one.
        if (m_refuse)
            *accept = false;
    }

private:
    QString *m_log;
    QString m_tag;
    bool m_refuse;
};

// Registers a handler on a container's BeforeUpdateField list and drops the borrowed pointers.
void listen(IKTBFieldEventContainer *container, IKTBBeforeUpdateFieldEvent *handler)
{
    IKTBBeforeUpdateFieldEventList *list = container->beforeUpdateFieldEvents();
    list->add(handler, "h", false);
    list->Release();
    // Uses up the reference that came with the fieldEvents() call in the argument, so each caller
    // has to pass a fresh one.
    container->Release();
}

struct ModelWithTable {
    CKTBModel *model = createModel(true, nullptr);
    // Borrowed pointers: the constructor gives back its own references, and the objects then live
    // as long as the model holds them.
    CKTBDatabase *db = nullptr;
    CKTBTable *table = nullptr;
    CKTBRecord *record = nullptr;

    ModelWithTable()
    {
        // The modes are stepped through in order: the schema is built in 0, the record is added in
        // 1, and the tests write fields in 2.
        model->setMode(0);
        IKTBDatabase *d = model->New(QStringLiteral("Biz"), QString());
        db = static_cast<CKTBDatabase *>(d);
        model->add(d);
        table = db->tableList()->newTable(0);
        table->setName(QStringLiteral("Bill"));
        CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
        CKTBFieldSchema *id = fields->insertField(0, fkPrimaryKey);
        id->setFieldName(QStringLiteral("ID"));
        CKTBFieldSchema *name = fields->insertField(1, fkNormalData);
        name->setFieldName(QStringLiteral("Name"));
        name->setDataType(dtString);
        db->tableList()->add(table);
        table->Release();
        d->Release();
        model->setMode(1);
        record = table->newRecordChecked();
        table->insertAt(-1, record);
        record->Release();
        model->setMode(2);
    }
    ~ModelWithTable() { model->Release(); }
};
} // namespace

TEST(EventRouting, FieldUpdatesRunFromTheFieldSchemaUpToTheModel)
{
    // The handlers outlive the model, whose lists hold them; the test keeps one reference each.
    QString log;
    UpdateHandler field(&log, "F"), schema(&log, "T"), database(&log, "D"), model(&log, "M");
    UpdateHandler refuse(&log, "R", true);
    for (UpdateHandler *h : {&field, &schema, &database, &model, &refuse})
        h->AddRef();
    // Declared after the handlers and so destroyed before them, which lets the model's lists drop
    // their references while the handlers still exist.
    std::unique_ptr<ModelWithTable> made;
    try {
        made.reset(new ModelWithTable);
    } catch (const KVNException &e) {
        FAIL() << e.code() << " " << e.message().toStdString();
    }
    ModelWithTable &m = *made;
    ASSERT_EQ(m.table->mode(), 2);
    // Registration runs from the model down, the reverse of the expected "FTDM", so the log can
    // only come from the order of the levels.
    listen(m.model->fieldEvents(), &model);
    listen(m.db->fieldEvents(), &database);
    listen(m.table->schema()->fieldEvents(), &schema);
    listen(m.table->schema()->fieldSchemaList()->findField("Name")->fieldEvents(), &field);
    m.record->setAsString("Name", "x");
    EXPECT_EQ(log, "FTDM");
    EXPECT_EQ(m.model->triggerDepth(), 0);

    // Two suspensions need two resumptions.
    log.clear();
    m.table->disableEvents();
    m.table->disableEvents();
    m.table->enableEvents();
    m.record->setAsString("Name", "y");
    EXPECT_EQ(log, "");
    m.table->enableEvents();
    // This is the last accepted value, the one that the refused write of "w" has to leave in
    // place.
    m.record->setAsString("Name", "z");
    EXPECT_EQ(log, "FTDM");

    // A refusal at the field schema keeps the value and the later levels silent.
    log.clear();
    // Joins the list that already holds the handler "F". That one still runs first, then "R"
    // refuses, and the table schema, database and model are not reached.
    listen(m.table->schema()->fieldSchemaList()->findField("Name")->fieldEvents(), &refuse);
    m.record->setAsString("Name", "w");
    EXPECT_EQ(log, "FR");
    EXPECT_EQ(m.record->asString("Name"), "z");
}

TEST(EventRouting, ATableOutsideADatabaseRaisesOnlyItsSchemaLists)
{
    QString log;
    UpdateHandler field(&log, "F"), schema(&log, "T");
    field.AddRef(), schema.AddRef();
    CKTBTable *t = new CKTBTable(nullptr);
    t->AddRef();
    // This table is built by hand without a database, so the test creates the schema and sets the
    // modes on the table itself.
    t->createSchema();
    t->schema()->setName(QStringLiteral("Free"));
    t->schema()->fieldSchemaList()->insertField(0, fkPrimaryKey)->setFieldName(QStringLiteral("ID"));
    CKTBFieldSchema *name = t->schema()->fieldSchemaList()->insertField(1, fkNormalData);
    name->setFieldName(QStringLiteral("Name"));
    name->setDataType(dtString);
    t->setMode(1);
    // The reference is kept until the end, as the record is written to after it has been inserted.
    CKTBRecord *r = t->newRecordChecked();
    t->insertAt(-1, r);
    t->setMode(2);
    listen(t->schema()->fieldEvents(), &schema);
    listen(name->fieldEvents(), &field);
    r->setAsString("Name", "x");
    EXPECT_EQ(log, "FT");
    r->Release();
    t->Release();
}

} // namespace ktbeventcontainers_test
