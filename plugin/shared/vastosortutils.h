#pragma once
// Typed keys that compare themselves, key lists that sort stably (bottom-up merge sort), and an
// in-place integer sort.
#include <QByteArray>
#include <climits>
#include <memory>
#include <vector>

class TKeyValue {
public:
    virtual ~TKeyValue() = default;
    virtual void Clear() = 0;
    // -1, 0 or 1.
    virtual int Compare(const TKeyValue &other) const = 0;
};

class TIntegerKey : public TKeyValue {
public:
    void Clear() override { Value = 0; }
    int Compare(const TKeyValue &other) const override;
    int Value = 0;
};

// 8-bit (GBK) text compared in the user's locale, case-sensitive.
class TStringKey : public TKeyValue {
public:
    void Clear() override { Value.clear(); }
    int Compare(const TKeyValue &other) const override;
    QByteArray Value;
};

class TCustomSortList {
public:
    virtual ~TCustomSortList() = default;
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    // Ascending and stable.
    void Sort();

protected:
    virtual std::unique_ptr<TKeyValue> NewKey() const = 0;
    virtual int CompareKeys(const TKeyValue &a, const TKeyValue &b) const { return a.Compare(b); }
    TKeyValue *Append()
    {
        m_items.push_back(NewKey());
        return m_items.back().get();
    }
    TKeyValue *At(int index, int assertLine) const;

private:
    std::vector<std::unique_ptr<TKeyValue>> m_items;
};

class TIntegerSortList : public TCustomSortList {
public:
    TIntegerKey *Add(int value);
    TIntegerKey *Items(int index) const { return static_cast<TIntegerKey *>(At(index, 750)); }

protected:
    std::unique_ptr<TKeyValue> NewKey() const override { return std::make_unique<TIntegerKey>(); }
};

class TStringSortList : public TCustomSortList {
public:
    TStringKey *Add(const QByteArray &value);
    TStringKey *Items(int index) const { return static_cast<TStringKey *>(At(index, 770)); }

protected:
    std::unique_ptr<TKeyValue> NewKey() const override { return std::make_unique<TStringKey>(); }
};

// Sorts values[left..right] ascending in place; INT_MAX as left means 0, as right means high;
// right -1 does nothing.
void SortIntegers(std::vector<int> &values, int high, int left = INT_MAX, int right = INT_MAX);
