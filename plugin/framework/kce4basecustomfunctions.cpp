#include "framework/kce4basecustomfunctions.h"

#include "ktbfieldinterfaces.h"

#include <exception>

TIntf<IKTBField> ObjectToField(IUnknown *object)
{
    if (!object)
        return TIntf<IKTBField>();
    void *field = nullptr;
    if (object->QueryInterface(IID_IKTBField, &field) != S_OK)
        return TIntf<IKTBField>();
    return TIntf<IKTBField>::Adopt(static_cast<IKTBField *>(field));
}

TIntf<IKTBField> GetParamField(IKXPNode *node)
{
    TIntf<IKXPData> data = TIntf<IKXPData>::Adopt(node->data());
    if (!data)
        return TIntf<IKTBField>();
    // The engine hands the provider out as an interface; its raw pointer is the engine's own
    // object, which a library outside the engine cannot query. A value that holds no object
    // refuses the question.
    TIntf<IUnknown> provider;
    try {
        provider = TIntf<IUnknown>::Adopt(data->asInterface());
    } catch (const std::exception &) {
        return TIntf<IKTBField>();
    }
    return ObjectToField(provider.get());
}
