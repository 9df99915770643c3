/*
 * Exercises an ordered list of code and value pairs: lookup, editing, XML storage and copying,
 * then the same list seen through its wrapper classes. Tests fill a list with a helper and read it
 * back by position, by code or as one joined text. The wrappers work on the list they are given,
 * so a change made through them is visible in the list itself.
 */
#include "krtextprops.h"
#include "krtwrappers.h"
#include "kvnxml/kvnxml.h"
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtextprops_test {

void fill(CKRTExtProps &props, std::initializer_list<std::pair<const char *, const char *>> items)
{
    for (const auto &item : items) {
        CKRTExtProp *p = props.add();
        p->setCode(QString::fromUtf8(item.first));
        p->setValue(QString::fromUtf8(item.second));
    }
}

TEST(KrtApiBaseExtProps, CodesAreTrimmedValuesKeptAndLookupTakesTheLastOfAnyCase)
{
    CKRTExtProps props;
    fill(props, {{" a ", " v "}, {"B", "1"}, {"b", "2"}});
    EXPECT_EQ(props.itemObjs(0)->code(), QStringLiteral("a"));
    EXPECT_EQ(props.itemObjs(0)->value(), QStringLiteral(" v "));
    // Codes B and b are equal for lookup, and the later position 2 wins over 1.
    EXPECT_EQ(props.indexOf(QStringLiteral("B")), 2);
    EXPECT_EQ(props.indexOf(QStringLiteral("b")), 2);
    EXPECT_EQ(props.indexOf(QStringLiteral("c")), -1);
    EXPECT_EQ(props.find(QStringLiteral("B")), props.itemObjs(2));
    EXPECT_EQ(props.extPropByName(QStringLiteral("none")), nullptr);
    // Removal picks the same entry as lookup, so b=2 goes and B=1 becomes the match.
    props.remove(QStringLiteral("B"));
    EXPECT_EQ(props.count(), 2);
    EXPECT_EQ(props.find(QStringLiteral("b"))->value(), QStringLiteral("1"));
}

TEST(KrtApiBaseExtProps, TextInsertMoveAndIndexErrors)
{
    CKRTExtProps props;
    EXPECT_EQ(props.text(), QString());
    fill(props, {{"a", "1"}, {"b", ""}});
    EXPECT_EQ(props.text(), QStringLiteral("a=1 | b="));
    props.insert(0)->setCode(QStringLiteral("first"));
    props.insert(-1)->setCode(QStringLiteral("last"));
    // Inserting at 0 and then at -1, which appends, gives first, a, b, last; moving 0 to 2 makes
    // it a, b, first, last.
    props.move(0, 2);
    QStringList codes;
    for (int i = 0; i < props.count(); ++i)
        codes << props[i]->code();
    EXPECT_EQ(codes, (QStringList{"a", "b", "first", "last"}));
    EXPECT_THROW(props.items(4), std::out_of_range);
    EXPECT_THROW(props.Delete(-1), std::out_of_range);
    props.Delete(0);
    EXPECT_EQ(props.count(), 3);
}

TEST(KrtApiBaseExtProps, XmlRoundTripReadsEveryChildAndAssignKeepsTheTag)
{
    CKRTExtProps source;
    source.setTag(5);
    fill(source, {{"单位", "米"}, {"k", ""}});
    QDomDocument doc = createXMLDocument(true, true);
    QDomElement root = doc.createElement(QStringLiteral("ExtProps"));
    doc.appendChild(root);
    source.saveToXMLNode(root);
    EXPECT_EQ(root.firstChildElement().tagName(), QStringLiteral("ExtProp"));
    // An empty value is stored by leaving the attribute out, and loading turns its absence back
    // into empty text.
    EXPECT_FALSE(root.lastChildElement().hasAttribute(QStringLiteral("Value")));
    // The tag name is not checked on loading: this child comes back as x with an empty value.
    root.appendChild(doc.createElement(QStringLiteral("Other"))).toElement().setAttribute(QStringLiteral("Code"), QStringLiteral("x"));

    CKRTExtProps loaded;
    // This entry must vanish, since loading replaces the content instead of adding to it.
    fill(loaded, {{"old", "1"}});
    loaded.loadFromXMLNode(root);
    EXPECT_EQ(loaded.text(), QStringLiteral("单位=米 | k= | x="));

    CKRTExtProps receiver;
    receiver.setTag(9);
    // assign copies the entries but leaves the receiver's tag at 9, while the copy constructor
    // below takes the tag 5 over as well.
    receiver.assign(source);
    EXPECT_EQ(receiver.tag(), 9);
    EXPECT_EQ(receiver.text(), source.text());

    CKRTExtProps copy(source);
    EXPECT_EQ(copy.tag(), 5);
    EXPECT_NE(copy.itemObjs(0), source.itemObjs(0));
    EXPECT_EQ(copy.text(), source.text());
}

TEST(KrtApiBaseExtProps, WrappersForwardAndBothIndexFormsReachOneSlot)
{
    CKRTExtProps props;
    fill(props, {{"a", "1"}, {"b", "2"}});
    KRTExtPropDefs defs(&props);
    EXPECT_EQ(defs.count(), 2);
    EXPECT_EQ(static_cast<IKRTExtPropDef *>(defs.items(1)), static_cast<IKRTExtPropDef *>(defs[1]));
    KRTExtPropDef def = defs.insert(0);
    def.setCode(QStringLiteral(" z "));
    def.setTag(3);
    EXPECT_EQ(props.itemObjs(0)->code(), QStringLiteral("z"));
    EXPECT_EQ(defs.find(QStringLiteral("Z")).tag(), 3);
    EXPECT_TRUE(defs.extPropByName(QStringLiteral("none")).isNull());
    void *queried = nullptr;
    EXPECT_EQ(static_cast<IUnknown *>(static_cast<IKRTExtPropDefs *>(&props))->QueryInterface(IID_IKRTExtPropDefs, &queried), S_OK);
    EXPECT_EQ(queried, static_cast<IKRTExtPropDefs *>(&props));
}

} // namespace krtextprops_test
