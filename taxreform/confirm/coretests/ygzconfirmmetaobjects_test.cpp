// The pages' meta objects: class names, the one signal first, the two slots after it with their
// access and argument names, and nothing else declared.
#include "confirm/viewygzconfirm_hlj.h"
#include "confirm/viewygzconfirmcommon.h"
#include "confirm/viewygzconfirmgs.h"
#include "confirm/viewygzconfirmhub.h"
#include "confirm/viewygzconfirmsx.h"
#include "confirm/viewygzconfirmxj.h"
#include <QMetaMethod>
#include <QMetaObject>
#include <gtest/gtest.h>

namespace ygzconfirmmetaobjects_test {

TEST(TaxReformConfirmMetaObjects, SignalThenSlotsInOrderAndAccess)
{
    const struct {
        const QMetaObject *meta;
        const char *name;
        QMetaMethod::Access slotAccess;
    } cases[] = {{&ViewYGZConfirmCommon::staticMetaObject, "ViewYGZConfirmCommon", QMetaMethod::Protected},
                 {&ViewYGZConfirmSX::staticMetaObject, "ViewYGZConfirmSX", QMetaMethod::Private},
                 {&ViewYGZConfirm_HLJ::staticMetaObject, "ViewYGZConfirm_HLJ", QMetaMethod::Protected},
                 {&ViewYGZConfirmGS::staticMetaObject, "ViewYGZConfirmGS", QMetaMethod::Protected},
                 {&ViewYGZConfirmHUB::staticMetaObject, "ViewYGZConfirmHUB", QMetaMethod::Protected},
                 {&ViewYGZConfirmXJ::staticMetaObject, "ViewYGZConfirmXJ", QMetaMethod::Protected}};
    for (const auto &c : cases) {
        const QMetaObject *meta = c.meta;
        EXPECT_STREQ(meta->className(), c.name);
        EXPECT_EQ(meta->superClass(), &QWidget::staticMetaObject) << c.name;
        EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 3) << c.name;
        EXPECT_EQ(meta->propertyCount(), meta->propertyOffset()) << c.name;
        EXPECT_EQ(meta->enumeratorCount(), meta->enumeratorOffset()) << c.name;
        EXPECT_EQ(meta->classInfoCount(), meta->classInfoOffset()) << c.name;
        const QMetaMethod signal = meta->method(meta->methodOffset());
        EXPECT_EQ(signal.methodSignature(), QByteArray("sig_finished()")) << c.name;
        EXPECT_EQ(signal.methodType(), QMetaMethod::Signal) << c.name;
        EXPECT_EQ(signal.access(), QMetaMethod::Public) << c.name;
        const QMetaMethod text = meta->method(meta->methodOffset() + 1);
        EXPECT_EQ(text.methodSignature(), QByteArray("onTextChanged(QString)")) << c.name;
        EXPECT_EQ(text.parameterNames(), QList<QByteArray>({"text"})) << c.name;
        const QMetaMethod start = meta->method(meta->methodOffset() + 2);
        EXPECT_EQ(start.methodSignature(), QByteArray("onStart()")) << c.name;
        for (const QMetaMethod &slot : {text, start}) {
            EXPECT_EQ(slot.methodType(), QMetaMethod::Slot) << c.name;
            EXPECT_EQ(slot.access(), c.slotAccess) << c.name;
            EXPECT_EQ(slot.returnType(), int(QMetaType::Void)) << c.name;
        }
    }
}

} // namespace ygzconfirmmetaobjects_test
