/*
 * Implements the two lists as thin wrappers around a heap QList that each object owns until its
 * destructor. Swapping, inserting, moving and reading check their indexes through shared helpers
 * before QList sees them, since QList itself does not report a bad index as an error. Interface
 * queries try the list's own interface first and then the base class.
 */
#include "ktbintvariantlists.h"
#include "ki18n.h"
#include "ktbmessages.h"

namespace {
// The callers touch the list right after this, so they rely on the error to leave the function. A
// limit of 0, from an empty list, refuses every index.
void checkIndex(int32_t index, int32_t limit)
{
    if (index < 0 || index >= limit)
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
}

template <class L> void checkElement(const L &list, int32_t index) { checkIndex(index, int32_t(list.size())); }

template <class L> void removeAtImpl(L &list, int32_t index)
{
    if (index >= 0 && index < list.size())
        list.removeAt(index);
}

template <class L> void swapImpl(L &list, int32_t i, int32_t j)
{
    checkElement(list, i);
    checkElement(list, j);
    list.swapItemsAt(i, j);
}

template <class L, class E> void insertImpl(L &list, int32_t index, const E &value)
{
    // The limit is one more than the size: with 3 elements, index 3 is accepted and appends, while
    // 4 raises the error.
    checkIndex(index, int32_t(list.size()) + 1);
    list.insert(index, value);
}

template <class L> void moveImpl(L &list, int32_t from, int32_t to)
{
    checkElement(list, from);
    // The target is the element's final index, so it must exist already: moving 0 to 2 in (a, b,
    // c) gives (b, c, a), and 3 is refused.
    checkElement(list, to);
    list.move(from, to);
}

// The explicit template argument at the calls makes self the interface part of the object, so that
// address is stored rather than the object's. The reference added belongs to the caller. On a
// mismatch out stays untouched for the base class to fill.
template <class I> HRESULT queryOwn(I *self, const GUID &own, REFIID iid, void **out)
{
    if (iid == own) {
        self->AddRef();
        *out = self;
        return S_OK;
    }
    return E_NOINTERFACE;
}
} // namespace

CKTBIntegerList::CKTBIntegerList(QList<int> *list) : m_list(list ? list : new QList<int>) {}

CKTBIntegerList::~CKTBIntegerList()
{
    m_list->clear();
    delete m_list;
}

HRESULT CKTBIntegerList::_QueryInterface(REFIID iid, void **out)
{
    if (queryOwn<IKTBIntegerList>(this, IID_IKTBIntegerList, iid, out) == S_OK)
        return S_OK;
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBIntegerList::add(int32_t value)
{
    m_list->append(value);
    return int32_t(m_list->size()) - 1;
}

void CKTBIntegerList::clear() { m_list->clear(); }
void CKTBIntegerList::removeAt(int32_t index) { removeAtImpl(*m_list, index); }
void CKTBIntegerList::swap(int32_t i, int32_t j) { swapImpl(*m_list, i, j); }
int32_t CKTBIntegerList::indexOf(int32_t value) { return int32_t(m_list->indexOf(value)); }
void CKTBIntegerList::insert(int32_t index, int32_t value) { insertImpl(*m_list, index, value); }
void CKTBIntegerList::move(int32_t from, int32_t to) { moveImpl(*m_list, from, to); }
void CKTBIntegerList::removeOne(int32_t value) { m_list->removeOne(value); }
int32_t CKTBIntegerList::count() { return int32_t(m_list->size()); }

int32_t CKTBIntegerList::items(int32_t index)
{
    checkElement(*m_list, index);
    return m_list->at(index);
}

CKTBGVariantList::CKTBGVariantList(QList<QVariant> *list) : m_list(list ? list : new QList<QVariant>) {}

CKTBGVariantList::~CKTBGVariantList()
{
    m_list->clear();
    delete m_list;
}

HRESULT CKTBGVariantList::_QueryInterface(REFIID iid, void **out)
{
    if (queryOwn<IKTBGVariantList>(this, IID_IKTBGVariantList, iid, out) == S_OK)
        return S_OK;
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBGVariantList::add(const QVariant &value)
{
    m_list->append(value);
    return int32_t(m_list->size()) - 1;
}

void CKTBGVariantList::clear() { m_list->clear(); }
void CKTBGVariantList::removeAt(int32_t index) { removeAtImpl(*m_list, index); }
void CKTBGVariantList::swap(int32_t i, int32_t j) { swapImpl(*m_list, i, j); }
int32_t CKTBGVariantList::indexOf(const QVariant &value) { return int32_t(m_list->indexOf(value)); }
void CKTBGVariantList::insert(int32_t index, const QVariant &value) { insertImpl(*m_list, index, value); }
void CKTBGVariantList::move(int32_t from, int32_t to) { moveImpl(*m_list, from, to); }
void CKTBGVariantList::removeOne(const QVariant &value) { m_list->removeOne(value); }
int32_t CKTBGVariantList::count() { return int32_t(m_list->size()); }

QVariant CKTBGVariantList::items(int32_t index)
{
    checkElement(*m_list, index);
    return m_list->at(index);
}
