#pragma once
// Small counted lists that carry plain values across the engine's interfaces: 32-bit integers
// and variants. Positions are 0-based; a position out of range raises code 50 except in
// removeAt, which ignores it.
#include "kinterfaceobject.h"
#include <QList>
#include <QVariant>
#include <cstdint>

// {117974F6-E6BA-3D64-6D12-52C40D5D3031}
constexpr GUID IID_IKTBIntegerList = {0x117974F6, 0xE6BA, 0x3D64, {0x6D, 0x12, 0x52, 0xC4, 0x0D, 0x5D, 0x30, 0x31}};
// {D9E4E649-C7E3-5C15-9CD8-CBD66138DA24}
constexpr GUID IID_IKTBGVariantList = {0xD9E4E649, 0xC7E3, 0x5C15, {0x9C, 0xD8, 0xCB, 0xD6, 0x61, 0x38, 0xDA, 0x24}};

struct IKTBIntegerList : IUnknown {
    virtual int32_t add(int32_t value) = 0; // the new element's index
    virtual void clear() = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void swap(int32_t i, int32_t j) = 0;
    virtual int32_t indexOf(int32_t value) = 0; // the first match; -1 when none
    virtual void insert(int32_t index, int32_t value) = 0; // 0 <= index <= count
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void removeOne(int32_t value) = 0; // the first match, if any
    virtual int32_t count() = 0;
    virtual int32_t items(int32_t index) = 0;

protected:
    ~IKTBIntegerList() = default;
};

// Values compare with QVariant equality.
struct IKTBGVariantList : IUnknown {
    virtual int32_t add(const QVariant &value) = 0;
    virtual void clear() = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void swap(int32_t i, int32_t j) = 0;
    virtual int32_t indexOf(const QVariant &value) = 0;
    virtual void insert(int32_t index, const QVariant &value) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void removeOne(const QVariant &value) = 0;
    virtual int32_t count() = 0;
    virtual QVariant items(int32_t index) = 0;

protected:
    ~IKTBGVariantList() = default;
};

class CKTBIntegerList : public KInterfaceObject, public IKTBIntegerList {
public:
    // Takes over list (which must be on the heap); none gives a new empty list.
    explicit CKTBIntegerList(QList<int> *list = nullptr);
    ~CKTBIntegerList() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(int32_t value) override;
    void clear() override;
    void removeAt(int32_t index) override;
    void swap(int32_t i, int32_t j) override;
    int32_t indexOf(int32_t value) override;
    void insert(int32_t index, int32_t value) override;
    void move(int32_t from, int32_t to) override;
    void removeOne(int32_t value) override;
    int32_t count() override;
    int32_t items(int32_t index) override;


protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QList<int> *m_list;
};

class CKTBGVariantList : public KInterfaceObject, public IKTBGVariantList {
public:
    explicit CKTBGVariantList(QList<QVariant> *list = nullptr);
    ~CKTBGVariantList() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(const QVariant &value) override;
    void clear() override;
    void removeAt(int32_t index) override;
    void swap(int32_t i, int32_t j) override;
    int32_t indexOf(const QVariant &value) override;
    void insert(int32_t index, const QVariant &value) override;
    void move(int32_t from, int32_t to) override;
    void removeOne(const QVariant &value) override;
    int32_t count() override;
    QVariant items(int32_t index) override;


protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QList<QVariant> *m_list;
};
