#include "krtdatamessages.h"
#include <QtGlobal>

namespace krtdatamsg {

const char *const msgDuplicateTable = QT_TRANSLATE_NOOP("KRTEngine", "已经存在表%s,报表定义中表名不能重复");
const char *const msgNullObject = QT_TRANSLATE_NOOP("KRTEngine", "不能访问一个为空的对象！");
const char *const msgMetaSourceType =
    QT_TRANSLATE_NOOP("KRTEngine", "TKRTMetaDataStore添加的DataSource类型必须是TKRTMetaDataSource");
const char *const msgTableWithoutSource = QT_TRANSLATE_NOOP("KRTEngine", "报表表%s没有数据源");
const char *const msgBadFieldDataType = QT_TRANSLATE_NOOP("KRTEngine", "数据源字段[%s]的数据类型非法");
const char *const msgSortFieldEmpty = QT_TRANSLATE_NOOP("KRTEngine", "排序字段名不能为空");
const char *const msgSortFieldInvalid = QT_TRANSLATE_NOOP("KRTEngine", "排序字段名[%s]非法");
const char *const msgSortFieldBlob =
    QT_TRANSLATE_NOOP("KRTEngine", "排序字段名[%s]非法，Blob和Table类型的字段不允许排序");

} // namespace krtdatamsg
