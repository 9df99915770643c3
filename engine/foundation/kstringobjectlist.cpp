/*
 * Keeps an ordered array of heap-allocated records, each pairing a string with an untyped object
 * pointer, and converts it to and from line text, delimited text, name=value entries and GBK
 * files. New records enter through insertItemRecord or the append methods; a sorted list takes
 * their position from a binary search and refuses direct edits such as setString, insertObject or
 * exchange. Changes to the records are bracketed by changing and changed, which do nothing in the
 * base class, while the hashed subclass overrides changed to drop its lookup indexes. The list
 * frees its records but not the objects they point to.
 */
#include "kstringobjectlist.h"

#include "kinterfaceobjectlist.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kvnexception.h"

#include <QFile>
#include <QIODevice>
#include <utility>

namespace {

const char *const kMsgSortedList = "Operation not allowed on sorted list";
const char *const kMsgDuplicates = "String list does not allow duplicates";
const char *const kMsgIndexOutOfBounds = "List index out of bounds (%d)";

// One bit per setting in the private defined field: a getter returns the built-in default until
// the matching setter has set its bit.
enum DefinedBit : uint8_t {
    kDelimiterSet = 1,
    kQuoteSet = 2,
    kNameValueSeparatorSet = 4,
    kLineBreakSet = 8,
    kStrictDelimiterSet = 16,
};

const char kDefaultDelimiter = ',';
const char kDefaultQuote = '"';
const char kDefaultNameValueSeparator = '=';

inline QString defaultLineBreak() { return QStringLiteral("\r\n"); }

// NUL does not count as a blank. setDelimitedText treats it as a separator of its own and
// delimitedText tests for it separately.
inline bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// Runs body inside beginUpdate/endUpdate, ending the update also when body raises.
template <class F> void withUpdate(KStringObjectList *list, F body)
{
    list->beginUpdate();
    try {
        body();
    } catch (...) {
        // Without this call the count would stay above zero after an exception, and later
        // outermost endUpdate calls would no longer reach changed.
        list->endUpdate();
        throw;
    }
    list->endUpdate();
}

} // namespace

struct KStringObjectListPrivate {
    explicit KStringObjectListPrivate(KStringObjectList *o) : owner(o) {}

    KStringObjectList *owner;
    bool caseSensitive = false;
    bool sorted = false;
    int duplicates = 0;
    char delimiter = kDefaultDelimiter;
    uint8_t defined = 0;
    QString lineBreak = defaultLineBreak();
    char quoteChar = kDefaultQuote;
    char nameValueSeparator = kDefaultNameValueSeparator;
    bool strictDelimiter = false;
    // Owning pointers: a record leaves this array only together with its deletion, in freeItems,
    // deleteItem or replaceItem.
    KVNVector<KStringItem *> items;
    // Nesting depth of beginUpdate. It limits only the hook calls made by beginUpdate and
    // endUpdate; single edits inside an update still fire their own.
    int updateCount = 0;

    void freeItems()
    {
        for (KStringItem *item : items)
            delete item;
        items.clear();
    }
};

CSortCompareEvent::~CSortCompareEvent() = default;

// Partitions around a pivot value, recurses into one part and loops on the other. Equal items may
// change their relative order, and items are only swapped, so a comparison that raises leaves the
// range reordered but complete.
void quickSort(int left, int right, void **items, CSortCompareEvent *event, bool ascending)
{
    if (!items || !event)
        return;
    // Folds both directions into one test. Ascending, crLess (-1) times -1 is 1, so the left scan
    // passes items below the pivot; descending, crGreater times 1 gives the same result for items
    // above it.
    const int before = ascending ? -1 : 1;
    while (left < right) {
        int i = left;
        int j = right;
        // The pivot pointer is copied out because the swaps below may move its slot. Taking the
        // middle one splits an already ordered range evenly.
        void *pivot = items[left + (right - left) / 2];
        do {
            // The bounds keep an inconsistent comparison from running off the range.
            while (i < right && int(event->compare(items[i], pivot)) * before > 0)
                ++i;
            while (j > left && int(event->compare(items[j], pivot)) * before < 0)
                --j;
            if (i <= j) {
                // When i equals j the item is swapped with itself; both indexes still have to
                // step, or the loop would not end.
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurse into the smaller part so the depth stays logarithmic.
        if (j - left < right - i) {
            // For the range 0..9 ending with j = 2 and i = 4, the sizes compare as 2 < 5, so 0..2
            // is recursed into and the loop goes on with 4..9.
            if (left < j)
                quickSort(left, j, items, event, ascending);
            left = i;
        } else {
            if (i < right)
                quickSort(i, right, items, event, ascending);
            right = j;
        }
    }
}

void quickSort(std::vector<void *> &items, CSortCompareEvent *event, bool ascending)
{
    if (items.size() < 2)
        return;
    quickSort(0, static_cast<int>(items.size()) - 1, items.data(), event, ascending);
}

// Works by moving a hole: the pivot is lifted out of the left slot, and values are copied across
// from alternate ends until the scans meet where the pivot belongs. {5, 3, 8} has pivot 5; 3 moves
// to slot 0, the scans meet at slot 1, and 5 is written there.
void quickSortIntegers(int32_t *values, int left, int right)
{
    if (!values)
        return;
    while (left < right) {
        int i = left;
        int j = right;
        const int32_t pivot = values[left];
        while (i < j) {
            while (i < j && values[j] >= pivot)
                --j;
            values[i] = values[j];
            while (i < j && values[i] <= pivot)
                ++i;
            values[j] = values[i];
        }
        values[i] = pivot;
        // The pivot at i is in its final place and belongs to neither part. Recursing into the
        // smaller part keeps the depth logarithmic.
        if (i - left < right - i) {
            quickSortIntegers(values, left, i - 1);
            left = i + 1;
        } else {
            quickSortIntegers(values, i + 1, right);
            right = i - 1;
        }
    }
}

// Both pointers must be KStringItem records, which is what customSort passes from the list's
// array. Reducing the result to its sign matters because a string comparison may return any
// magnitude.
CompareResult KStringObjectListCompareEvent::compare(void *a, void *b)
{
    const int r = m_list->compareStrings(static_cast<KStringItem *>(a)->string,
                                         static_cast<KStringItem *>(b)->string);
    return r < 0 ? crLess : (r > 0 ? crGreater : crEqual);
}

// ---------------------------------------------------------------------------------------------

KStringObjectList::KStringObjectList() : d(new KStringObjectListPrivate(this)) {}

// Strings are copied into new records while the object pointers are shared with the source. The
// update count is not taken over, so the copy starts outside any update.
KStringObjectList::KStringObjectList(const KStringObjectList &other) : d(new KStringObjectListPrivate(this))
{
    const KStringObjectListPrivate *o = other.d;
    d->caseSensitive = o->caseSensitive;
    d->sorted = o->sorted;
    d->duplicates = o->duplicates;
    d->delimiter = o->delimiter;
    d->quoteChar = o->quoteChar;
    d->nameValueSeparator = o->nameValueSeparator;
    d->lineBreak = o->lineBreak;
    d->strictDelimiter = o->strictDelimiter;
    d->defined = o->defined;
    d->items.reserve(o->items.count());
    try {
        for (const KStringItem *item : o->items)
            d->items.append(new KStringItem(item->string, item->object));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the records made
        // so far and the private block are released here.
        d->freeItems();
        delete d;
        throw;
    }
}

KStringObjectList::~KStringObjectList()
{
    d->freeItems();
    delete d;
}

// The common index gate: with three entries, 0 to 2 pass and -1 or 3 raise. The array access after
// the test relies on the error call not returning.
KStringItem *KStringObjectList::checkedItem(int index) const
{
    if (index < 0 || index >= d->items.count())
        kvnErrorFmt(getKVNi18nStr(kMsgIndexOutOfBounds), index, -1);
    return d->items[index];
}

// Reads without the list's own check: a bad index raises the vector's out-of-range error.
KStringItem *KStringObjectList::rangeItem(int index) const
{
    return d->items.at(index);
}

// Guards edits in which the caller chooses a position or a new text. Deleting an entry or changing
// its object cannot disturb the order, so those methods do without it.
void KStringObjectList::checkNotSorted() const
{
    if (d->sorted)
        kvnError(getKVNi18nStr(kMsgSortedList), 0);
}

// An unsorted list appends. A sorted one uses the index from find, which is filled in whether or
// not an equal string exists.
int KStringObjectList::insertPosition(const QString &s) const
{
    if (!d->sorted)
        return d->items.count();
    int index = 0;
    if (find(s, index) && d->duplicates == 2)
        kvnError(getKVNi18nStr(kMsgDuplicates), 0);
    return index;
}

// The position is settled first, so a record refused as a duplicate has not entered the list and
// still belongs to the caller.
int KStringObjectList::addItem(KStringItem *item)
{
    const int index = insertPosition(item->string);
    insertItemRecord(index, item);
    return index;
}

int KStringObjectList::add(const QString &s)
{
    return addObject(s, nullptr);
}

int KStringObjectList::addObject(const QString &s, void *object)
{
    // Runs before the record is allocated, so a refused duplicate creates nothing.
    const int index = insertPosition(s);
    insertItem(index, s, object);
    return index;
}

int KStringObjectList::addStrings(const KStringObjectList &other)
{
    // A copy guards against adding a list to itself.
    std::vector<KStringItem> source;
    source.reserve(static_cast<size_t>(other.count()));
    for (const KStringItem *item : other.d->items)
        source.push_back(*item);
    // Strings go through the virtual addObject one by one, so a sorted list merges them into its
    // order. If a duplicate is refused midway, those added before it stay.
    withUpdate(this, [&] {
        for (const KStringItem &item : source)
            addObject(item.string, item.object);
    });
    // The list's new total, not the number of strings added.
    return count();
}

void KStringObjectList::insert(int index, const QString &s)
{
    insertObject(index, s, nullptr);
}

void KStringObjectList::insertObject(int index, const QString &s, void *object)
{
    checkNotSorted();
    // Positions out of range are clamped, not refused: in a list of three, -5 becomes 0 and 9
    // becomes 3, which appends.
    if (index < 0)
        index = 0;
    else if (index > count())
        index = count();
    insertItem(index, s, object);
}

// Binary search, valid only while the entries are in ascending compareStrings order. Without a
// match, index is where s would have to go: looking for "d" in a, c, e moves low to 2 past "c",
// then high to 1 below "e", and returns false with index 2.
bool KStringObjectList::find(const QString &s, int &index) const
{
    bool found = false;
    int low = 0;
    int high = d->items.count() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = compareStrings(d->items[mid]->string, s);
        if (c < 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (c == 0) {
                found = true;
                // Since high is already mid - 1, this ends the loop at whichever equal string was
                // hit. With duplicates at 1 the search goes on to the left, and low settles on the
                // first of the equal run.
                if (d->duplicates != 1)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

int KStringObjectList::indexOfObject(void *object) const
{
    const int n = d->items.count();
    for (int i = 0; i < n; ++i)
        if (d->items[i]->object == object)
            return i;
    return -1;
}

// A linear scan that ignores case whatever the list's case mode and returns the first match; it
// does not rely on the order of a sorted list.
int KStringObjectList::indexOf(const QString &s) const
{
    const int n = d->items.count();
    for (int i = 0; i < n; ++i)
        if (QString::compare(d->items[i]->string, s, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void KStringObjectList::setString(int index, const QString &s)
{
    // A new text could belong at another position, so a sorted list refuses it.
    checkNotSorted();
    KStringItem *item = checkedItem(index);
    changing();
    item->string = s;
    changed();
}

void KStringObjectList::put(int index, const QString &s)
{
    setString(index, s);
}

void *KStringObjectList::object(int index) const
{
    return checkedItem(index)->object;
}

// Allowed on a sorted list, since the order depends on the strings alone.
void KStringObjectList::setObject(int index, void *object)
{
    KStringItem *item = checkedItem(index);
    changing();
    item->object = object;
    changed();
}

void KStringObjectList::clear()
{
    changing();
    d->freeItems();
    changed();
}

int KStringObjectList::count() const
{
    return d->items.count();
}

int KStringObjectList::getCount() const
{
    return d->items.count();
}

// The record becomes the list's and goes to the end whatever its text, hence the refusal on a
// sorted list.
void KStringObjectList::appendItem(KStringItem *item)
{
    checkNotSorted();
    changing();
    d->items.append(item);
    changed();
}

void KStringObjectList::appendItems(const std::vector<KStringItem *> &items)
{
    checkNotSorted();
    changing();
    d->items.reserve(d->items.count() + static_cast<int>(items.size()));
    for (KStringItem *item : items)
        d->items.append(item);
    changed();
}

void KStringObjectList::pushItem(KStringItem *item)
{
    appendItem(item);
}

void KStringObjectList::Delete(int index)
{
    // A bad index is reported here, before any hook runs. deleteItem checks again because it can
    // be called by itself, and it fires its own pair of hooks inside this one.
    checkedItem(index);
    changing();
    deleteItem(index);
    changed();
}

void KStringObjectList::deleteItem(int index)
{
    KStringItem *item = checkedItem(index);
    changing();
    // The slot goes before the record is freed, so the array does not hold a dangling pointer at
    // any moment.
    d->items.Delete(index);
    delete item;
    changed();
}

void KStringObjectList::exchange(int i, int j)
{
    checkNotSorted();
    changing();
    try {
        exchangeItems(i, j);
    } catch (...) {
        // Also called on failure, so that overrides which pair changing with changed stay
        // balanced.
        changed();
        throw;
    }
    changed();
}

void KStringObjectList::exchangeItems(int i, int j)
{
    checkNotSorted();
    // Both indexes are verified before the swap, so a bad second one leaves the order untouched.
    checkedItem(i);
    checkedItem(j);
    changing();
    std::swap(d->items[i], d->items[j]);
    changed();
}

void KStringObjectList::sort(bool ascending)
{
    KStringObjectListCompareEvent event(this);
    customSort(&event, ascending);
}

// Neither reads nor changes the sorted flag. On a sorted list the event has to agree with
// ascending compareStrings order, because find depends on it. A null event or fewer than two
// entries only fires the hooks.
void KStringObjectList::customSort(CSortCompareEvent *event, bool ascending)
{
    changing();
    try {
        if (event && d->items.count() >= 2)
            quickSort(0, d->items.count() - 1, reinterpret_cast<void **>(d->items.data()), event, ascending);
    } catch (...) {
        changed();
        throw;
    }
    changed();
}

// The name is the text before the first separator, compared under the list's case mode. Entries
// without a separator are passed over, and "a=b=c" has the name "a".
int KStringObjectList::indexOfName(const QString &name) const
{
    const QChar sep = QLatin1Char(nameValueSeparator());
    const int n = d->items.count();
    for (int i = 0; i < n; ++i) {
        const QString &s = rangeItem(i)->string;
        const int p = s.indexOf(sep);
        if (p >= 0 && compareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

int KStringObjectList::compareStrings(const QString &a, const QString &b) const
{
    return d->caseSensitive ? compareStr(a, b) : compareText(a, b);
}

// Splits at CR LF, CR, LF or NUL. "a\r\n\r\nb" gives a, an empty entry and b, while "a\n" gives
// just a, since a final break opens no further line. Lines go through add, so a sorted list orders
// them.
void KStringObjectList::setText(const QString &text)
{
    withUpdate(this, [&] {
        clear();
        const QChar *p = text.constData();
        const int n = text.size();
        int i = 0;
        while (i < n) {
            const int start = i;
            while (i < n && p[i] != QLatin1Char('\r') && p[i] != QLatin1Char('\n') && p[i].unicode() != 0)
                ++i;
            add(text.mid(start, i - start));
            if (i < n) {
                // Both characters are consumed together; taking only the CR would make the LF
                // yield an additional empty entry.
                if (p[i] == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                    i += 2;
                else
                    ++i;
            }
        }
    });
}

void KStringObjectList::loadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // The exception carries the system's message, the path and the QFile error code.
    if (!file.open(QIODevice::ReadOnly))
        throw KVNException(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    loadFromStream(&file);
}

void KStringObjectList::loadFromStream(QIODevice *device)
{
    if (!device)
        return;
    withUpdate(this, [&] {
        // Reading and decoding come before setText clears the list, so a decoding that raises
        // leaves the old entries in place. An empty stream empties the list.
        const QByteArray bytes = device->readAll();
        setText(bytes.isEmpty() ? QString() : fromGBK(bytes.constData(), bytes.size()));
    });
}

void KStringObjectList::saveToFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw KVNException(file.errorString() + QStringLiteral("\r\n") + fileName, int(file.error()));
    saveToStream(&file);
}

void KStringObjectList::saveToStream(QIODevice *device)
{
    if (!device)
        return;
    // GBK, the encoding loadFromStream reads, so that a save and a load give the same text.
    const QByteArray bytes = toGBK(text());
    // Covers a partial write as well as the -1 that a failed write returns.
    if (device->write(bytes) != bytes.size())
        throw KVNException(device->errorString(), -1);
    // Files buffer their writes, so the data is pushed out before returning; other devices are
    // left to their owner.
    if (QFileDevice *file = qobject_cast<QFileDevice *>(device))
        file->flush();
}

void KStringObjectList::changed() {}

// An index outside 0 to count - 1 appends, which includes index == count from a search past the
// last entry. The order is not checked here: callers on a sorted list must pass the position from
// insertPosition.
void KStringObjectList::insertItemRecord(int index, KStringItem *item)
{
    changing();
    if (index < 0 || index >= d->items.count())
        d->items.append(item);
    else
        d->items.insert(index, item);
    changed();
}

void KStringObjectList::insertItem(int index, const QString &s, void *object)
{
    insertItemRecord(index, new KStringItem(s, object));
}

void KStringObjectList::changing() {}

// Hands out the list's own record. Writing its string directly bypasses changed and the sorted
// check, so hash indexes and order would no longer match; use setString instead.
KStringItem *KStringObjectList::at(int index) const
{
    return checkedItem(index);
}

QString KStringObjectList::string(int index) const
{
    return checkedItem(index)->string;
}

// Takes ownership of item, which must not be the record already stored there, since that one is
// deleted after the exchange.
void KStringObjectList::replaceItem(int index, KStringItem *item)
{
    checkNotSorted();
    KStringItem *old = checkedItem(index);
    changing();
    d->items[index] = item;
    delete old;
    changed();
}

bool KStringObjectList::sorted() const { return d->sorted; }

void KStringObjectList::setSorted(bool sorted)
{
    if (sorted == d->sorted)
        return;
    // Sorting precedes the flag: if a comparison raises, the list stays marked unsorted and
    // insertions do not search a half-ordered array. Equal strings already present are kept under
    // any duplicates setting.
    if (sorted)
        sort(true);
    d->sorted = sorted;
}

bool KStringObjectList::caseSensitive() const { return d->caseSensitive; }

void KStringObjectList::setCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == d->caseSensitive)
        return;
    d->caseSensitive = caseSensitive;
    // The case mode changes what compareStrings considers ascending, so a sorted list has to be
    // reordered before the next binary search.
    if (d->sorted)
        sort(true);
}

int KStringObjectList::duplicates() const { return d->duplicates; }
void KStringObjectList::setDuplicates(int duplicates) { d->duplicates = duplicates; }

char KStringObjectList::delimiter() const
{
    return (d->defined & kDelimiterSet) ? d->delimiter : kDefaultDelimiter;
}

void KStringObjectList::setDelimiter(char c)
{
    // The bit is tested as well, so that explicitly setting the value already held is still
    // recorded as a choice.
    if (d->delimiter != c || !(d->defined & kDelimiterSet)) {
        d->delimiter = c;
        d->defined |= kDelimiterSet;
    }
}

char KStringObjectList::quoteChar() const
{
    return (d->defined & kQuoteSet) ? d->quoteChar : kDefaultQuote;
}

void KStringObjectList::setQuoteChar(char c)
{
    if (d->quoteChar != c || !(d->defined & kQuoteSet)) {
        d->quoteChar = c;
        d->defined |= kQuoteSet;
    }
}

char KStringObjectList::nameValueSeparator() const
{
    return (d->defined & kNameValueSeparatorSet) ? d->nameValueSeparator : kDefaultNameValueSeparator;
}

void KStringObjectList::setNameValueSeparator(char c)
{
    if (d->nameValueSeparator != c || !(d->defined & kNameValueSeparatorSet)) {
        d->nameValueSeparator = c;
        d->defined |= kNameValueSeparatorSet;
    }
}

QString KStringObjectList::lineBreak() const
{
    return (d->defined & kLineBreakSet) ? d->lineBreak : defaultLineBreak();
}

// Used when text is written. setText recognises its own fixed set of line ends and does not look
// at this setting.
void KStringObjectList::setLineBreak(const QString &lineBreak)
{
    if (d->lineBreak != lineBreak || !(d->defined & kLineBreakSet)) {
        d->lineBreak = lineBreak;
        d->defined |= kLineBreakSet;
    }
}

bool KStringObjectList::strictDelimiter() const
{
    return (d->defined & kStrictDelimiterSet) ? d->strictDelimiter : false;
}

void KStringObjectList::setStrictDelimiter(bool strict)
{
    if (d->strictDelimiter != strict || !(d->defined & kStrictDelimiterSet)) {
        d->strictDelimiter = strict;
        d->defined |= kStrictDelimiterSet;
    }
}

void KStringObjectList::beginUpdate()
{
    if (d->updateCount == 0)
        changing();
    ++d->updateCount;
}

void KStringObjectList::endUpdate()
{
    // An unbalanced call is ignored rather than driving the count below zero.
    if (d->updateCount <= 0)
        return;
    if (--d->updateCount == 0)
        changed();
}

// Fires one hook directly and leaves the update count alone, so it does not nest as beginUpdate
// and endUpdate do.
void KStringObjectList::setUpdateState(bool updating)
{
    if (updating)
        changing();
    else
        changed();
}

int KStringObjectList::updateCount() const { return d->updateCount; }

// Takes over the entries and the text-format settings. The case mode, sorted flag and duplicates
// rule remain this list's own, and they govern how the entries are added.
void KStringObjectList::assign(const KStringObjectList &other)
{
    // Clearing below would otherwise empty the source before it is read.
    if (&other == this)
        return;
    withUpdate(this, [&] {
        clear();
        d->defined = other.d->defined;
        d->nameValueSeparator = other.d->nameValueSeparator;
        d->quoteChar = other.d->quoteChar;
        d->delimiter = other.d->delimiter;
        d->lineBreak = other.d->lineBreak;
        d->strictDelimiter = other.d->strictDelimiter;
        addStrings(other);
    });
}

// The last entry also gets a line break, so a, b becomes "a\r\nb\r\n" with the default break.
// Because of that, setText restores even a trailing empty entry.
QString KStringObjectList::text() const
{
    const QString br = lineBreak();
    int size = 0;
    for (const KStringItem *item : d->items)
        size += item->string.size() + br.size();
    QString result;
    result.reserve(size);
    for (const KStringItem *item : d->items) {
        result += item->string;
        result += br;
    }
    return result;
}

// Quotes only entries that need it. With comma and double quote, the entries a b and c give "a
// b",c in normal mode and a b,c in strict mode, where blanks are ordinary characters.
QString KStringObjectList::delimitedText(char delimiter, char quote) const
{
    const QChar q = QLatin1Char(quote);
    const int n = d->items.count();
    // A lone empty entry is written as two quotes, because an empty result already stands for an
    // empty list.
    if (n == 1 && d->items[0]->string.isEmpty())
        return QString(2, q);
    const QChar delim = QLatin1Char(delimiter);
    const bool strict = strictDelimiter();
    QString result;
    for (const KStringItem *item : d->items) {
        const QString &s = item->string;
        // Every character is tested, so a delimiter or quote of any code is protected.
        bool special = false;
        for (const QChar c : s) {
            if (c.unicode() == 0 || c == q || c == delim || (!strict && isBlank(c))) {
                special = true;
                break;
            }
        }
        if (special)
            result += quotedStr(s, quote);
        else
            result += s;
        result += delim;
    }
    // Removes the delimiter after the last entry; for an empty list there is nothing to cut.
    result.chop(1);
    return result;
}

QString KStringObjectList::delimitedText() const
{
    return delimitedText(delimiter(), quoteChar());
}

// Reads what delimitedText writes, using the list's current delimiter, quote and strict mode.
// Outside strict mode blanks around fields are dropped, and a blank inside unquoted text also ends
// the field.
void KStringObjectList::setDelimitedText(const QString &text)
{
    withUpdate(this, [&] {
        clear();
        const int n = text.size();
        // Leaves only the lambda, so withUpdate still closes the update and the list ends up
        // empty.
        if (n == 0)
            return;
        const QChar *p = text.constData();
        const QChar delim = QLatin1Char(delimiter());
        const QChar quote = QLatin1Char(quoteChar());
        const bool strict = strictDelimiter();
        int i = 0;
        auto skipBlanks = [&] {
            if (!strict)
                while (i < n && isBlank(p[i]))
                    ++i;
        };
        skipBlanks();
        while (i < n) {
            // A quote opens a quoted field only at the field's start; inside unquoted text it is
            // an ordinary character.
            if (p[i] == quote) {
                // Quoted: doubled quotes stand for one; an unterminated field takes the rest.
                QString field;
                ++i;
                while (i < n) {
                    // For "a""b" the doubled quote adds one quote and moves on by two, giving a"b;
                    // a single quote closes the field.
                    if (p[i] == quote) {
                        if (i + 1 < n && p[i + 1] == quote) {
                            field += quote;
                            i += 2;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        field += p[i++];
                    }
                }
                add(field);
            } else if (p[i].unicode() == 0) {
                // A NUL only separates.
                ++i;
                skipBlanks();
                continue;
            } else {
                const int start = i;
                // In normal mode a b stops at the blank and the next round adds b as a second
                // entry. Nothing is consumed at a delimiter, so the middle field of a,,b is added
                // empty.
                while (i < n && p[i] != delim && p[i].unicode() != 0 && (strict || p[i].unicode() > 32))
                    ++i;
                add(text.mid(start, i - start));
            }
            skipBlanks();
            if (i < n && p[i] == delim) {
                // A delimiter as the last character has an empty field after it: "a," gives a and
                // an empty entry.
                if (i == n - 1)
                    add(QString());
                ++i;
                skipBlanks();
            }
        }
    });
}

QString KStringObjectList::commaText() const
{
    return delimitedText(',', '"');
}

// The comma and the double quote stay set as the list's delimiter and quote after the call.
void KStringObjectList::setCommaText(const QString &text)
{
    setDelimiter(',');
    setQuoteChar('"');
    setDelimitedText(text);
}

QString KStringObjectList::name(int index) const
{
    const QString &s = rangeItem(index)->string;
    const int p = s.indexOf(QLatin1Char(nameValueSeparator()));
    return p >= 0 ? s.left(p) : QString();
}

// An unknown name and an entry with nothing after its separator both give an empty string. The
// lookup is virtual, so a hashed list answers from its index.
QString KStringObjectList::value(const QString &name) const
{
    const int index = indexOfName(name);
    if (index < 0)
        return QString();
    const QString &s = d->items[index]->string;
    return s.mid(s.indexOf(QLatin1Char(nameValueSeparator())) + 1);
}

QString KStringObjectList::valueFromIndex(int index) const
{
    if (index < 0)
        return QString();
    const QString &s = rangeItem(index)->string;
    // An entry without a separator counts as all value: for "abc" this returns "abc", whereas name
    // returns an empty string.
    const int p = s.indexOf(QLatin1Char(nameValueSeparator()));
    return p >= 0 ? s.mid(p + 1) : s;
}

// An empty value removes the entry, which a sorted list also permits. Otherwise the whole entry is
// rewritten as name, separator and value.
void KStringObjectList::setValue(const QString &name, const QString &value)
{
    if (value.isEmpty()) {
        const int index = indexOfName(name);
        if (index >= 0)
            Delete(index);
        return;
    }
    // Refused before anything is added, so a failure leaves no stray empty entry.
    checkNotSorted();
    int index = indexOfName(name);
    if (index < 0)
        index = add(QString());
    setString(index, name + QLatin1Char(nameValueSeparator()) + value);
}

void KStringObjectList::setValueFromIndex(int index, const QString &value)
{
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    checkNotSorted();
    // A negative index asks for a new entry. Its name is empty, so the value 5 is stored as "=5"
    // under the default separator.
    if (index < 0)
        index = add(QString());
    setString(index, name(index) + QLatin1Char(nameValueSeparator()) + value);
}

// ---------------------------------------------------------------------------------------------

KHashedStringObjectList::KHashedStringObjectList()
    : m_valueIndexValid(false), m_nameIndexValid(false), m_indexCaseSensitive(false), m_indexSeparator('=')
{
}

KHashedStringObjectList::~KHashedStringObjectList()
{
    m_valueIndex.clear();
    m_nameIndex.clear();
}

// Stored and looked-up strings must both pass through here, or a case-insensitive search would
// miss its keys.
QString KHashedStringObjectList::hashKey(const QString &s) const
{
    return d->caseSensitive ? s : upperCase(s);
}

// Changing the separator, or the case mode of an unsorted list, does not call changed, so each
// lookup compares the modes itself. The case mode affects both indexes, the separator only the
// names.
void KHashedStringObjectList::checkIndexMode() const
{
    if (m_indexCaseSensitive != d->caseSensitive) {
        m_indexCaseSensitive = d->caseSensitive;
        m_valueIndexValid = false;
        m_nameIndexValid = false;
    }
    if (m_indexSeparator != nameValueSeparator()) {
        m_indexSeparator = nameValueSeparator();
        m_nameIndexValid = false;
    }
}

// The index is built on the first lookup after a change, making later ones constant time on
// average. Though const, this writes mutable members, so lookups from several threads need outside
// locking.
int KHashedStringObjectList::indexOf(const QString &s) const
{
    checkIndexMode();
    if (!m_valueIndexValid) {
        m_valueIndex.clear();
        const int n = d->items.count();
        m_valueIndex.reserve(n);
        // The first of equal strings wins, as in the unhashed search.
        for (int i = 0; i < n; ++i) {
            const QString key = hashKey(d->items[i]->string);
            if (!m_valueIndex.contains(key))
                m_valueIndex.insert(key, i);
        }
        // An empty list stays marked invalid; rebuilding it costs next to nothing.
        m_valueIndexValid = n > 0;
    }
    return m_valueIndex.value(hashKey(s), -1);
}

// Only entries with a separator are indexed, so a plain string is not found as a name.
int KHashedStringObjectList::indexOfName(const QString &name) const
{
    checkIndexMode();
    if (!m_nameIndexValid) {
        m_nameIndex.clear();
        const QChar sep = QLatin1Char(nameValueSeparator());
        const int n = d->items.count();
        for (int i = 0; i < n; ++i) {
            const QString &s = d->items[i]->string;
            const int p = s.indexOf(sep);
            if (p < 0)
                continue;
            const QString key = hashKey(s.left(p));
            if (!m_nameIndex.contains(key))
                m_nameIndex.insert(key, i);
        }
        m_nameIndexValid = n > 0;
    }
    return m_nameIndex.value(hashKey(name), -1);
}

// Runs after each edit of the records, so a stored position does not outlive the order it was
// taken from. An override further down must call this one too.
void KHashedStringObjectList::changed()
{
    m_valueIndexValid = false;
    m_nameIndexValid = false;
    KStringObjectList::changed();
}
