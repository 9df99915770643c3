/*
 * Exercises a list of code and value definitions through its text form, its binary stream form,
 * its lookups and its reference counting. Most tests fill a Defs holder with put(), act on the
 * list and compare its text(), which shows content and order at once. saved() and load() take a
 * list through a memory stream, and raised() turns an exception into a code and message to
 * compare. GuardedDefs overrides the hooks around a change to show which operations ask the owner
 * first.
 */
#include "kmemorystream.h"
#include "ktbexception.h"
#include "ktbextprops.h"
#include "ktestsupport.h"
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbextprops_test {

namespace {
struct Raised {
    int code = 0;
    QString message;
};

template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    // The marker text keeps a missing exception from matching an expected message, even where only
    // the message is compared.
    return {0, QStringLiteral("<nothing raised>")};
}

// Stands in for an owner outside design mode when locked.
class GuardedDefs : public CKTBExtPropDefs {
public:
    bool locked = false;
    int changes = 0;
    // Throwing here stops the operation before it touches the list, which is why a refused change
    // leaves the text as it was.
    void beforeChange() override
    {
        if (locked)
            throw KTBException(QStringLiteral("Current operation can be executed in design period only"), 45);
    }
    void afterChange() override { ++changes; }
};

struct Defs {
    CKTBExtPropDefs *d = new CKTBExtPropDefs;
    Defs() { d->AddRef(); }
    ~Defs() { d->Release(); }
    CKTBExtPropDefs *operator->() { return d; }
    // Repeated and empty codes are accepted at this stage; they are refused only when
    // buildCodeCache() runs.
    void put(const char *code, const QString &value)
    {
        CKTBExtPropDef *def = d->add();
        def->setCode(QString::fromUtf8(code));
        def->setValue(value);
    }
};

QByteArray saved(CKVNExtPropDefs *defs)
{
    KMemoryStream stream(QIODevice::ReadWrite);
    defs->saveToStream(&stream);
    return stream.data();
}

void load(CKVNExtPropDefs *defs, const QByteArray &bytes)
{
    // The stream takes a pointer to a non-const array, so it works on a copy, declared first so
    // that it outlives the stream.
    QByteArray copy = bytes;
    KMemoryStream stream(&copy, false, QIODevice::ReadOnly);
    defs->loadFromStream(&stream);
}
} // namespace

TEST(KTBExtPropsTest, TextForm)
{
    Defs defs;
    EXPECT_EQ(defs->text(), "");
    defs.put("a", "1");
    // Every definition is preceded by the separator, the first one too, so the text begins with "
    // | " and setText() has to skip the blank piece in front of it.
    EXPECT_EQ(defs->text(), " | a=1");
    defs.put("b", "2");
    EXPECT_EQ(defs->text(), " | a=1 | b=2");

    Defs copy;
    copy->setText(defs->text());
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->items(1)->code(), "b");
    EXPECT_EQ(copy->items(1)->value(), "2");

    // The new text replaces the two earlier definitions. Spaces around the bar are optional, and a
    // piece without "=" still makes a definition, but with neither code nor value.
    copy->setText("a=1|b");
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->items(0)->text(), "a=1");
    EXPECT_EQ(copy->items(1)->code(), "");
    EXPECT_EQ(copy->items(1)->value(), "");

    copy->setText(" | | ");
    EXPECT_EQ(copy->count(), 0);

    CKTBExtPropDef *def = defs->items(0);
    // Two "=" signs make the split ambiguous, so the old a and 1 are cleared and nothing is taken
    // over.
    def->setText("x=y=z");
    EXPECT_EQ(def->code(), "");
    EXPECT_EQ(def->value(), "");
    def->setText(" k = v ");
    EXPECT_EQ(def->code(), " k "); // stored as split, untrimmed
    EXPECT_EQ(def->value(), " v ");
}

TEST(KTBExtPropsTest, LookupRegimesAndCodeCache)
{
    Defs defs;
    defs.put("code", "1");
    defs.put("other", "2");
    // Without a cache the lookup ignores case; once the cache is built only the exact code
    // matches, so CODE changes from 0 to -1.
    EXPECT_EQ(defs->indexOf("CODE"), 0);
    defs->buildCodeCache();
    EXPECT_EQ(defs->indexOf("CODE"), -1);
    EXPECT_EQ(defs->indexOf("other"), 1);
    EXPECT_EQ(defs->find("CODE"), nullptr);

    // removal and moves drop the cache instead of leaving stale positions
    defs->removeAt(0);
    EXPECT_EQ(defs->indexOf("other"), 0);
    // Finding OTHER proves that the cache is gone, since a cached lookup would miss on case.
    EXPECT_EQ(defs->find("OTHER"), defs->items(0));

    defs->buildCodeCache();
    // Unlike setText(), setCode() trims. It also drops the cache, as the lowercase lookup that
    // follows shows.
    defs->items(0)->setCode(" Renamed ");
    EXPECT_EQ(defs->indexOf("renamed"), 0);
    EXPECT_EQ(defs->items(0)->code(), "Renamed");

    Defs dup;
    dup.put("a", "1");
    dup.put("a", "2");
    Raised r = raised([&] { dup->buildCodeCache(); });
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.message, "Extended attribute code[a] is repeated");

    Defs empty;
    empty.put("", "1");
    r = raised([&] { empty->buildCodeCache(); });
    EXPECT_EQ(r.message, "Extended attribute code cannot be null");
}

TEST(KTBExtPropsTest, PositionsAndReferences)
{
    Defs defs;
    defs.put("a", "");
    defs.put("b", "");
    // removeAt() ignores a position outside the list, and insert() at 99 appends; move(), items()
    // and itemAt() raise code 50 instead.
    defs->removeAt(-1);
    defs->removeAt(defs->count());
    EXPECT_EQ(defs->count(), 2);
    defs->insert(99)->setCode("c");
    defs->insert(0)->setCode("z");
    EXPECT_EQ(defs->text(), " | z= | a= | b= | c=");
    // The target is the final position: z leaves the front, the others shift down by one, and z
    // ends at 3.
    defs->move(0, 3);
    EXPECT_EQ(defs->text(), " | a= | b= | c= | z=");
    defs->remove("B");
    EXPECT_EQ(defs->text(), " | a= | c= | z=");

    IKTBExtPropDefs *intf = defs.d;
    // Each lambda has a type of its own, so they are wrapped in std::function to share one list.
    // With three definitions left, the valid positions are 0 to 2.
    for (auto f : {std::function<void()>([&] { defs->move(0, 3); }), std::function<void()>([&] { defs->move(-1, 0); }),
                   std::function<void()>([&] { defs->items(3); }), std::function<void()>([&] { intf->items(-1); }),
                   std::function<void()>([&] { defs->itemAt(3); })}) {
        const Raised r = raised(f);
        EXPECT_EQ(r.code, 50);
        EXPECT_EQ(r.message, "Index access out of bound");
    }

    // the engine's operations hand out no reference; the interface's add one
    CKTBExtPropDef *mine = defs->add();
    // The single reference is the list's own, so mine must not be released here.
    EXPECT_EQ(mine->refCount(), 1);
    IKTBExtPropDef *theirs = intf->items(3);
    EXPECT_EQ(theirs, static_cast<IKTBExtPropDef *>(mine));
    EXPECT_EQ(mine->refCount(), 2);
    theirs->Release();
    IKTBExtPropDef *added = intf->add();
    added->setCode("new");
    EXPECT_EQ(intf->findByCode("NEW"), added);
    added->Release(); // the one from findByCode
    added->Release();
    EXPECT_EQ(intf->find("missing"), nullptr);
    EXPECT_EQ(intf->count(), 5);
}

TEST(KTBExtPropsTest, CodeLengthLimit)
{
    Defs defs;
    CKTBExtPropDef *def = defs->add();
    // The limit applies after trimming: 257 characters go in and 255 remain, which is just
    // allowed.
    def->setCode(QString(255, QLatin1Char('c')) + "  ");
    EXPECT_EQ(def->code().size(), 255);
    const Raised r = raised([&] { def->setCode(QString(256, QLatin1Char('c'))); });
    EXPECT_EQ(r.code, 27);
    EXPECT_EQ(r.message, "Length of character string must be less than or equal to 255");
    EXPECT_EQ(def->code().size(), 255);
    def->setValue("  kept as given ");
    EXPECT_EQ(def->value(), "  kept as given ");
}

TEST(KTBExtPropsTest, StreamForm)
{
    Defs defs;
    defs.put("a", "1");
    defs.put("表", QStringLiteral("值"));
    const QByteArray bytes = saved(defs.d);
    // The count comes first, then for each definition a one-byte code length, the code, a
    // four-byte value length and the value. Lengths count encoded bytes, not characters: the
    // single character 表 has length 2.
    EXPECT_EQ(bytes, ktest::hex("02000000 01 61 01000000 31 02 B1ED 02000000 D6B5"));

    Defs copy;
    copy.put("old", "x");
    load(copy.d, bytes);
    EXPECT_EQ(copy->text(), QStringLiteral(" | a=1 | 表=值"));

    Defs assigned;
    assigned->assign(defs.d);
    EXPECT_EQ(assigned->text(), defs->text());
    // The temporary Defs lives until the end of the full expression, so its list is still valid
    // while saved() runs.
    EXPECT_EQ(saved(Defs().d), ktest::hex("00000000"));
}

TEST(KTBExtPropsTest, StreamRefusesCodesBeyondTheLengthByte)
{
    Defs defs;
    defs.put("a", "1");
    defs.put("", "");
    // Passes the limit of 255 characters in setCode(), but 400 bytes do not fit the one-byte
    // length in the stream.
    defs->items(1)->setCode(QString(200, QChar(0x8868))); // 200 characters, 400 bytes
    KMemoryStream stream(QIODevice::ReadWrite);
    const Raised r = raised([&] { defs->saveToStream(&stream); });
    EXPECT_EQ(r.code, 27);
    // The first definition could be written, yet the stream stays empty: lengths have to be
    // checked before any output.
    EXPECT_EQ(stream.size(), 0); // nothing half-written
}

TEST(KTBExtPropsTest, BadStreamsLeaveTheListAsItWas)
{
    const char *bad[] = {
        "",                              // no count
        "010000",                        // short count
        "FFFFFFFF",                      // negative count
        "FFFFFF7F",                      // count far beyond the data
        "01000000",                      // count without a definition
        "01000000 05 6162",              // code shorter than its length
        "01000000 01 61",                // value length missing
        "01000000 01 61 FFFFFFFF",       // negative value length
        "01000000 01 61 FFFFFF7F 31",    // value length beyond the data
        "02000000 01 61 01000000 31 01", // second definition cut short
    };
    for (const char *hex : bad) {
        Defs defs;
        defs.put("keep", "me");
        // Loading may replace the content only after the whole stream has been read. In the last
        // case a=1 is complete and the second definition breaks off, yet keep=me must survive.
        const Raised r = raised([&] { load(defs.d, ktest::hex(hex)); });
        EXPECT_EQ(r.code, -1) << hex;
        EXPECT_EQ(defs->text(), " | keep=me") << hex;
    }
}

TEST(KTBExtPropsTest, OwnerHooksGuardChanges)
{
    GuardedDefs *defs = new GuardedDefs;
    defs->AddRef();
    defs->add()->setCode("a");
    const int before = defs->changes;
    defs->locked = true;
    // Saving works while locked. The image is valid, so load() below can fail only through the
    // hook, with 45 and not the -1 of a bad stream.
    const QByteArray image = saved(defs);
    for (auto f : {std::function<void()>([&] { defs->add(); }), std::function<void()>([&] { defs->insert(0); }),
                   std::function<void()>([&] { defs->setText(" | b=2"); }),
                   std::function<void()>([&] { load(defs, image); }),
                   std::function<void()>([&] { defs->items(0)->setCode("x"); }),
                   std::function<void()>([&] { defs->items(0)->setValue("x"); })}) {
        EXPECT_EQ(raised(f).code, 45);
        EXPECT_EQ(defs->text(), " | a=");
    }
    // A refused operation must not reach afterChange().
    EXPECT_EQ(defs->changes, before);
    // removal, moves and a definition's text are not guarded
    defs->items(0)->setText("c=3");
    defs->move(0, 0);
    EXPECT_EQ(defs->text(), " | c=3");
    defs->clear();
    EXPECT_EQ(defs->count(), 0);
    defs->Release();
}

TEST(KTBExtPropsTest, DefinitionOutlivesItsList)
{
    CKTBExtPropDefs *defs = new CKTBExtPropDefs;
    defs->AddRef();
    IKTBExtPropDef *def = static_cast<IKTBExtPropDefs *>(defs)->add();
    defs->Release();
    def->setCode("still");
    def->setValue("works");
    EXPECT_EQ(def->text(), "still=works");
    // The list has to clear this pointer when it goes; otherwise setCode() would call the hooks of
    // a destroyed list.
    EXPECT_EQ(static_cast<CKTBExtPropDef *>(def)->ownerList(), nullptr);
    def->Release();
}

TEST(KTBExtPropsTest, EqualsIgnoreCase)
{
    EXPECT_TRUE(equalsIgnoreCase("ExtPropDef", "extpropdef"));
    // Whole strings are compared, so a matching beginning is not enough.
    EXPECT_FALSE(equalsIgnoreCase("ExtPropDefs", "extpropdef"));
}

} // namespace ktbextprops_test
