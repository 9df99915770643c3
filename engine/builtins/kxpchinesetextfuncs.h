#pragma once
// Display texts of numbers and date-times: Chinese numerals, capital money amounts, Chinese
// dates, and numbers and date-times formatted by a picture pattern. Catalog "String Function",
// String results.
#include "kxpstringfuncs.h"

class CKXPCustomData;

#define K_CHINESE_TEXT_FUNC(Class)                                                                  \
    class Class : public CKXPStringCustomFunc {                                                    \
    public:                                                                                        \
        QString name() override;                                                                   \
        QString description() override;                                                            \
        QString paramProposal() override;                                                          \
        int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;                        \
        void doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result) override;       \
                                                                                                   \
    protected:                                                                                     \
        HRESULT _QueryInterface(REFIID iid, void **out) override;                                  \
    };                                                                                             \
    K_DECLARE_BUILTIN_FACTORY(Class)

K_CHINESE_TEXT_FUNC(CKXPFormatFloatFunc)
// Shadowed by the date family's FormatDateTime (same name and types, registered earlier); it
// shows only in the function lists.
K_CHINESE_TEXT_FUNC(CKXPFormatDateTimeFunc2)
K_CHINESE_TEXT_FUNC(CKXPCHNNumFunc)
K_CHINESE_TEXT_FUNC(CKXPCHNDateTimeFunc)
K_CHINESE_TEXT_FUNC(CKXPRMBNumFunc)

#undef K_CHINESE_TEXT_FUNC

// The texts behind CHNDateTime and RMBNum.
QString chnDateTimeText(double value);
QString rmbNumText(double amount);
