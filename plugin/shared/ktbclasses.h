#pragma once
// The plug-in's record list over the engine's record-list interface, and small selection and
// search helpers over arrays.
#include "vasto/vastoclasses.h"
#include "vasto/vastointf.h"

#include "ktbrecordinterfaces.h"
#include "ktbrecordlistinterfaces.h"

#include <QByteArray>
#include <QList>
#include <vector>

// Each entry holds one reference to its record; identity is that of the reference.
class TKTBRecordList final : public TVastoRefCntIntfObject, public IKTBRecordList {
public:
    TKTBRecordList();
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TKTBRecordList"); }

    int32_t add(IKTBRecord *record) override;
    // -1 appends; otherwise 0..count, else the list index error.
    int32_t insert(int32_t index, IKTBRecord *record) override;
    void removeAt(int32_t index) override;
    int32_t remove(IKTBRecord *record) override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    void clear() override;
    int32_t indexOf(IKTBRecord *record) override;
    IKTBRecordList *clone() override;
    int32_t count() override;
    IKTBRecord *records(int32_t index) override;

    std::vector<TIntf<IKTBRecord>> ToArray();

protected:
    HRESULT QueryOwnInterface(REFIID iid, void **out) override;

private:
    TIntf<TVastoInterfaceList> m_list;
};

namespace KTBClasses {
inline double IfThen(bool condition, double a, double b) { return condition ? a : b; }
inline int IfThen(bool condition, int a, int b) { return condition ? a : b; }
inline QByteArray IfThen(bool condition, const QByteArray &a, const QByteArray &b) { return condition ? a : b; }
int IndexOfInt(int key, const std::vector<int> &values);
inline bool InIntArray(int key, const std::vector<int> &values) { return IndexOfInt(key, values) != -1; }
// Equal ignoring the case of ASCII letters.
int IndexOfText(const QByteArray &text, const QList<QByteArray> &texts);
inline bool MatchesAny(const QByteArray &text, const QList<QByteArray> &texts) { return IndexOfText(text, texts) != -1; }
} // namespace KTBClasses
