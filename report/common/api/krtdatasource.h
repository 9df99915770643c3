#pragma once
// The base classes of report data sources: a counted data source owning its records and field
// schemas, records and field schemas that live in it, and the cell-value query handler list.
#include "ikrtdatasource.h"
#include "kinterfaceobject.h"
#include "krtcommonexport.h"
#include "krtextprops.h"
#include <QHash>
#include <QString>
#include <QVariant>

// An owning list: removing an item or destroying the list deletes it.
template <class T> class KRTOwningList : public KVNVector<T *> {
public:
    KRTOwningList() = default;
    KRTOwningList(const KRTOwningList &) = delete;
    KRTOwningList &operator=(const KRTOwningList &) = delete;
    ~KRTOwningList() { clear(); }
    void clear()
    {
        for (int i = 0; i < this->count(); ++i)
            delete this->at(i);
        KVNVector<T *>::clear();
    }
    void Delete(int index)
    {
        delete this->at(index);
        KVNVector<T *>::Delete(index);
    }
};

class KRTCOMMON_EXPORT CKRTRecord : public KNoRefInterfaceObject, public IKRTRecord {
public:
    CKRTRecord();
    ~CKRTRecord() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

class KRTCOMMON_EXPORT CKRTFieldSchema : public KNoRefInterfaceObject, public IKRTFieldData {
public:
    CKRTFieldSchema();
    // Each schema owns its extended properties; a copy would free them twice.
    CKRTFieldSchema(const CKRTFieldSchema &) = delete;
    CKRTFieldSchema &operator=(const CKRTFieldSchema &) = delete;
    ~CKRTFieldSchema() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int32_t displayWidth() override;
    void setDisplayWidth(int32_t width) override;
    int32_t tag() override;
    void setTag(int32_t tag) override;
    QString extData() override;
    void setExtData(const QString &data) override;
    IKRTExtPropDefs *extPropDefs() override;
    QString masterDataSourceName() override;
    bool visible() override;

    void setAsString(CKRTRecord *record, const QString &value) override;
    void setAsFloat(CKRTRecord *record, double value) override;
    void setAsInteger(CKRTRecord *record, int32_t value) override;
    void setAsBoolean(CKRTRecord *record, bool value) override;
    void setAsVariant(CKRTRecord *record, const QVariant &value) override;
    void loadFromStream(CKRTRecord *record, IStream *stream) override;
    void saveToStream(const CKRTRecord *record, IStream *stream) override;
    void setAsInt64(CKRTRecord *record, int64_t value) override;
    void setAsUInt64(CKRTRecord *record, uint64_t value) override;
    void setAsGUID(CKRTRecord *record, GUID value) override;

    CKRTExtProps *extProps() const { return m_extProps; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKRTExtProps *m_extProps;
    int32_t m_tag = 0;
    QString m_extData;
    int32_t m_displayWidth = 0;
};

class KRTCOMMON_EXPORT CKRTDataSource : public KInterfaceObject, public IKRTDataSource {
public:
    typedef KRTOwningList<CKRTRecord> RecordList;
    typedef KRTOwningList<CKRTFieldSchema> FieldSchemaList;

    CKRTDataSource();
    // The lists own their objects; a copy would free them twice.
    CKRTDataSource(const CKRTDataSource &) = delete;
    CKRTDataSource &operator=(const CKRTDataSource &) = delete;
    ~CKRTDataSource() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString name() override;
    void setName(const QString &name) override;
    IKRTRecord *records(int32_t index) override;
    int32_t recordCount() override;
    IKRTFieldSchema *fieldSchemas(int32_t index) override;
    IKRTFieldSchema *fieldSchemasByName(const QString &name) override;
    int32_t fieldSchemaCount() override;
    IKRTFieldSchema *primaryFieldSchema() override;
    IKRTFieldSchema *pIDFieldSchema() override;
    QString displayName() override;
    void setDisplayName(const QString &name) override;
    QString extData() override;
    void setExtData(const QString &data) override;

    FieldSchemaList &fieldSchemasObj();
    RecordList &recordsObj();
    CKRTRecord *recordObjs(int index) const;
    CKRTFieldSchema *fieldSchemaObjs(int index) const;
    // With the hash built only its exact texts are found; without it names, then captions,
    // are compared ignoring case.
    CKRTFieldSchema *fieldSchemasByNameObj(const QString &name) const;
    CKRTFieldSchema *primaryFieldSchemaObj() const;
    // The field that refers to this very source: the parent id of a tree.
    CKRTFieldSchema *pIDFieldSchemaObj() const;
    void buildCodeHash();
    void clearCodeHash();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    RecordList m_records;
    FieldSchemaList m_fieldSchemas;
    QString m_name;
    QString m_displayName;
    QString m_extData;
    QHash<QString, int> m_codeHash;
};

class KRTCOMMON_EXPORT KRTQueryCellValueEvent {
public:
    virtual ~KRTQueryCellValueEvent();
    virtual void onQueryCellValue(int row, int col, QVariant &value) = 0;

    // Lists that hold handlers they do not own are told here when a handler is destroyed, so
    // that none is called after its host deleted it. Watchers are called on the destroying
    // thread, newest last; removing an unknown watcher does nothing.
    using Watcher = void (*)(KRTQueryCellValueEvent *gone, void *context);
    static void addWatcher(Watcher watcher, void *context);
    static void removeWatcher(Watcher watcher, void *context);
};

class KRTCOMMON_EXPORT KRTQueryCellValueEventList : public KVNVector<KRTQueryCellValueEvent *> {
public:
    // Every handler in turn sees the value as the one before left it; the answer is false.
    bool doEvent(int row, int col, QVariant &value) const;
};
