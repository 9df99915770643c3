#pragma once
// The engine's record list: records in list order, one reference per non-null entry.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbrecordlistinterfaces.h"
#include <QVector>

class CKTBRecord;

class CKTBRecordList : public KInterfaceObject, public IKTBRecordList {
public:
    CKTBRecordList();
    ~CKTBRecordList() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBRecordList. Positions given by a caller are checked (std::out_of_range, the list
    // unchanged); a record interface must be one of the engine's records.
    int32_t add(IKTBRecord *record) override;
    int32_t insert(int32_t index, IKTBRecord *record) override;
    void removeAt(int32_t index) override;
    int32_t remove(IKTBRecord *record) override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    void clear() override;
    int32_t indexOf(IKTBRecord *record) override;
    IKTBRecordList *clone() override;
    int32_t count() override { return m_items.count(); }
    IKTBRecord *records(int32_t index) override;

    // Engine side: record objects, no reference added to what is returned.
    int32_t add(CKTBRecord *record);
    int32_t insert(int32_t index, CKTBRecord *record);
    int32_t remove(CKTBRecord *record);
    int32_t indexOf(CKTBRecord *record) const { return m_items.indexOf(record); }
    CKTBRecord *recordAt(int32_t index) const { return m_items.at(index); }
    // A copy with a reference count of 0.
    CKTBRecordList *cloneList() const;
    int32_t size() const { return m_items.count(); }
    QVector<CKTBRecord *> toVector() const;

    // The list behind an interface; raises when it is not one the engine made. Null stays null.
    static CKTBRecordList *fromInterface(IKTBRecordList *list);
    // The record behind an interface; raises when it is not one of the engine's records.
    static CKTBRecord *recordOf(IKTBRecord *record);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    KInterfaceObjectList<CKTBRecord *> m_items{true};
};

// A new list holding the records, handed out with one reference.
IKTBRecordList *newRecordListInterface(const QVector<CKTBRecord *> &records);
