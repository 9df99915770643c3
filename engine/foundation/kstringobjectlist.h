#pragma once
// Ordered lists of strings with an attached object pointer each: sorted or unsorted, delimited
// and multi-line text forms, name=value entries, files; plus the shared sort callback.
#include <QHash>
#include <QString>
#include <vector>

class QIODevice;

// Three-way result of a sort comparison.
enum CompareResult { crLess = -1, crEqual = 0, crGreater = 1 };

class CSortCompareEvent {
public:
    virtual ~CSortCompareEvent();
    virtual CompareResult compare(void *a, void *b) = 0;
};

// In-place quicksort of a range (left..right, inclusive) of item pointers through the event.
void quickSort(int left, int right, void **items, CSortCompareEvent *event, bool ascending);
// The same over a whole vector; nothing happens for fewer than two items.
void quickSort(std::vector<void *> &items, CSortCompareEvent *event, bool ascending);
// In-place ascending sort of values[left..right].
void quickSortIntegers(int32_t *values, int left, int right);

// One entry; the object is neither owned nor referenced by the list.
struct KStringItem {
    KStringItem() : object(nullptr) {}
    KStringItem(const QString &s, void *o) : string(s), object(o) {}
    QString string;
    void *object;
};

struct KStringObjectListPrivate;

class KStringObjectList {
public:
    KStringObjectList();
    KStringObjectList(const KStringObjectList &other);
    KStringObjectList &operator=(const KStringObjectList &) = delete;

    virtual ~KStringObjectList();
    // Records handed to the list become the list's.
    virtual int addItem(KStringItem *item);
    virtual int add(const QString &s);
    virtual int addObject(const QString &s, void *object);
    virtual int addStrings(const KStringObjectList &other);
    virtual void insert(int index, const QString &s);
    virtual void insertObject(int index, const QString &s, void *object);
    virtual bool find(const QString &s, int &index) const;
    virtual int indexOfObject(void *object) const;
    virtual int indexOf(const QString &s) const;
    virtual void setString(int index, const QString &s);
    virtual void put(int index, const QString &s);
    virtual void *object(int index) const;
    virtual void setObject(int index, void *object);
    virtual void clear();
    virtual int count() const;
    virtual int getCount() const;
    virtual void appendItem(KStringItem *item);
    virtual void appendItems(const std::vector<KStringItem *> &items);
    virtual void pushItem(KStringItem *item);
    virtual void Delete(int index);
    virtual void deleteItem(int index);
    virtual void exchange(int i, int j);
    virtual void exchangeItems(int i, int j);
    virtual void sort(bool ascending = true);
    virtual void customSort(CSortCompareEvent *event, bool ascending = true);
    virtual int indexOfName(const QString &name) const;
    virtual int compareStrings(const QString &a, const QString &b) const;
    virtual void setText(const QString &text);
    virtual void loadFromFile(const QString &fileName);
    virtual void loadFromStream(QIODevice *device);
    virtual void saveToFile(const QString &fileName);
    virtual void saveToStream(QIODevice *device);

protected:
    virtual void changed();
    virtual void insertItemRecord(int index, KStringItem *item);
    virtual void insertItem(int index, const QString &s, void *object);
    virtual void changing();

public:
    KStringItem *at(int index) const;
    QString string(int index) const;
    // Replaces the record at index; the old one is freed.
    void replaceItem(int index, KStringItem *item);

    bool sorted() const;
    void setSorted(bool sorted);
    bool caseSensitive() const;
    void setCaseSensitive(bool caseSensitive);
    // 0 and 1 accept an equal string in a sorted list, 2 refuses it; 1 also makes find
    // run on to the first of several equal strings.
    int duplicates() const;
    void setDuplicates(int duplicates);
    char delimiter() const;
    void setDelimiter(char c);
    char quoteChar() const;
    void setQuoteChar(char c);
    char nameValueSeparator() const;
    void setNameValueSeparator(char c);
    QString lineBreak() const;
    void setLineBreak(const QString &lineBreak);
    bool strictDelimiter() const;
    void setStrictDelimiter(bool strict);

    void beginUpdate();
    void endUpdate();
    void setUpdateState(bool updating);
    int updateCount() const;

    void assign(const KStringObjectList &other);

    QString text() const;
    QString delimitedText() const;
    void setDelimitedText(const QString &text);
    QString commaText() const;
    void setCommaText(const QString &text);

    QString name(int index) const;
    QString value(const QString &name) const;
    QString valueFromIndex(int index) const;
    void setValue(const QString &name, const QString &value);
    void setValueFromIndex(int index, const QString &value);

protected:
    KStringObjectListPrivate *d;

private:
    KStringItem *checkedItem(int index) const;
    KStringItem *rangeItem(int index) const;
    void checkNotSorted() const;
    int insertPosition(const QString &s) const;
    QString delimitedText(char delimiter, char quote) const;
};

// Answers indexOf and indexOfName from hash indexes rebuilt after a change.
class KHashedStringObjectList : public KStringObjectList {
public:
    KHashedStringObjectList();
    ~KHashedStringObjectList() override;
    int indexOf(const QString &s) const override;
    int indexOfName(const QString &name) const override;

protected:
    void changed() override;

private:
    QString hashKey(const QString &s) const;
    void checkIndexMode() const;

    mutable QHash<QString, int> m_valueIndex;
    mutable QHash<QString, int> m_nameIndex;
    mutable bool m_valueIndexValid;
    mutable bool m_nameIndexValid;
    // The case mode and separator the indexes were built with; a change rebuilds them.
    mutable bool m_indexCaseSensitive;
    mutable char m_indexSeparator;
};

// Compares two entries of a list by the list's compareStrings.
class KStringObjectListCompareEvent : public CSortCompareEvent {
public:
    explicit KStringObjectListCompareEvent(const KStringObjectList *list) : m_list(list) {}
    CompareResult compare(void *a, void *b) override;

private:
    const KStringObjectList *m_list;
};
