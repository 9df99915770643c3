#pragma once
// Message texts of the data layer (untranslated source texts, translated when raised through
// krtconst::message).

namespace krtdatamsg {

extern const char *const msgDuplicateTable;
extern const char *const msgNullObject;
extern const char *const msgMetaSourceType;
extern const char *const msgTableWithoutSource;
extern const char *const msgBadFieldDataType;
extern const char *const msgSortFieldEmpty;
extern const char *const msgSortFieldInvalid;
extern const char *const msgSortFieldBlob;

} // namespace krtdatamsg
