/*
 * Checks the sub-model configuration object: its member lists, its parameters, and its binary and
 * XML forms. The fixture builds an engine and one empty configuration, fill() gives a
 * configuration contents, and streamOf() turns one into bytes. Those bytes are the yardstick: a
 * test loads a copy and compares its bytes with the source's, or takes them before a load that
 * must fail and compares again afterwards. raised() turns an exception into a code and a message
 * that can be checked like values. Configurations are reference counted, so a test releases what
 * it gets from newInfo().
 */
#include "kbinaryio.h"
#include "ktbenums.h"
#include "ktbextprops.h"
#include "ktbmodelenums.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "kxpengine.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsubmodelinfo_test {

namespace {
// Code 0 stands for "nothing raised", which is why many checks merely ask for a code other than 0.
struct Raised {
    int code = 0;
    QString message;
};

// Only KVNException is caught. An exception of another type passes through to the test framework
// and fails the test there.
template <class F> Raised raised(F f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return {e.code(), e.message()};
    }
    return {0, QStringLiteral("<nothing raised>")};
}

// A device that can only be read front to back.
class SequentialDevice : public QIODevice {
public:
    // Unbuffered matters: with its own buffer QIODevice could call readData() for more than the
    // caller asked, and consumed() would then count bytes the loader never took.
    explicit SequentialDevice(const QByteArray &bytes) : m_bytes(bytes) { open(ReadOnly | Unbuffered); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_pos >= m_bytes.size(); }
    // Counts only the bytes not yet handed out. Nothing sits in a QIODevice buffer, because the
    // device is opened unbuffered.
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos; }
    int consumed() const { return m_pos; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The request is clipped to what is left, so a short stream gives a short read: with 3
        // bytes left, a request for 4 copies 3 and returns 3.
        const qint64 n = std::min<qint64>(maxSize, m_bytes.size() - m_pos);
        memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += int(n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    int m_pos = 0;
};

class SubModelInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine comes first because the configuration is constructed with it. The fixture
        // holds one reference to each.
        engine = new CKXPEngine;
        engine->AddRef();
        info = newInfo();
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp(), so the engine is still referenced while the
        // configuration goes away.
        info->Release();
        engine->Release();
    }
    CKTBSubModelInfo *newInfo()
    {
        // The result carries one reference that belongs to the caller. TearDown() gives back the
        // one held in info; a test must release the others itself.
        auto *result = new CKTBSubModelInfo(engine);
        result->AddRef();
        return result;
    }
    static QByteArray streamOf(CKTBSubModelInfo *target)
    {
        // Two configurations count as equal in these tests when this function gives the same bytes
        // for both.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        target->saveToStream(&buffer);
        return buffer.data();
    }
    // A configuration touching every item of the stream form.
    void fill(CKTBSubModelInfo *target)
    {
        // The blanks around the ID are there on purpose: the setter trims them, and the round trip
        // test expects the bare name.
        target->setID(QStringLiteral(" 子模型A "));
        KTBSubModelParameters *params = target->parameters();
        // The list is passed to the constructor as well, yet the parameter joins it only through
        // add().
        params->add(new KTBSubModelParameter(params, QStringLiteral("Rate"), edtFloat));
        params->add(new KTBSubModelParameter(params, QStringLiteral("Name"), edtString));
        params->add(new KTBSubModelParameter(params, QStringLiteral("Count"), edtInteger));
        params->setAsFloat(QStringLiteral("Rate"), 0.25);
        params->setAsInteger(QStringLiteral("Count"), 7); // Name stays null
        KTBSubModelSQLInfo *pre = target->preSQLInfos()->add();
        // Description and SQL text are both padded but treated differently: the description keeps
        // its blanks, while the SQL text is trimmed to "delete from T". StreamRoundTrip checks
        // both.
        pre->setDescription(QStringLiteral(" clean up "));
        pre->setSQLText(QStringLiteral(" delete from T "));
        target->postSQLInfos()->add()->setSQLText(QStringLiteral("update T set a=1"));
        KTBSubModelTableInfo *table = target->tableInfos()->add(QStringLiteral("Business"), QStringLiteral("Bill"));
        KTBSubModelFieldInfo *field = table->fieldInfos()->add(QStringLiteral("Price"));
        // The field lists DisplayName among its used property names and also gets a display name,
        // so the stream carries both.
        field->usedPropNames()->add(QStringLiteral("DisplayName"));
        field->setDisplayName(QStringLiteral("单价"));
        target->tableInfos()->setForceForeignKey(true);
        CKTBExtPropDef *def = target->extPropDefs()->add();
        def->setCode(QStringLiteral("Owner"));
        def->setValue(QStringLiteral("x"));
    }

    CKXPEngine *engine = nullptr;
    CKTBSubModelInfo *info = nullptr;
};

TEST_F(SubModelInfoTest, NewObjectStartsEmptyAtTheCurrentVersion)
{
    EXPECT_EQ(info->ID(), QString());
    EXPECT_EQ(info->version(), evaluateVersion(QStringLiteral("2.0.9")));
    // The table collection keeps a version of its own, which starts out equal to that of the
    // configuration.
    EXPECT_EQ(info->tableInfos()->version(), info->version());
    EXPECT_EQ(info->parameters()->count(), 0);
    EXPECT_EQ(info->preSQLInfos()->count(), 0);
    EXPECT_EQ(info->postSQLInfos()->count(), 0);
    EXPECT_EQ(info->tableInfos()->count(), 0);
    EXPECT_EQ(info->extPropDefs()->count(), 0);
    EXPECT_EQ(info->engine(), static_cast<IKXPEngine *>(engine));

    IKTBSubModelInfo *face = nullptr;
    ASSERT_EQ(info->QueryInterface(IID_IKTBSubModelInfo, reinterpret_cast<void **>(&face)), S_OK);
    // The reference from newInfo() plus the one added by QueryInterface() make 2, so face needs a
    // Release() of its own.
    EXPECT_EQ(info->refCount(), 2);
    info->setID(QStringLiteral("  M1 "));
    // The name set through the class is read back through the interface, which shows that both
    // lead to the same object.
    EXPECT_EQ(face->ID(), QStringLiteral("M1"));
    face->Release();
    void *other = nullptr;
    EXPECT_EQ(info->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
}

TEST_F(SubModelInfoTest, MemberListOrderAndBounds)
{
    KTBSubModelSQLInfos *list = info->preSQLInfos();
    // Joins the SQL texts in list order, so that an order can be compared as one short word such
    // as "BCA".
    auto names = [&] {
        QString text;
        for (int i = 0; i < list->count(); ++i)
            text += list->item(i)->SQLText();
        return text;
    };
    auto reset = [&] {
        list->clear();
        for (const char *name : {"A", "B", "C"})
            list->add()->setSQLText(QLatin1String(name));
    };
    // The target index applies to the list after the member was taken out. Moving 0 to 2 in ABC
    // leaves BC, and A then goes in at 2, giving BCA; moving 2 to 0 gives CAB.
    struct Move {
        int from, to;
        const char *result;
    };
    for (const Move &m : {Move{0, 2, "BCA"}, Move{2, 0, "CAB"}, Move{1, 1, "ABC"}, Move{0, 1, "BAC"}}) {
        reset();
        list->move(m.from, m.to);
        EXPECT_EQ(names(), QLatin1String(m.result)) << m.from << "->" << m.to;
    }

    reset();
    list->insert(0)->setSQLText(QStringLiteral("Z"));
    // An index of -1 appends. The list is ZABC at this point, so E becomes the fifth member, and
    // the next insertion at 5 equals the count.
    list->insert(-1)->setSQLText(QStringLiteral("E"));
    list->insert(5)->setSQLText(QStringLiteral("F")); // at count: appends
    EXPECT_EQ(names(), QStringLiteral("ZABCEF"));
    list->removeAt(0);
    EXPECT_EQ(names(), QStringLiteral("ABCEF"));

    // A member of another list is left alone, in both lists.
    KTBSubModelSQLInfo *foreign = info->postSQLInfos()->add();
    // Removing goes by the object and not by its contents, and a member that is not in the list is
    // ignored without an error.
    list->remove(foreign);
    EXPECT_EQ(list->count(), 5);
    EXPECT_EQ(info->postSQLInfos()->indexOf(foreign), 0);
    list->remove(list->item(1));
    EXPECT_EQ(names(), QStringLiteral("ACEF"));

    // Four members are left, so 0 to 3 are valid for item(), removeAt() and both ends of move().
    // insert() also takes -1 and 4, which is why its bad index is count + 1.
    const int count = list->count();
    for (auto bad : std::initializer_list<std::function<void()>>{
             [&] { list->item(-1); }, [&] { list->item(count); }, [&] { list->removeAt(count); },
             [&] { list->move(0, count); }, [&] { list->move(-2, 0); }, [&] { list->insert(count + 1); }}) {
        const Raised r = raised(bad);
        EXPECT_EQ(r.code, 50);
        EXPECT_EQ(r.message, QStringLiteral("Index access out of bound"));
    }
    EXPECT_EQ(list->count(), count); // the refused insert left nothing behind
}

TEST_F(SubModelInfoTest, ParametersByCode)
{
    KTBSubModelParameters *params = info->parameters();
    // The constructor trims the code, and the value starts out null although the type is already
    // set.
    auto *rate = new KTBSubModelParameter(params, QStringLiteral(" Rate "), edtFloat);
    params->add(rate);
    EXPECT_EQ(rate->code(), QStringLiteral("Rate"));
    EXPECT_EQ(rate->dataType(), edtFloat);
    EXPECT_TRUE(params->isNull(QStringLiteral("rate")));
    // Codes are compared without regard to case but as a whole: "RATE" finds the parameter, while
    // the prefix "Rat" does not.
    EXPECT_EQ(params->indexOfCode(QStringLiteral("rate")), 0);
    EXPECT_EQ(params->find(QStringLiteral("RATE")), rate);
    EXPECT_EQ(params->find(QStringLiteral("Rat")), nullptr);

    // The text is converted to the parameter's own type, so a float parameter given "1.5" answers
    // both as the number and as text.
    params->setAsString(QStringLiteral("Rate"), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(params->asFloat(QStringLiteral("rate")), 1.5);
    EXPECT_EQ(params->asString(QStringLiteral("rate")), QStringLiteral("1.5"));
    params->setIsNull(QStringLiteral("Rate"), true);
    EXPECT_TRUE(params->isNull(QStringLiteral("Rate")));

    for (auto bad : std::initializer_list<std::function<void()>>{
             [&] { params->parameter(QStringLiteral("Tax")); }, [&] { params->asString(QStringLiteral("Tax")); },
             [&] { params->setAsInteger(QStringLiteral("Tax"), 1); }}) {
        // The message carries the code that was asked for. Reading, writing and parameter() itself
        // refuse an unknown code in the same way, whereas find() returns null.
        const Raised r = raised(bad);
        EXPECT_EQ(r.code, -1);
        EXPECT_EQ(r.message, QStringLiteral("Parameter [Tax] does not exist"));
    }

    // A new type gives a new null value; the old one is released.
    params->setAsFloat(QStringLiteral("Rate"), 3.0);
    IKXPData *old = rate->value();
    // The extra reference keeps the old value alive across the type change. When Release() then
    // returns 0, the test held the last reference, so the parameter had given up its own.
    old->AddRef();
    rate->setDataType(edtString);
    EXPECT_EQ(old->Release(), 0u);
    EXPECT_EQ(rate->dataType(), edtString);
    EXPECT_TRUE(rate->value()->isNull());

    // A type without a factory is refused and the parameter keeps its value.
    IKXPData *kept = rate->value();
    EXPECT_EQ(raised([&] { rate->setDataType(200); }).message, QStringLiteral("Data type [200] has not been registered"));
    // The pointers are compared, so the very same value object must still be in place, not an
    // equal new one.
    EXPECT_EQ(rate->value(), kept);

    // edtUnknown makes no value: the parameter has none, and its value operations say so.
    rate->setDataType(edtUnknown);
    EXPECT_EQ(rate->value(), nullptr);
    EXPECT_EQ(rate->dataType(), edtUnknown);
    // The two roads differ when there is no value: the parameter's own asString() gives an empty
    // text, while the list's isNull() raises code 52.
    EXPECT_EQ(rate->asString(), QString());
    EXPECT_EQ(raised([&] { params->isNull(QStringLiteral("Rate")); }).code, 52);
}

TEST_F(SubModelInfoTest, StreamRoundTrip)
{
    fill(info);
    const QByteArray bytes = streamOf(info);

    CKTBSubModelInfo *copy = newInfo();
    // The copy starts with a parameter and a version of its own. Loading must drop the parameter,
    // so that 3 remain and not 4, but leave the version alone.
    copy->parameters()->add(new KTBSubModelParameter(copy->parameters(), QStringLiteral("Old"), edtInteger));
    copy->setVersion(1);
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    copy->loadFromStream(&in);
    // The loader has to use up the whole stream; bytes left over would mean that writer and reader
    // disagree on the layout.
    EXPECT_TRUE(in.atEnd());

    EXPECT_EQ(streamOf(copy), bytes);
    EXPECT_EQ(copy->ID(), QStringLiteral("子模型A"));
    EXPECT_EQ(copy->version(), 1); // not part of the stream
    KTBSubModelParameters *params = copy->parameters();
    ASSERT_EQ(params->count(), 3);
    EXPECT_EQ(params->item(0)->dataType(), edtFloat);
    EXPECT_DOUBLE_EQ(params->asFloat(QStringLiteral("Rate")), 0.25);
    EXPECT_EQ(params->asInteger(QStringLiteral("Count")), 7);
    EXPECT_TRUE(params->isNull(QStringLiteral("Name")));
    EXPECT_EQ(copy->preSQLInfos()->item(0)->description(), QStringLiteral(" clean up "));
    EXPECT_EQ(copy->preSQLInfos()->item(0)->SQLText(), QStringLiteral("delete from T"));
    EXPECT_EQ(copy->postSQLInfos()->count(), 1);
    EXPECT_TRUE(copy->tableInfos()->forceForeignKey());
    EXPECT_EQ(copy->tableInfos()->item(0)->fieldInfos()->item(0)->displayName(), QStringLiteral("单价"));
    EXPECT_EQ(copy->extPropDefs()->text(), info->extPropDefs()->text());
    copy->Release();

    // The text form carries every byte, zero bytes included.
    const QString text = info->saveToStreamText();
    // One character stands for one byte, so the lengths agree. U+4E00 does not fit into a byte,
    // and a text holding it is refused with the configuration unchanged.
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_TRUE(text.contains(QChar(0)));
    CKTBSubModelInfo *fromText = newInfo();
    fromText->loadFromStreamText(text);
    EXPECT_EQ(streamOf(fromText), bytes);
    EXPECT_NE(raised([&] { fromText->loadFromStreamText(QStringLiteral("\u4E00")); }).code, 0);
    EXPECT_EQ(streamOf(fromText), bytes);
    fromText->Release();
}

TEST_F(SubModelInfoTest, BadStreamsRaiseAndLeaveTheConfigurationAsItWas)
{
    fill(info);
    const QByteArray good = streamOf(info);
    CKTBSubModelInfo *target = newInfo();
    // The target holds something other than the source, so even a partly applied load would show
    // up in its bytes.
    target->setID(QStringLiteral("keep"));
    target->postSQLInfos()->add()->setSQLText(QStringLiteral("keep"));
    const QByteArray before = streamOf(target);

    // Every truncation of a valid stream.
    for (int length = 0; length < good.size(); ++length) {
        QBuffer in;
        in.setData(good.left(length));
        in.open(QIODevice::ReadOnly);
        // ASSERT ends the test at the first bad length; otherwise one mistake could be reported
        // again for each further length.
        ASSERT_NE(raised([&] { target->loadFromStream(&in); }).code, 0) << "length " << length;
        ASSERT_EQ(streamOf(target), before) << "length " << length;
    }

    // A huge count with nothing behind it, and a data type no factory serves.
    QBuffer hugeCount;
    hugeCount.open(QIODevice::ReadWrite);
    writeShortStrToStream(&hugeCount, QStringLiteral("id"), false);
    writeToStream(&hugeCount, 0);
    // This is 2147483647, the largest signed 32-bit number. The loader must report damage when the
    // members are not there, and must do so for -1 in the other stream too.
    writeToStream(&hugeCount, 0x7FFFFFFF);
    QBuffer negativeCount;
    negativeCount.open(QIODevice::ReadWrite);
    writeShortStrToStream(&negativeCount, QStringLiteral("id"), false);
    writeToStream(&negativeCount, -1);
    for (QBuffer *bad : {&hugeCount, &negativeCount}) {
        // Writing left the position at the end of the buffer, so it has to go back to the start
        // before loading.
        bad->seek(0);
        const Raised r = raised([&] { target->loadFromStream(bad); });
        EXPECT_EQ(r.message, QStringLiteral("Sub-model configuration stream is damaged or ends early"));
        EXPECT_EQ(streamOf(target), before);
    }
    target->Release();
}

TEST_F(SubModelInfoTest, SequentialDevicesAreReadExactlyOnce)
{
    fill(info);
    const QByteArray good = streamOf(info);
    CKTBSubModelInfo *target = newInfo();

    // A sequential device cannot be rewound, so a loader that read ahead into "tail" could not
    // give the bytes back, and consumed() would exceed the configuration's size.
    SequentialDevice whole(good + "tail");
    target->loadFromStream(&whole);
    EXPECT_EQ(whole.consumed(), good.size()); // what follows the configuration stays unread
    EXPECT_EQ(streamOf(target), good);

    target->setID(QStringLiteral("keep"));
    const QByteArray before = streamOf(target);
    // Three bytes short, the load fails only near the end, after almost everything has been read,
    // and the target must still be unchanged.
    SequentialDevice cut(good.left(good.size() - 3));
    EXPECT_NE(raised([&] { target->loadFromStream(&cut); }).code, 0);
    EXPECT_EQ(streamOf(target), before);
    target->Release();
}

TEST_F(SubModelInfoTest, XMLTextThatDoesNotParseIsRefused)
{
    fill(info);
    const QByteArray before = streamOf(info);
    // Both elements are opened and never closed, so the text is not well formed.
    const Raised r = raised([&] { info->loadFromXMLString(QStringLiteral("<o:SubModelInfo><c:Parameters>")); });
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("SubModelInfo configuration text is not valid XML")));
    EXPECT_EQ(streamOf(info), before);
    EXPECT_NE(raised([&] { info->fromVariant(QVariant(QStringLiteral("not xml"))); }).code, 0);
    EXPECT_EQ(streamOf(info), before);
}

// The empty subclass reuses the fixture and gives the test a suite name of its own, since the
// framework names a suite after the fixture class.
class DeepNesting : public SubModelInfoTest {};

// The document parser recurses per level: a text nested 100,000 deep is refused before it is
// built, in a child so that a parser that recursed could only end that one.
TEST_F(DeepNesting, ConfigurationTextsNestedBeyondTheLimitAreRefusedInAChild)
{
    fill(info);
    const QByteArray before = streamOf(info);
    const QByteArray deep = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
    // The lambda tries both text roads and joins the two messages and the state of the
    // configuration with "|", because its result comes back as one byte array.
    const ktest::KChildRun run = ktest::runInChild([&] {
        const Raised text = raised([&] { info->loadFromXMLString(QString::fromLatin1(deep)); });
        const Raised variant = raised([&] { info->fromVariant(QVariant(deep)); });
        return text.message.toUtf8() + "|" + variant.message.toUtf8() + "|" +
               QByteArray(streamOf(info) == before ? "kept" : "changed");
    });
    ASSERT_TRUE(run.finished);
    // The count is 2 because each of the two loads must name the limit in its message.
    EXPECT_EQ(run.result.count("elements nest deeper than 256 levels"), 2) << run.result.constData();
    EXPECT_TRUE(run.result.endsWith("|kept")) << run.result.constData();
}

TEST_F(SubModelInfoTest, XMLTextFormsRoundTrip)
{
    fill(info);
    // Table descriptions come back in the file's forms (a 64-bit key start); they are tested
    // with the file.
    info->tableInfos()->clear();
    const QByteArray bytes = streamOf(info);
    CKTBSubModelInfo *viaString = newInfo();
    viaString->loadFromXMLString(info->saveToXMLString());
    EXPECT_EQ(streamOf(viaString), bytes);
    CKTBSubModelInfo *viaVariant = newInfo();
    viaVariant->fromVariant(info->toVariant());
    EXPECT_EQ(streamOf(viaVariant), bytes);

    // The copy lives in another list of another configuration; assign() takes over the contents of
    // the source.
    KTBSubModelSQLInfo *copy = viaVariant->postSQLInfos()->add();
    copy->assign(info->preSQLInfos()->item(0));
    EXPECT_EQ(copy->description(), info->preSQLInfos()->item(0)->description());
    EXPECT_EQ(copy->SQLText(), QStringLiteral("delete from T"));
    viaString->Release();
    viaVariant->Release();
}

class SubModelBeyondBasicPlane : public SubModelInfoTest {};

// Qt's DOM parser keeps only the low 16 bits of a character reference (&#x20000; read as U+0000):
// a configuration text, variant or file reads a character beyond the basic plane whether it is
// written as itself, as a hexadecimal or as a decimal reference, in an attribute or in content.
TEST_F(SubModelBeyondBasicPlane, EveryTextRoadKeepsTheCharacter)
{
    const QString wide = QString::fromUcs4(U"\U00020000");
    const QString kanji = QString::fromUcs4(U"\U00020BB7");
    fill(info);
    info->tableInfos()->clear();
    info->setID(QStringLiteral("M") + wide + kanji);
    info->preSQLInfos()->item(0)->setDescription(kanji + QStringLiteral(" clean ") + wide);
    info->extPropDefs()->items(0)->setValue(wide);
    const QByteArray expected = streamOf(info);
    const QString written = info->saveToXMLString();
    // The writer must put out the character itself. Otherwise the replacements below would find
    // nothing, and the three spellings would be the same text.
    ASSERT_TRUE(written.contains(wide)) << written.toStdString();
    // Hexadecimal 20BB7 is decimal 134071. Cut to 16 bits it would come back as U+0BB7, so a lost
    // upper part changes the ID and the bytes compared below.
    const QString spellings[] = {
        written,
        QString(written).replace(wide, QStringLiteral("&#x20000;")).replace(kanji, QStringLiteral("&#x20bb7;")),
        QString(written).replace(wide, QStringLiteral("&#131072;")).replace(kanji, QStringLiteral("&#134071;")),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    for (const QString &text : spellings) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        // Closing writes out what is still buffered, so the file road reads the complete text.
        file.close();
        const std::function<void(CKTBSubModelInfo *)> roads[] = {
            [&](CKTBSubModelInfo *to) { to->loadFromXMLString(text); },
            [&](CKTBSubModelInfo *to) { to->fromVariant(QVariant(text.toUtf8())); },
            [&](CKTBSubModelInfo *to) { KTBSubModelCfgXML().loadFromFile(path, to); },
        };
        int road = 0;
        for (const auto &load : roads) {
            // Each road loads into a fresh configuration, so what an earlier road read cannot hide
            // a failure of this one.
            CKTBSubModelInfo *read = newInfo();
            load(read);
            EXPECT_EQ(read->ID(), info->ID()) << "road " << road << ": " << text.toStdString();
            EXPECT_EQ(streamOf(read), expected) << "road " << road << ": " << text.toStdString();
            read->Release();
            ++road;
        }
    }
}
} // namespace

} // namespace ktbsubmodelinfo_test
