// The pages' meta objects: class names, the one signal first, the two slots after it with their
// access and argument names, and nothing else declared.
#include "confirm/viewygzconfirm.h"
#include "confirm/viewygzconfirm_hlj.h"
#include "confirm/viewygzconfirmcommon.h"
#include "confirm/viewygzconfirmcq.h"
#include "confirm/viewygzconfirmgs.h"
#include "confirm/viewygzconfirmhub.h"
#include "confirm/viewygzconfirmsx.h"
#include "confirm/viewygzconfirmxj.h"
#include "confirm/viewygzconfirmgd.h"
#include "confirm/viewygzconfirmhb.h"
#include "confirm/viewygzconfirmln.h"
#include "confirm/viewygzconfirmsd.h"
#include "confirm/viewygzconfirmyn.h"
#include <QMetaMethod>
#include <QMetaObject>
#include <gtest/gtest.h>

namespace ygzconfirmmetaobjects_test {

TEST(TaxReformConfirmMetaObjects, SignalThenSlotsInOrderAndAccess)
{
    const auto P = QMetaMethod::Protected;
    const struct {
        const QMetaObject *meta;
        const char *name;
        QList<const char *> slots;
        QList<QMetaMethod::Access> access;
    } cases[] = {
        {&ViewYGZConfirmCommon::staticMetaObject, "ViewYGZConfirmCommon", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmSX::staticMetaObject, "ViewYGZConfirmSX", {"onTextChanged(QString)", "onStart()"},
         {QMetaMethod::Private, QMetaMethod::Private}},
        {&ViewYGZConfirm_HLJ::staticMetaObject, "ViewYGZConfirm_HLJ", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmGS::staticMetaObject, "ViewYGZConfirmGS", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmHUB::staticMetaObject, "ViewYGZConfirmHUB", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmXJ::staticMetaObject, "ViewYGZConfirmXJ", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmGD::staticMetaObject, "ViewYGZConfirmGD", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmHB::staticMetaObject, "ViewYGZConfirmHB", {"onTextChanged(QString)", "onStart()"},
         {QMetaMethod::Private, QMetaMethod::Private}},
        {&ViewYGZConfirmLN::staticMetaObject, "ViewYGZConfirmLN", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmYN::staticMetaObject, "ViewYGZConfirmYN", {"onTextChanged(QString)", "onStart()"}, {P, P}},
        {&ViewYGZConfirmSD::staticMetaObject, "ViewYGZConfirmSD", {"isValid()", "onTextChanged(QString)", "onStart()"},
         {P, P, P}},
        {&ViewYGZConfirmCQ::staticMetaObject, "ViewYGZConfirmCQ", {"onStart()", "onTextChanged(QString)"},
         {QMetaMethod::Public, P}},
        {&ViewYGZConfirm::staticMetaObject, "ViewYGZConfirm", {"onStart()", "onProjectChanged()", "onTextChanged()"},
         {QMetaMethod::Public, P, P}}};
    for (const auto &c : cases) {
        const QMetaObject *meta = c.meta;
        EXPECT_STREQ(meta->className(), c.name);
        EXPECT_EQ(meta->superClass(), &QWidget::staticMetaObject) << c.name;
        EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 1 + c.slots.size()) << c.name;
        EXPECT_EQ(meta->propertyCount(), meta->propertyOffset()) << c.name;
        EXPECT_EQ(meta->enumeratorCount(), meta->enumeratorOffset()) << c.name;
        EXPECT_EQ(meta->classInfoCount(), meta->classInfoOffset()) << c.name;
        const QMetaMethod signal = meta->method(meta->methodOffset());
        EXPECT_EQ(signal.methodSignature(), QByteArray("sig_finished()")) << c.name;
        EXPECT_EQ(signal.methodType(), QMetaMethod::Signal) << c.name;
        EXPECT_EQ(signal.access(), QMetaMethod::Public) << c.name;
        for (int i = 0; i < c.slots.size(); ++i) {
            const QMetaMethod slot = meta->method(meta->methodOffset() + 1 + i);
            EXPECT_EQ(slot.methodSignature(), QByteArray(c.slots[i])) << c.name;
            EXPECT_EQ(slot.methodType(), QMetaMethod::Slot) << c.name;
            EXPECT_EQ(slot.access(), c.access[i]) << c.name << " " << c.slots[i];
            // Only the Shandong check slot hands back a value.
            const bool check = slot.methodSignature() == QByteArray("isValid()");
            EXPECT_EQ(slot.returnType(), int(check ? QMetaType::Bool : QMetaType::Void)) << c.name;
            if (slot.parameterCount() == 1) {
                EXPECT_EQ(slot.parameterNames(), QList<QByteArray>({"text"})) << c.name;
            }
        }
    }
}

// The ratio classes carry their class names, and the managers answer casts to their mix-in.
TEST(TaxReformConfirmMetaObjects, RatioClassesAndTheirCasts)
{
    EXPECT_STREQ(YGZ::YGZRatioSelector::staticMetaObject.className(), "YGZ::YGZRatioSelector");
    EXPECT_STREQ(YGZ::YGZRatioManager::staticMetaObject.className(), "YGZ::YGZRatioManager");
    EXPECT_STREQ(YGZRatioManagerQC::staticMetaObject.className(), "YGZRatioManagerQC");
    YGZRatioManagerQC manager;
    EXPECT_EQ(manager.qt_metacast("YGZProjectManagerBase"), static_cast<YGZProjectManagerBase *>(&manager));
    EXPECT_EQ(manager.qt_metacast("YGZ::YGZRatioManager"), static_cast<void *>(&manager));
    // The two pages that also reach their project through the mix-in.
    EXPECT_EQ(ViewYGZConfirm::staticMetaObject.superClass(), &QWidget::staticMetaObject);
    const QMetaObject &qc = YGZRatioManagerQC::staticMetaObject;
    EXPECT_EQ(qc.methodCount(), qc.methodOffset());
    EXPECT_EQ(qc.propertyCount(), qc.propertyOffset());
}

} // namespace ygzconfirmmetaobjects_test
