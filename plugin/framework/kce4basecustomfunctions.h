#pragma once
// The base of every pricing function and the helpers through which a function reaches the
// model behind a field-valued argument.
#include "framework/kxpcustomfunction.h"

struct IKTBField;

class TKCE4CustomFunc : public TKXPCustomFunction {
public:
    QString GetCategory() override { return QStringLiteral("KCE4"); }
};

// The model field behind a provider-typed argument: the value's provider object asked for
// IKTBField; none when it offers no field.
TIntf<IKTBField> GetParamField(IKXPNode *node);
// The same query on a provider object the caller holds; none for none.
TIntf<IKTBField> ObjectToField(IUnknown *object);
