// The engine's and the script engine's refusals in Chinese. The engine raises English texts with
// their names filled in ("Table %s does not exist"); each known text is matched as a pattern and
// said again in Chinese with the same names, numbers and positions, in the order the English
// gives them (%1 is the first filled place, %2 the second...).
#include "kreasons.h"

#include "ktb/ktbexceptions.h"

#include <QHash>
#include <QRegularExpression>
#include <QVector>

#include <algorithm>

namespace {

// Turns the refusal texts of the data engine and the script engine into Chinese sentences through
// tables of paired texts and sets of patterns. engineReason takes off a trailing file place, then
// a cell prefix, and looks the rest up, first as an exact text and then by pattern, with the
// captured parts looked up in the same way. scriptReason splits off the line and the error kind
// and puts the detail through rules of its own. A text that is not known still yields a Chinese
// sentence, with its names or own words where the rules keep them. The engine's table is built on
// first use and not changed afterwards.
struct ReasonText {
    // The key of the entry, in UTF-8. It is compared character for character, capitals, doubled
    // blanks and closing full stops included, so tidying its wording makes the entry miss the
    // message it stands for.
    const char *english;
    // In UTF-8 too. Its %1 to %9 count the places of the English from left to right, not by the
    // digits written there. In the entry for "The field [%2] in the nested table [%1] is illegal"
    // the field name is captured first, so the Chinese has the field at %1 and the table at %2.
    const char *chinese;
};

// The engine's texts a user can meet: files, models, tables and records, values, expressions and
// the query language. %s, %d and %1..%9 in the English are filled places.
const ReasonText kEngineTexts[] = {
    // files and model documents
    {"The file is not a model file", "文件不是模型文件"},
    {"The file is not a model file: its document type declares entities", "文件不是模型文件：它的文档类型声明了实体"},
    {"InvalidBinFile", "文件不是有效的二进制模型文件"},
    {"Invalid KTB bin model file", "文件不是有效的二进制模型文件（可能已损坏或不完整）"},
    {"Model stream is too large for its format: position %s", "模型数据超出了其格式能容纳的大小（位置 %1）"},
    {"Table [%s] 's record data and the number of fields does not match", "表[%1]的记录数据与字段数不符（文件可能已损坏）"},
    {"Table %s 's Expr Field %s has invalid storage content", "表 %1 的表达式字段 %2 的存储内容无效（文件可能已损坏）"},
    {"Internal Error: uncompress failed!", "数据解压失败（文件可能已损坏或不完整）"},
    {"Invalid XML model document: %s", "XML 模型文档无效：%1"},
    {"Invalid model mode [%s] in the XML model document", "XML 模型文档中的模型模式[%1]无效"},
    {"Invalid model mode [%s] in the JSON model document", "JSON 模型文档中的模型模式[%1]无效"},
    {"Member [%s] of the JSON model document must be %s", "JSON 模型文档的成员[%1]必须是 %2"},
    {"Table schemas of the JSON model document are nested deeper than %s levels", "JSON 模型文档的表结构嵌套超过 %1 层"},
    {"A calculated field holds no calculation expression", "计算字段没有计算表达式（文件可能已损坏）"},
    {"The document declares the encoding %1, in which no model file is written", "文档声明的编码 %1 不是模型文件所用的编码（文件可能已损坏）"},
    {"Value [%s] of field [%s] is no value of its type", "字段[%2]的值[%1]不是它的类型的值（文件可能已损坏）"},
    {"Field [%s] of type %s holds %s, which only a field of another type holds", "类型为 %2 的字段[%1]含有 %3，只有别的类型的字段才有它（文件可能已损坏）"},
    {"Value [%s] of field [%s] is no truth value", "字段[%2]的值[%1]不是真假值（文件可能已损坏）"},
    {"Length [%s] of field [%s] is no length a text field has", "字段[%2]的长度[%1]不是文本字段能有的长度（文件可能已损坏）"},
    {"Precision [%s] of field [%s] is no precision a decimal field has", "字段[%2]的精度[%1]不是小数字段能有的精度（文件可能已损坏）"},
    {"The document's text is not %1 here: byte %2 is no character of it", "文档的文字在此处不是 %1 编码：第 %2 字节不是它的字符（文件可能已损坏）"},
    {"Table [%s] holds tables nested %s levels deep, and this form takes at most %s", "表[%1]的嵌套表深达 %2 层，此格式最多只能保存 %3 层"},
    {"Table schemas are nested more than %s levels deep", "表结构嵌套超过 %1 层"},
    {"No root node is found in xml document", "XML 文档中没有根节点"},
    {"Invalid configuration file", "配置文件无效"},
    {"XML Node field cannot be null", "XML 节点不能为空"},
    {"Current data version is [%s], read type is not supported", "数据版本为[%1]，不支持这种读取方式"},
    {"Invalid version number[%s]. Version number must range from 0 to 255, and shall not contain Build number",
     "版本号[%1]无效：版本号各段须在 0 到 255 之间，且不含编译号"},
    {"File %s does not exist", "文件 %1 不存在"},
    {"File %s Not Exist", "文件 %1 不存在"},
    {"File [%s] is read-only", "文件[%1]是只读的"},
    {"SubModelInfo configuration file %s does not exist", "子模型配置文件 %1 不存在"},
    {"this is not an not know encoding xml file", "XML 文件的编码无法识别"},
    {"Table text does not hold a table", "表文本中没有表"},
    {"The XML form of tables is not installed", "没有安装表的 XML 格式"},
    {"Command stream is invalid: %s", "命令流无效：%1"},
    // model, databases and tables
    {"Database[%s] does not exist", "数据库[%1]不存在"},
    {"Database %s does not exist", "数据库 %1 不存在"},
    {"Fail to find database[%s]", "找不到数据库[%1]"},
    {"Database object pointer field is null", "数据库对象为空"},
    {"Database[%s] has been added to model", "数据库[%1]已加入模型"},
    {"Database[%s] is not allowed to be deleted", "数据库[%1]不允许删除"},
    {"Database name cannot be null", "数据库名不能为空"},
    {"Database name[%s] invalid", "数据库名[%1]无效"},
    {"Database named [%s] has existed", "名为[%1]的数据库已存在"},
    {"Database alias [%s] has existed", "数据库别名[%1]已存在"},
    {"Current database[%s] is being referenced by other database; unable to be renamed", "数据库[%1]被其他数据库引用，不能改名"},
    {"Table %s does not exist", "表 %1 不存在"},
    {"Table[%s] does not exist in current database", "当前数据库中没有表[%1]"},
    {"Table[%s] does not exist in current model", "当前模型中没有表[%1]"},
    {"Table[%s] of Database[%s] does not exist", "数据库[%2]中没有表[%1]"},
    {"Table[%s] is repeated", "表[%1]重复"},
    {"Table[%s] is referenced by [%s]", "表[%1]被[%2]引用"},
    {"Table name %s invalid", "找不到表 %1（表名无效）"},
    {"Table name[%s] has existed", "表名[%1]已存在"},
    {"Table name cannot be null", "表名不能为空"},
    {"Table class[%s] has existed", "表类[%1]已存在"},
    {"Table of [%d]type cannot be created separately", "类型为[%1]的表不能单独创建"},
    {"Table[%s] has been added to a given database", "表[%1]已加入一个数据库"},
    {"Table[%s] field index[%s] invalid", "表[%1]的字段序号[%2]无效"},
    {"Master-detail relation of Table[%s] is referenced circularly in the system", "表[%1]的主从关系存在循环引用"},
    {"MasterTable not exist:[%s] in %s of[%s]", "[%3]的 %2 中的主表[%1]不存在"},
    {"Invalid FieldName:[%s] in FilterByMasterFieldNames of[%s]", "[%2]的主表过滤字段中的字段名[%1]无效"},
    {"Invalid FieldName:[%s] in %s of[%s]", "[%3]的 %2 中的字段名[%1]无效"},
    {"Need ForeignKeyFieldName:[%s] in %s of[%s]", "[%3]的 %2 中缺少外键字段名[%1]"},
    {"Embedded table name [%s] is invalid", "嵌套表名[%1]无效"},
    {"Embedded table name [%s] includes invalid record ID[%s]", "嵌套表名[%1]中的记录号[%2]无效"},
    {"The field [%2] in the nested table [%1] is illegal", "嵌套表[%2]中的字段[%1]无效"},
    {"Invalid Edit Field Name[%1] of Table[%2]", "表[%2]中没有字段[%1]"},
    {"Only temporary table can use current operation", "只有临时表能做这一操作"},
    {"There is no main key in current table", "当前表没有主键"},
    {"Filtering is only enabled for view; table cannot execute this operation", "只有视图能过滤，表不能做这一操作"},
    // records and fields
    {"Record ID[%s] has existed", "记录号[%1]已存在"},
    {"Record of ID=%s has existed", "记录号为 %1 的记录已存在"},
    {"Record number[%d] invalid", "记录序号[%1]无效"},
    {"No.%d record does not belong to current type", "第 %1 条记录不属于当前类型"},
    {"Record of Table[%s] ID=%s has sub-table record", "表[%1]中记录号为 %2 的记录有子表记录"},
    {"Record of Table [%s] ID=%s cannot be deleted", "表[%1]中记录号为 %2 的记录不能删除"},
    {"Record does not exist in View", "视图中没有这条记录"},
    {"Record is not matched with table", "记录与表不符"},
    {"Record is not the same Model", "记录不属于同一个模型"},
    {"Record insertion table is not matched with creation table", "插入记录的表与创建记录的表不符"},
    {"Record has existed in table; it's not allowed to insert again", "记录已在表中，不能再次插入"},
    {"Record interface cannot be null", "记录不能为空"},
    {"Illegal record ID [%1]", "记录号[%1]无效"},
    {"It's not allowed to delete record in attribute table", "属性表中的记录不能删除"},
    {"Not Allowed to Insert Record into Attribute Table", "属性表中不能插入记录"},
    {"Insertion pos error, can not find insert position", "找不到插入位置"},
    {"Field[%s] of No.%d record in Table[%s] cannot be null", "表[%3]第 %2 条记录的字段[%1]不能为空"},
    {"Value of field[%s] of No.%d record in Table[%s] are not unique", "表[%3]第 %2 条记录的字段[%1]的值不唯一"},
    {"Table[%s] field[%s] value is not unique", "表[%1]字段[%2]的值不唯一"},
    {"Content in current field[%s] cannot be changed", "字段[%1]的内容不能修改"},
    {"The field value corresponding to the field name [%s] illegal", "字段[%1]的值无效"},
    {"Null status and DataIsNull status of Field[%s] are not matched", "字段[%1]的空值状态不一致"},
    {"Value cannot be directly assigned to fields of nested table", "嵌套表的字段不能直接赋值"},
    {"This operation is not allowed in current field type", "当前字段类型不允许这一操作"},
    {"The operation is disabled for current data type", "当前数据类型不允许这一操作"},
    {"Non-null is not allowed to be set", "不允许设为非空"},
    {"Non foreign key field cannot be GetMasterRecord", "非外键字段没有主记录"},
    {"Code[%s] is not foreign key field", "代码[%1]不是外键字段"},
    {"Field value[%3] of [%1] table foreign key field [%2] does not exist in master table", "表[%2]外键字段[%3]的值[%1]在主表中不存在"},
    {"Circular reference of field value [%d] of [%s]table foreign key field[%s]", "表[%2]外键字段[%3]的值[%1]循环引用"},
    {"Master key value must be equal to or greater than %s", "主键值必须大于或等于 %1"},
    {"Field code conflict", "字段代码冲突"},
    {"Field name %s is repeated", "字段名 %1 重复"},
    {"Field name does not match with number of field value", "字段名与字段值的个数不符"},
    {"Number of field names and value are not matched", "字段名与值的个数不符"},
    {"Sorting field cannot be null", "排序字段不能为空"},
    {"Sorting field name [%s] is invalid", "排序字段名[%1]无效"},
    {"Sorting field name [%s] is invalid, sorting is disabled for Blob and Table type field", "排序字段名[%1]无效：二进制和表类型的字段不能排序"},
    {"Views have not been sorted", "视图还没有排序"},
    {"Current table has row reference macro; sorting is disabled", "当前表有行引用宏，不能排序"},
    // values
    {"Invalid integer [%s]", "[%1]不是有效的整数"},
    {"Illegal floating number [%s]", "[%1]不是有效的数字"},
    {"Invalid Boolean value[%s]", "[%1]不是有效的逻辑值"},
    {"Invalid value[%s]", "值[%1]无效"},
    {"Invalid date format[%s]", "[%1]不是有效的日期"},
    {"Invalid Enumeration [%s]", "枚举值[%1]无效"},
    {"Enumeration value[%d] does not exist", "枚举值[%1]不存在"},
    {"Value out of bounds; must be in the range of [%d, %d]", "值超出范围，必须在 %1 到 %2 之间"},
    {"Length of character string exceeds defined value[%d]", "字符串长度超过了规定的 %1"},
    {"Length of character string must be less than or equal to 255", "字符串长度不能超过 255"},
    {"Decimal digits value is in the range of [0, %d]", "小数位数必须在 0 到 %1 之间"},
    {"Number of floating points is out of bounds", "小数位数超出范围"},
    {"Data type does not match", "数据类型不符"},
    {"Types dosn`t match", "类型不符"},
    {"Invalid data type", "数据类型无效"},
    {"Data value invalid", "数据值无效"},
    {"Data type [%d] made no value", "数据类型[%1]没有值"},
    {"Does not support the type of variable data type %d", "不支持数据类型 %1"},
    {"Comparative data type invalid", "比较的数据类型无效"},
    {"Data type of expression result invalid", "表达式结果的数据类型无效"},
    {"Result data type must be Boolean", "结果必须是逻辑值"},
    {"Start index[%d] out of bounds", "起始序号[%1]超出范围"},
    {"End index[%d] out of bounds", "结束序号[%1]超出范围"},
    {"Index access out of bound", "序号超出范围"},
    {"Index [%s] out of bound", "序号[%1]超出范围"},
    {"List index out of bounds (%d)", "列表序号 %1 超出范围"},
    {"List of index values ?\?[%d] invalid", "列表序号[%1]无效"},
    {"invalid vector<T> subscript", "序号超出范围"},
    {"Divide by Zero", "除数为零"},
    {"The results overflow", "结果溢出"},
    {"Sum exceeds the range of %s", "合计超出了 %1 的范围"},
    {"Integer range [%s] holds too many items", "整数范围[%1]的项太多"},
    {"Date overflow (to between 1 and 31)", "日期超出范围（应在 1 到 31 之间）"},
    {"Error in start and end date", "起止日期有误"},
    {"'%s'' is an invalid mask at (%d)", "格式'%1'在第 %2 个字符处无效"},
    {"value can not be repeated", "值不能重复"},
    {"%s value cannot be repeated", "%1的值不能重复"},
    {"Can't repeat", "不能重复"},
    {"Cannot be null", "不能为空"},
    {"%s cannot be null", "%1不能为空"},
    {"[%s] error", "[%1]有误"},
    {"Can only contain letter/figure/underline", "只能包含字母、数字和下划线"},
    {"Can only contain letter/figure/underline/Chinese", "只能包含字母、数字、下划线和汉字"},
    {"Can start with alphabe/underline only", "只能以字母或下划线开头"},
    {"Conflict with reserved words", "与保留字冲突"},
    {"Parameter [%1] does not exist", "参数[%1]不存在"},
    {"Extended attribute code cannot be null", "扩展属性代码不能为空"},
    {"Extended attribute code[%1] is repeated", "扩展属性代码[%1]重复"},
    // states of the model
    {"This operation is not allowed", "不允许这一操作"},
    {"Command is not allowed", "不允许这一命令"},
    {"Object is nil", "对象为空"},
    {"Current operation cannot be executed in only-read mode", "只读模式下不能做这一操作"},
    {"Current operation cannot be executed in design period", "设计状态下不能做这一操作"},
    {"Current operation can be executed in design period only", "这一操作只能在设计状态下做"},
    {"Current operation can be executed in loading period only", "这一操作只能在加载时做"},
    {"Current operation can be executed in operating period only", "这一操作只能在运行状态下做"},
    {"Current operation cannot be executed in transaction processing", "事务处理中不能做这一操作"},
    {"Current operation cannot be executed in the trigger under Undo/Redo logic", "撤销或重做时的触发中不能做这一操作"},
    {"Detached table cannot be set as Operating Period", "独立的表不能设为运行状态"},
    {"Merge操作不支持", "不支持合并操作"},
    // expressions
    {"Parenthesis does not match", "括号不配对"},
    {"Invalid list constant %s", "列表常量 %1 无效"},
    {"The list item cannot be empty", "列表项不能为空"},
    {"Note separator does not match", "注释符号不配对"},
    {"Ignore suffix %s does not match with prefix %s of the resolved", "结束符号 %1 与开始符号 %2 不配对"},
    {"Illegal expression", "表达式无效"},
    {"Invalid Function Name:  %s", "函数名 %1 无效"},
    {"Invalid identifier[%s]", "标识符[%1]无效"},
    {"Invalid expression. Operand is expected", "表达式无效：这里缺少运算数"},
    {"Variable [%s] is not defined", "变量[%1]没有定义"},
    {"Variable [%s] is not assigned a value", "变量[%1]没有赋值"},
    {"Function [%s] parameter does not match", "函数[%1]的参数不符"},
    {"Expression is nested too deeply", "表达式嵌套过深"},
    {"Expression is nested deeper than %s levels", "表达式嵌套超过 %1 层"},
    {"Expression cannot be null", "表达式不能为空"},
    {"Invalid character string constant[%1]", "字符串常量[%1]无效"},
    {"Invalid date/time constant[%1]", "日期时间常量[%1]无效"},
    {"List item [%s] is not a date/time constant", "列表项[%1]不是日期时间常量"},
    {"List item [%s] is not a string constant", "列表项[%1]不是字符串常量"},
    {"Node [%s] cannot be evaluated", "[%1]无法计算"},
    {"Node has no value", "表达式的一部分没有值"},
    {"Node is not assigned a value", "表达式的一部分没有赋值"},
    {"Left sub-node of current node cannot be assigned a value", "运算符左边不能赋值"},
    {"Right sub-node of current node cannot be assigned a value", "运算符右边不能赋值"},
    {"Parameter type to Assign list must be also list", "赋给列表的值也必须是列表"},
    {"Loop Reference", "循环引用"},
    {"Code[%s] referenced in expression invalid", "表达式引用的代码[%1]无效"},
    {"Invalid Expression[%s]%s", "表达式[%1]无效%2"},
    {"Invalid reference variant[%s]", "引用的变量[%1]无效"},
    {"Macro code[%s] invalid", "宏代码[%1]无效"},
    {"Macro[%s] condition invalid", "宏[%1]的条件无效"},
    {"Row number referenced in macro code[%s] is out of bounds", "宏代码[%1]引用的行号超出范围"},
    {"There is circularly referenced custom macro occurs in custom macro expression with ID[%s]", "编号为[%1]的自定义宏的表达式中有循环引用"},
    {"Constant code cannot be null", "常量代码不能为空"},
    {"Constant code[%s] has existed", "常量代码[%1]已存在"},
    {"Constant%s value %s invalid", "常量%1的值 %2 无效"},
    {"constant%s value cannot be null", "常量%1的值不能为空"},
    {"Fail to implement method[%s]", "方法[%1]无法执行"},
    {"unknown exception", "发生了未知的错误"},
    // the query language
    {"Into sub-statement cannot be available", "这里不能用 Into 子句"},
    {"Variable %s is not defined", "变量 %1 没有定义"},
    {"Type of variable %s must be table", "变量 %1 必须是表"},
    {"Type of variable %s must be record", "变量 %1 必须是记录"},
    {"Identifier %s at %d character is invalid", "第 %2 个字符处的标识符 %1 无效"},
    {"Value corresponding to identifier %s at %d character is invalid", "第 %2 个字符处的标识符 %1 的值无效"},
    {"Identifier %s at %d character already exists", "第 %2 个字符处的标识符 %1 已存在"},
    {"Invalid Select statement: %s", "Select 语句无效：%1"},
    {"Having can just be matched with Group By", "Having 只能与 Group By 一起用"},
    {"Field is missing", "缺少字段"},
    {"Invalid Top value %s", "Top 的值 %1 无效"},
    {"Expression cannot be accompanied", "这里不能跟表达式"},
    {"Group By field %s does not exist", "Group By 的字段 %1 不存在"},
    {"Order By field %s does not exist", "Order By 的字段 %1 不存在"},
    {"Name sub-statement and Into sub-statement cannot exist simultaneously", "Name 子句与 Into 子句不能同时使用"},
    {"The statement following the In must use parentheses to seal it up", "In 后面的语句必须用括号括起来"},
    {"The statement following the Do must use parentheses to seal it up", "Do 后面的语句必须用括号括起来"},
    {"The statement following the Then must use parentheses to seal it up", "Then 后面的语句必须用括号括起来"},
    {"The statement following the Else must use parentheses to seal it up", "Else 后面的语句必须用括号括起来"},
    {"The else-statement is missing", "缺少 Else 语句"},
    {"Assignment equal sign is missing", "赋值缺少等号"},
    {"Variable declaration is missing", "缺少变量声明"},
    {"The select-statement is missing", "缺少 Select 语句"},
    {"Set sub-statement is missing", "缺少 Set 子句"},
    {"In sub-statement is missing", "缺少 In 子句"},
    {"Then sub-statement is missing", "缺少 Then 子句"},
    {"Something missing after in sub-statement", "In 子句后面缺少内容"},
    {"Invalid In sub-statement", "In 子句无效"},
    {"Do sub-statement is missing", "缺少 Do 子句"},
    {"From sub-statement is missing", "缺少 From 子句"},
    {"Where sub-statement is missing", "缺少 Where 子句"},
    {"Invalid Set sub-statement %s, equal sign is missing", "Set 子句 %1 无效：缺少等号"},
    {"Invalid Delete statement", "Delete 语句无效"},
    {"Invalid Insert statement", "Insert 语句无效"},
    {"Left and right parenthesis are missing in %s", "%1缺少左右括号"},
    {"The For statement invalid", "For 语句无效"},
    {"The IF statement invalid", "If 语句无效"},
    {"Field attribute must be enclosed in []", "字段属性必须写在 [] 中"},
    {"Invalid Create Table statement", "Create Table 语句无效"},
    {"Name of CreateTable statement group database must be consistent", "Create Table 语句中的数据库名必须一致"},
    {"Variable %s assignment type does not match", "变量 %1 赋值的类型不符"},
    {"In expression in For statement is not supported", "For 语句不支持 In 表达式"},
    {"In expression [%s] in For statements is not supported", "For 语句不支持 In 表达式[%1]"},
    {"Break statements must be followed by a blank line", "Break 语句后面必须是空行"},
    {"Continue statements must be followed by a blank line", "Continue 语句后面必须是空行"},
    {"Illegal Get statement:%s", "Get 语句无效：%1"},
    {"Variant[%s] invalid", "变量[%1]无效"},
    {"Statements are nested too deeply", "语句嵌套过深"},
    // more of the query language
    {"Invalid SQL statement", "查询语句无效"},
    {"Table name is missing in SQL statement", "查询语句中缺少表名"},
    {"Where condition valid, %s", "Where 条件无效：%1"},
    {"Having condition valid, %s", "Having 条件无效：%1"},
    {"Expression [%s] has no table to be evaluated against", "表达式[%1]没有可以计算的表"},
    {"Two tables differ in structure", "两个表的结构不同"},
    {"Union operation does not support calculation field, expression field, nested table field", "Union 不支持计算字段、表达式字段和嵌套表字段"},
    {"Aggregate of field [%s] exceeds the range of its data type", "字段[%1]的合计超出了其数据类型的范围"},
    {"Record list is not a record list of the engine", "记录列表不属于数据引擎"},
    {"Record interface is not a record of the engine", "记录不属于数据引擎"},
    // more of the files
    {"Stream block length %s exceeds the data left in the stream", "数据块长度 %1 超出了文件剩余的数据（文件可能已损坏或不完整）"},
    {"Failed to write to stream: %1", "数据写入失败：%1"},
    {"The document declares the encoding %1 but is not written in it", "文档声明的编码是 %1，但内容不是这种编码"},
    {"The file is not a model file: it holds more than %1 MB of blanks in a row", "文件不是模型文件：其中有超过 %1 MB 的连续空白"},
    {"The file is not a model file: its root element is %1", "文件不是模型文件：它的根元素是 %1"},
    {"Unknown save format %d", "未知的保存格式 %1"},
    {"Table kind [%d] cannot be read", "无法读取类型为[%1]的表"},
    {"Internal Error: compress failed!", "数据压缩失败"},
    {"Internal Error: uncompress failed! The data expand beyond %s bytes", "数据解压失败：解压后超过 %1 字节（文件可能已损坏）"},
    {"Invalid enciphered data", "加密数据无效（文件可能已损坏）"},
    {"The binary model stream is damaged or cut short", "二进制模型数据已损坏或不完整"},
    {"The binary model stream is damaged: it does not match its check", "二进制模型数据已损坏：与其校验值不符"},
    {"A record of table [%s] holds in field [%s] a text of %s characters, more than the field's %s",
     "表[%1]的一条记录在字段[%2]中的文本有 %3 个字符，超过了该字段的长度 %4（文件可能已损坏）"},
    {"The binary model stream is damaged: its stored mode %s holds no records, but the stream holds records",
     "二进制模型数据已损坏：其中保存的模式 %1 不含记录，数据中却有记录"},
    {"The enciphered content of the file is cut short", "文件的加密内容不完整"},
    {"The file is not a JSON model document: %1", "文件不是 JSON 模型文档：%1"},
    {"the file is empty", "文件是空的"},
    {"its top-level object has no object \"KTBModel\"", "最外层对象中没有 \"KTBModel\" 对象"},
    {"its object \"KTBModel\" is empty", "其中的 \"KTBModel\" 对象是空的"},
    {"Member [%s] of the JSON model document is none a model document holds", "JSON 模型文档的成员[%1]不属于模型文档"},
    {"Member [%s] of the JSON model document is given twice", "JSON 模型文档的成员[%1]出现了两次（文件可能已损坏）"},
    {"The JSON model document is of the design period, which holds no records, but table [%s] holds records",
     "JSON 模型文档标明为设计期，设计期不含记录，但表[%1]中有记录（文件可能已损坏）"},
    {"Property table [%s] of the JSON model document holds more than one record", "JSON 模型文档中属性表[%1]的记录多于一条（文件可能已损坏）"},
    {"its text is written in UTF-8 but is not UTF-8 here", "文本以 UTF-8 写成，此处却不是有效的 UTF-8（文件可能已损坏）"},
    {"its text is neither UTF-8 nor GBK", "文本既不是 UTF-8 也不是 GBK"},
    {"element \"%1\" in a document of a version that names its tables \"%2\"", "元素“%1”所在文档的版本把表写作“%2”（文件可能已损坏）"},
    {"a record in a model whose mode (line %1, column %2) is 0, the design period, which holds no records",
     "模型的模式（第 %1 行第 %2 列）为 0，即设计期，设计期不含记录，这里却有记录（文件可能已损坏）"},
    {"a second record of a property table, which holds one", "属性表只有一条记录，这里却有第二条（文件可能已损坏）"},
    {"The records of a table's data in the JSON model document are in no form a writer writes",
     "JSON 模型文档中表数据的记录格式无法识别（文件可能已损坏）"},
    {"Write to device failed: %s", "写入失败：%1"},
    {"SubModelInfo configuration file %s cannot be read", "子模型配置文件 %1 无法读取"},
    {"SubModelInfo configuration file %s cannot be written", "子模型配置文件 %1 无法写入"},
    {"SubModelInfo configuration file %s is not a well-formed XML document", "子模型配置文件 %1 不是格式正确的 XML 文档"},
    // more of the tables, records and fields
    {"Data in No.%d record in Table[%s] in error: data in field[%s] are not unique", "表[%2]第 %1 条记录有误：字段[%3]的值不唯一"},
    {"Parent chain of Table[%s] returns to the record with ID %s", "表[%1]的上级关系又回到了记录号为 %2 的记录（循环引用）"},
    {"Field name cannot be null", "字段名不能为空"},
    {"Field not defined", "没有定义字段"},
    {"Master key not defined", "没有定义主键"},
    {"Master key field is unique", "主键字段只能有一个"},
    {"Repeated Field name[%s] or alias", "字段名或别名[%1]重复"},
    {"Field name[%s] is of same name with constant", "字段名[%1]与常量同名"},
    {"Field alias[%s] is of same name with constant", "字段别名[%1]与常量同名"},
    {"Field name[%s] conflicts with table name of nested table", "字段名[%1]与嵌套表的表名冲突"},
    {"Field alias[%s] conflicts with table name of nested table", "字段别名[%1]与嵌套表的表名冲突"},
    {"Data type [%s] of field [%s] invalid", "字段[%2]的数据类型[%1]无效"},
    {"Data type of foreign key field [%s] valid", "外键字段[%1]的数据类型无效"},
    {"Table[%s] field name[%s] invalid, %s", "表[%1]的字段名[%2]无效：%3"},
    {"table[%s] field[%s] error Calculation expression not defined", "表[%1]的字段[%2]没有定义计算表达式"},
    {"Master table name cannot be null", "主表名不能为空"},
    {"Master table name[%s] invalid", "主表名[%1]无效"},
    {"Table[%s] has no main key; cannot be defined as master table", "表[%1]没有主键，不能作为主表"},
    {"The foreign key [%s] has different data type with The Main table [%s]`s foreign key field [%s]", "外键[%1]与主表[%2]的字段[%3]的数据类型不同"},
    {"Foreign key field is not allowed to be defined", "这里不允许定义外键字段"},
    {"Main key is not allowed to be defined", "这里不允许定义主键"},
    {"Aggregate master table is not allowed to be defined", "这里不允许定义汇总主表"},
    {"Invalid start value[%d] of master key ID; start value must be equal to or greater than 0", "主键起始值[%1]无效，必须大于或等于 0"},
    {"Table[%s] does not define key macro", "表[%1]没有定义关键宏"},
    {"Shared key macro table[%s] invalid", "共享关键宏的表[%1]无效"},
    {"Table[%s] key macro[%s] is used", "表[%1]的关键宏[%2]正在使用"},
    {"Enumeration value[%d] has existed", "枚举值[%1]已存在"},
    {"Repeated Enumeration name[%s]", "枚举名[%1]重复"},
    {"No value has be defined for Enumeration name[%s]", "枚举名[%1]没有定义值"},
    {"List of Enumeration name cannot be null", "枚举名列表不能为空"},
    {"Enumeration value cannot be defined separately", "枚举值不能单独定义"},
    {"Enumeration value[%s] valid; it must be an integer equal to  or greater than 0", "枚举值[%1]无效，必须是大于或等于 0 的整数"},
    {"Cannot be set as null", "不能设为空"},
    {"Index is disabled in current data type", "当前数据类型不能建索引"},
    {"Query is disabled in current data type", "当前数据类型不能设查询"},
    {"Query list cannot be null", "查询列表不能为空"},
    {"Query name cannot be null", "查询名不能为空"},
    {"Query result cannot be null", "查询结果不能为空"},
    {"Query table name cannot be null", "查询表名不能为空"},
    {"Query table name invalid", "查询表名无效"},
    {"Invalid query expression[%s]", "查询表达式[%1]无效"},
    {"Data item[%s] in query list invalid", "查询列表中的数据项[%1]无效"},
    {"Lookup SQL of field[%s] must be a single select statement", "字段[%1]的查找语句必须是一条 Select 语句"},
    {"Null expression cannot be null", "空值表达式不能为空"},
    {"Constraint condition not defined", "没有定义约束条件"},
    {"Constraint condition[%s] invalid", "约束条件[%1]无效"},
    {"Constraint condition[%s] invalid; no variants are referenced", "约束条件[%1]无效：没有引用变量"},
    {"Constraint condition[%s] invalid; parameter cannot be referenced", "约束条件[%1]无效：不能引用参数"},
    {"Constraint condition[%s] invalid; returned value type is not Boolean", "约束条件[%1]无效：结果不是逻辑值"},
    {"Constraint conditions of both record and field are not defined", "记录和字段都没有定义约束条件"},
    {"Constraint error information[%s] invalid, %s", "约束的错误信息[%1]无效：%2"},
    {"Constraint error information not defined", "没有定义约束的错误信息"},
    {"Constraint conditions cannot reference other fields", "约束条件不能引用其他字段"},
    {"Default expression%s cannot reference variants", "默认值表达式%1不能引用变量"},
    {"Function%s cannot be referenced in constraint condition", "约束条件中不能引用函数%1"},
    {"Constant code[%s] is of same name with superior constant", "常量代码[%1]与上级常量同名"},
    {"Custom macro alias[%s] is of same name with field or field alias", "自定义宏别名[%1]与字段名或字段别名相同"},
    {"Custom macro alias[%s] is of same name with other custom macro code or alias", "自定义宏别名[%1]与其他自定义宏的代码或别名相同"},
    {"Custom macro code [%s] has existed", "自定义宏代码[%1]已存在"},
    {"Custom macro code cannot be null", "自定义宏代码不能为空"},
    {"Custom macro code[%s] is of same name with field or field alias", "自定义宏代码[%1]与字段名或字段别名相同"},
    {"Custom macro code[%s] is of same name with other custom macro code or alias", "自定义宏代码[%1]与其他自定义宏的代码或别名相同"},
    {"Reference path of Code[%s] invalid", "代码[%1]的引用路径无效"},
    {"Reference path of Code[%s] is not unique", "代码[%1]的引用路径不唯一"},
    {"The key macro code conflicts with current custom macro", "关键宏代码与自定义宏冲突"},
    {"The key macro code conflicts with field name and alias of current table", "关键宏代码与当前表的字段名或别名冲突"},
    {"The key macro code conflicts with row reference of current table", "关键宏代码与当前表的行引用冲突"},
    {"Ignored content separator prefix [%s] has been registered", "忽略内容的开始符号[%1]已登记"},
    {"Ignored content separator prefix [%s] has not been registered", "忽略内容的开始符号[%1]没有登记"},
    {"Function [%s] already exists, and cannot be registered again", "函数[%1]已存在，不能再次登记"},
    {"Operation not allowed on sorted list", "已排序的列表不允许这一操作"},
    {"String list does not allow duplicates", "字符串列表不允许重复项"},
    {"Value cannot be added to blank category", "值不能加入空的类别"},
    {"Provider list value has no list bound", "列表值没有绑定列表"},
    {"BeginUpdate and EndUpdate are not called in pairs", "开始更新与结束更新没有成对调用"},
    {"EndTransaction and BeginTransaction are not matched", "事务的开始与结束不配对"},
    {"Rollback and BeginTransaction are not matched", "事务的回滚与开始不配对"},
    {"The event does not exist", "事件不存在"},
    {"The event has already existed", "事件已存在"},
    {"Observer does not exist", "观察者不存在"},
    // the streams inside a model file
    {"Binary schema record is damaged or truncated", "文件中的表结构记录已损坏或不完整"},
    {"Length %s read from the stream exceeds the %s bytes left in it", "文件中读出的长度 %1 超过了剩下的 %2 字节（文件已损坏或不完整）"},
    {"Length %s read from the stream is larger than one value can hold", "文件中读出的长度 %1 过大（文件已损坏）"},
    {"Length %s read from the stream is negative", "文件中读出的长度 %1 是负数（文件已损坏）"},
    {"Text is too long for a short string: %s", "文本过长，短字符串放不下：%1"},
    {"Failed to write to stream: %s", "数据写入失败：%1"},
    {"Sub-model configuration stream is damaged or ends early", "子模型配置数据已损坏或不完整"},
    {"SubModelInfo configuration text is not valid XML: %s", "子模型配置文本不是有效的 XML：%1"},
    {"Text does not hold a sub-model configuration stream", "文本中没有子模型配置数据"},
    {"Expression adjustment list stream is invalid: %s", "表达式调整数据无效：%1"},
    {"a text is cut short", "文本被截断"},
    {"a text length is missing or exceeds the data", "文本长度缺失或超出了数据"},
    {"the entry count exceeds the data", "条目数超出了数据"},
    {"the entry count is missing or negative", "条目数缺失或为负数"},
    {"command groups are nested too deeply", "命令组嵌套过深"},
    {"the command count is missing or negative", "命令数缺失或为负数"},
    {"a database count exceeds the data", "数据库数超出了数据"},
    {"a table count exceeds the data", "表数超出了数据"},
    {"an image size exceeds the data", "映像大小超出了数据"},
    {"a count exceeds the data", "计数超出了数据"},
    {"a count is missing or negative", "计数缺失或为负数"},
    {"a field value image is damaged", "字段值映像已损坏"},
    {"a name ends early", "名称提前结束"},
    {"an image ends early", "映像提前结束"},
    {"it ends before a command", "数据在命令之前结束"},
    {"it ends before a text", "数据在文本之前结束"},
    {"it ends before a number", "数据在数字之前结束"},
    {"it ends before a table kind", "数据在表类型之前结束"},
    {"it ends before a name", "数据在名称之前结束"},
    {"it ends before a value", "数据在值之前结束"},
    {"it ends before the adjustment flag", "数据在调整标志之前结束"},
    // the XML checks before a document is read
    {"elements nest deeper than %1 levels (line %2)", "元素嵌套超过 %1 层（第 %2 行）"},
    {"its entities cannot be expanded", "其中的实体不能展开"},
    {"no document element", "没有文档元素"},
    {"not well-formed XML (line %1, column %2): %3", "不是格式正确的 XML（第 %1 行第 %2 列）：%3"},
    {"the document element is \"%1\", not \"%2\"", "文档元素是“%1”，不是“%2”"},
    {"the encoding \"%1\" is not known", "编码“%1”无法识别"},
    {"the text is not valid %1 (byte %2)", "文本不是有效的 %1（第 %2 字节）"},
    {"the text is not valid %1", "文本不是有效的 %1"},
    {"content after the document", "文档之后还有内容"},
    {"File not exist", "文件不存在"},
    {"Table [%s] 's record with ID = %d has circular reference in field [%s]", "表[%1]中记录号为 %2 的记录在字段[%3]上循环引用"},
    {"Error [%s], %s can only contain alpha / numeric / underscore", "[%1]有误：%2只能包含字母、数字和下划线"},
    {"Error [%s], %s can only start with alpha / underscore", "[%1]有误：%2只能以字母或下划线开头"},
    {"Error [%s], %s conflict with reserved keywords", "[%1]有误：%2与保留字冲突"},
    {"Error [%s], the length of %s must less than 255", "[%1]有误：%2的长度必须小于 255"},
    {"Invalid floating point operation", "浮点运算无效"},
    // labels the engine passes as filled places
    {"Field Name", "字段名"},
    {"Table Name", "表名"},
    {"Database Name", "数据库名"},
    {"Variant", "变量"},
    {"List of Field Name", "字段名列表"},
    {"List of Field Value", "字段值列表"},
    {"Model Name", "模型名"},
    {"Model Alias", "模型别名"},
    {"Database Alias", "数据库别名"},
    {"Name Space", "命名空间"},
    {"Table Alias", "表别名"},
    {"Field alias", "字段别名"},
    {"Key macro code", "关键宏代码"},
    {"Custom macro code", "自定义宏代码"},
    {"Custom macro alias", "自定义宏别名"},
    {"Custom macro", "自定义宏"},
    {"Constant code", "常量代码"},
    // the system's and Qt's texts that reach the same messages
    {"No such file or directory", "文件或文件夹不存在"},
    {"Permission denied", "没有访问权限"},
    {"Is a directory", "这是一个文件夹"},
    {"Filename refers to a directory", "这个文件名是一个文件夹"},
    {"No space left on device", "磁盘空间不足"},
    {"Read-only file system", "文件系统是只读的"},
    {"Unknown error", "未知错误"},
    {"unterminated object", "对象没有结束"},
    {"missing name separator", "缺少名称后的冒号"},
    {"unterminated array", "数组没有结束"},
    {"missing value separator", "缺少值之间的逗号"},
    {"illegal value", "值无效"},
    {"invalid termination by number", "数字后面的结束无效"},
    {"illegal number", "数字无效"},
    {"invalid escape sequence", "转义序列无效"},
    {"invalid UTF8 string", "UTF-8 文本无效"},
    {"unterminated string", "字符串没有结束"},
    {"object is missing after a comma", "逗号后面缺少对象"},
    {"too deeply nested document", "文档嵌套过深"},
    {"too large document", "文档过大"},
    {"garbage at the end of the document", "文档末尾有多余的内容"},
    // Qt's XML readers
    {"no error occurred", "没有错误"},
    {"error triggered by consumer", "读取被中止"},
    {"unexpected end of file", "文件意外结束（可能不完整）"},
    {"more than one document type definition", "有不止一个文档类型定义"},
    {"error occurred while parsing element", "元素无法解析（不是有效的 XML）"},
    {"tag mismatch", "开始标记与结束标记不配对"},
    {"error occurred while parsing content", "内容无法解析"},
    {"unexpected character", "有不该出现的字符"},
    {"invalid name for processing instruction", "处理指令的名称无效"},
    {"version expected while reading the XML declaration", "XML 声明中缺少版本"},
    {"wrong value for standalone declaration", "standalone 声明的值不对"},
    {"encoding declaration or standalone declaration expected while reading the XML declaration", "XML 声明中缺少编码或 standalone 声明"},
    {"standalone declaration expected while reading the XML declaration", "XML 声明中缺少 standalone 声明"},
    {"error occurred while parsing document type definition", "文档类型定义无法解析"},
    {"letter is expected", "这里应当是字母"},
    {"error occurred while parsing comment", "注释无法解析"},
    {"error occurred while parsing reference", "引用无法解析"},
    {"internal general entity reference not allowed in DTD", "文档类型定义中不允许引用内部实体"},
    {"external parsed general entity reference not allowed in attribute value", "属性值中不允许引用外部实体"},
    {"external parsed general entity reference not allowed in DTD", "文档类型定义中不允许引用外部实体"},
    {"unparsed entity reference in wrong context", "未解析的实体引用用错了地方"},
    {"recursive entities", "实体递归引用"},
    {"error in the text declaration of an external entity", "外部实体的文本声明有误"},
    {"Premature end of document.", "文档意外结束（可能不完整）"},
    {"Opening and ending tag mismatch.", "开始标记与结束标记不配对"},
    {"Start tag expected.", "这里应当是开始标记"},
    {"Extra content at end of document.", "文档末尾有多余的内容"},
    {"Invalid XML character.", "有无效的 XML 字符"},
    {"Invalid document.", "文档无效"},
    {"Expected character data.", "这里应当是字符数据"},
    {"Unexpected '%1'", "不该出现“%1”"},
    {"Encountered incorrectly encoded content.", "内容的编码不对"},
    {"Document is empty", "文档是空的"},
};

// A compiled entry with at least one filled place. The groups of english and the numbers in
// chinese depend on each other: group 1 fills %1 and group 2 fills %2, so both have to come from
// the same ReasonText.
struct Pattern {
    // Anchored at both ends by patternOf, so it matches a message as a whole and not a known
    // phrase in the middle of a longer one.
    QRegularExpression english;
    // Still holds its numbered places; fill puts the values in anew for each message.
    QString chinese;
};

// Walks the places of the English text: the literal text before each is escaped and the place
// itself becomes a capture group. "Table[%s] is referenced by [%s]" gets two groups, and "Table[A]
// is referenced by [B]" then captures A and B. A text without places gives an expression with no
// groups, by which engineTable tells the two sorts of entry apart.
QRegularExpression patternOf(const QString &english)
{
    // Takes %s, %d and a single digit from 1 to 9. A percent sign followed by anything else stays
    // literal text, and %10 would be read as %1 with a 0 after it.
    static const QRegularExpression place(QStringLiteral("%(?:s|d|[1-9])"));
    QString text = QStringLiteral("^");
    // End of the last place handled, so the literal between two places is the slice from here to
    // the start of the next match.
    int at = 0;
    for (auto it = place.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Brackets, full stops and parentheses are common in these texts; unescaped, "[%s]" would
        // be read as a character class. The group is lazy, so a place takes no more than the
        // literal after it requires, and it may be empty.
        text += QRegularExpression::escape(english.mid(at, m.capturedStart() - at)) + QStringLiteral("(.*?)");
        at = m.capturedEnd();
    }
    // The text behind the last place, or the whole text if there was none. The closing anchor
    // makes a lazy group at the very end stretch over the rest of the message; without it that
    // group would match as empty.
    text += QRegularExpression::escape(english.mid(at)) + QStringLiteral("$");
    // A filled value such as an expression or an inner reason can run over several lines, and a
    // plain dot would stop at the first line break.
    return QRegularExpression(text, QRegularExpression::DotMatchesEverythingOption);
}

// Plain texts by themselves, the patterns with filled places apart (longest English first, so a
// text is said by its most particular pattern).
struct Table {
    // Keyed by the complete English text, so a message without filled places costs one hash lookup
    // and no pattern is tried for it.
    QHash<QString, QString> plain;
    // Tried from front to back and the first match wins, so the order set in engineTable decides
    // which of two fitting entries speaks.
    QVector<Pattern> patterns;
};

// Sorts the entries into plain texts and patterns and compiles the patterns. The result is a
// function-local static: the first caller builds it, C++ makes other threads wait for that, and
// later calls hand out the same constant table. The cost of compiling therefore falls on the first
// message that is looked up.
const Table &engineTable()
{
    static const Table table = [] {
        Table t;
        QVector<const ReasonText *> filled;
        for (const ReasonText &entry : kEngineTexts) {
            const QString english = QString::fromUtf8(entry.english);
            // The number of capture groups is the number of places, since the escaped parentheses
            // of a text do not count as groups. If two plain entries share an English text, the
            // later one replaces the earlier in the hash.
            if (patternOf(english).captureCount() == 0)
                t.plain.insert(english, QString::fromUtf8(entry.chinese));
            else
                filled << &entry;
        }
        // Longer texts go first because a short pattern can swallow a message meant for a longer
        // one. "constantA value cannot be null" fits both "constant%s value cannot be null" and
        // "%s cannot be null"; the longer captures just "A", where the shorter would take
        // "constantA value" as the name. The sort is stable, so entries of equal length keep their
        // order in kEngineTexts and the upper one wins.
        std::stable_sort(filled.begin(), filled.end(),
                         [](const ReasonText *a, const ReasonText *b) { return qstrlen(a->english) > qstrlen(b->english); });
        // Appended in sorted order, since that is the order translated tries them in. The pointers
        // in filled refer to the static array kEngineTexts and not to copies, so sorting them
        // leaves the entries where they are.
        for (const ReasonText *entry : qAsConst(filled))
            t.patterns.append({patternOf(QString::fromUtf8(entry->english)), QString::fromUtf8(entry->chinese)});
        return t;
    }();
    return table;
}

// Fills %1..%9 in one pass: a filled name holding "%2" stays as it is.
QString fill(const QString &pattern, const QStringList &values)
{
    // Built as a new text, so what has been filled in is not looked at again. With "表[%1]被[%2]引用"
    // and the values "A%2" and "B" the result is "表[A%2]被[B]引用"; chained arg calls would have put
    // B into both spots.
    QString out;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1) >= QLatin1Char('1') && pattern.at(i + 1) <= QLatin1Char('9')) {
            // Zero-based index into values: %1 reads the first entry.
            const int n = pattern.at(i + 1).unicode() - '1';
            // value(n) gives an empty string past the end of the list, so a number beyond the
            // captures drops out of the sentence and does not fail.
            out += values.value(n);
            // Moves onto the digit; the loop's own increment then moves past it.
            ++i;
        } else {
            // Also reached by a percent sign with no digit from 1 to 9 behind it, which is copied
            // as it stands.
            out += c;
        }
    }
    return out;
}

// Declared ahead because placeText and translated call each other. depth is 0 for a whole message
// and grows by one with each step into a filled place.
bool translated(const QString &message, QString *out, int depth);

// A filled place that is itself a known text (a label, an inner reason) is said in Chinese too.
QString placeText(const QString &value, int depth)
{
    QString inner;
    // depth bounds the mutual recursion: places are looked up at depths 1, 2 and 3, and what is
    // captured at depth 3 is left in its own words. Trimming serves the exact lookup. "Invalid XML
    // model document: no document element" captures "no document element", finds it among the
    // plain texts and ends as "XML 模型文档无效：没有文档元素".
    if (depth < 3 && !value.trimmed().isEmpty() && translated(value.trimmed(), &inner, depth + 1))
        return inner;
    // Names of tables, fields and files normally end here and go back unchanged, with any blanks
    // at their ends.
    return value;
}

// Looks the message up as a whole, first in the hash and then against the patterns. Callers trim
// it beforehand, since a blank at either end would defeat the exact lookup. On false *out is left
// as it was, so a caller can make its next attempt with the same variable.
bool translated(const QString &message, QString *out, int depth)
{
    const Table &table = engineTable();
    const auto plain = table.plain.constFind(message);
    if (plain != table.plain.constEnd()) {
        *out = plain.value();
        return true;
    }
    // The patterns come second because some are very wide. "%s cannot be null" would turn "Table
    // name cannot be null" into "Table name不能为空", while the plain entry for that text says
    // "表名不能为空".
    for (const Pattern &p : table.patterns) {
        const QRegularExpressionMatch m = p.english.match(message);
        if (!m.hasMatch())
            continue;
        QStringList values;
        // Group 0 is the whole match, so the places start at 1. The list keeps the order of the
        // English, which is what the numbers in the Chinese refer to.
        for (int i = 1; i <= p.english.captureCount(); ++i)
            values << placeText(m.captured(i), depth);
        *out = fill(p.chinese, values);
        return true;
    }
    return false;
}

// The names an unknown text carries: what stands in brackets or quotes.
QStringList namesIn(const QString &message)
{
    // Three alternatives with a group each, for square brackets, single quotes and double quotes.
    // A name holds 1 to 80 characters and not its own closing sign, so an empty pair gives no name
    // and a stray quotation mark cannot pull in a long stretch of the message.
    static const QRegularExpression named(QStringLiteral("\\[([^\\[\\]]{1,80})\\]|'([^']{1,80})'|\"([^\"]{1,80})\""));
    QStringList names;
    for (auto it = named.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // One of the three groups is filled for each match and the others are empty, so the loop
        // finds the name without knowing which signs enclosed it. A name met twice is listed once,
        // at its first position: "[A] before 'B' in [A]" gives A and B.
        for (int i = 1; i <= 3; ++i)
            if (!m.captured(i).isEmpty() && !names.contains(m.captured(i)))
                names << m.captured(i);
    }
    return names;
}

// An English text the table does not know, perhaps behind a context ("Cell B2: ..."): the part
// after the last colon is tried on its own.
QString sayEngineReason(const QString &message, bool *known);

// The place a refusal of a model file's reader ends with ("(byte N)", "(byte N of the container's
// expanded content)", "(byte N, line L)", "(line L, column C)"): the reason is said without it,
// the place after it.
QString sayEngine(const QString &message, bool *known = nullptr)
{
    static const QRegularExpression place(QStringLiteral(
        "\\s\\((?:byte (\\d+)( of the container's expanded content)?(?:, line (\\d+))?|line (\\d+), column (\\d+))\\)$"));
    // Trimmed because the expression is anchored at the end, and a blank after the closing
    // parenthesis would hide the place.
    const QString text = message.trimmed();
    const QRegularExpressionMatch m = place.match(text);
    if (!m.hasMatch())
        return sayEngineReason(message, known);
    QString where;
    if (!m.captured(4).isEmpty())
        where = QStringLiteral("（第 %1 行第 %2 列）").arg(m.captured(4), m.captured(5));
    else if (!m.captured(2).isEmpty())
        where = QStringLiteral("（解压后内容的第 %1 字节处）").arg(m.captured(1));
    else if (!m.captured(3).isEmpty())
        where = QStringLiteral("（第 %1 字节处，第 %2 行）").arg(m.captured(1), m.captured(3));
    else
        where = QStringLiteral("（第 %1 字节处）").arg(m.captured(1));
    return sayEngineReason(text.left(m.capturedStart()), known) + where;
}

// Tries the readings from the most specific to the loosest: empty text, cell prefix, text already
// in Chinese, the whole message, the part behind a colon, the single lines, and at last a general
// sentence with the names. Each step relies on the earlier ones having failed, so their order
// matters. known may be null; otherwise it ends false when the last step is reached and true
// before that.
QString sayEngineReason(const QString &message, bool *known)
{
    // Set on entry so that the returns below need not set it. The cell branches hand the same
    // pointer on, and the inner call then decides its value.
    if (known)
        *known = true;
    const QString text = message.trimmed();
    // Counts as known, so an expression error without a message gets this sentence and is not
    // quoted as an unreadable token.
    if (text.isEmpty())
        return QStringLiteral("数据引擎拒绝了这一操作，没有说明原因");
    // The report engine names the cell a refusal comes from before its reason.
    static const QRegularExpression extendCell(QStringLiteral("^Extend Cell ([^,]*), Design Cell ([^:]*):(.*)$"),
                                               QRegularExpression::DotMatchesEverythingOption);
    // What follows the colon goes back through sayEngine, so it can carry a place or another cell
    // prefix of its own. Each round takes a prefix off, so the recursion ends. The three-argument
    // arg fills in one pass, and a %2 inside the reason is left alone.
    if (const QRegularExpressionMatch m = extendCell.match(text); m.hasMatch())
        return QStringLiteral("扩展单元格 %1（设计单元格 %2）：%3").arg(m.captured(1), m.captured(2), sayEngine(m.captured(3), known));
    // One to three capitals and one to seven digits, such as B2 or AA100. A text that begins "Cell
    // width:" does not fit and goes on as ordinary text.
    static const QRegularExpression cell(QStringLiteral("^Cell ([A-Z]{1,3}[0-9]{1,7}):(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    // "Cell B2: Divide by Zero" becomes "单元格 B2：除数为零". This stands ahead of the test for Chinese,
    // so the prefix is translated even if the reason behind it is in Chinese already.
    if (const QRegularExpressionMatch m = cell.match(text); m.hasMatch())
        return QStringLiteral("单元格 %1：%2").arg(m.captured(1), sayEngine(m.captured(2), known));
    // One Chinese character is enough for the text to be taken as finished, apart from its tail.
    if (kreason::isChinese(text)) {
        // A Chinese sentence may end in a reason of Qt's or the system's, after its colon.
        const int at = qMax(text.lastIndexOf(QStringLiteral("：")), text.lastIndexOf(QStringLiteral(": ")));
        QString tail;
        // at > 0 asks for some text ahead of the colon, and the -1 of two failed searches does not
        // pass it either. mid(at + 1) steps over the colon of either form, and trimming removes
        // the blank of ": ". "无法打开: Permission denied" becomes "无法打开：没有访问权限".
        if (at > 0 && !kreason::isChinese(text.mid(at + 1)) && translated(text.mid(at + 1).trimmed(), &tail, 0))
            return text.left(at) + QStringLiteral("：") + tail;
        // Also the way out for a tail that is not in the table: the sentence is passed on as it
        // came, and known stays true.
        return text;
    }
    QString out;
    // Tried before any cut at a colon, because many entries contain a colon themselves, such as
    // "Invalid XML model document: %s", and would fall apart into a context and a shorter reason.
    if (translated(text, &out, 0))
        return out;
    // ": " goes ahead of ":" so that a colon inside a name does not become the cut while a clearer
    // one follows: "a:b: Divide by Zero" is cut behind the b.
    for (const QString &separator : {QStringLiteral(": "), QStringLiteral(":")}) {
        // indexOf takes the first separator, so all that follows it has to be one known text.
        // "Sheet1: Divide by Zero" is cut at 6 and gives "Sheet1：除数为零"; the context ahead of the
        // colon keeps its own wording.
        const int at = text.indexOf(separator);
        if (at > 0 && translated(text.mid(at + separator.size()).trimmed(), &out, 0))
            return text.left(at) + QStringLiteral("：") + out;
    }
    // A reason of several lines (a system's reason, then the file it concerns): each line said
    // by itself, a file's path kept as it is.
    if (text.contains(QLatin1Char('\n'))) {
        QStringList lines;
        // Becomes true with the first line the table translates. Paths do not count, so a text
        // made up of paths and unknown lines falls through to the general sentence.
        bool any = false;
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QString part = line.trimmed();
            // Either a beginning such as "/" or "C:\", or a single word with an extension of 1 to
            // 8 letters or digits. The first form is not tied to the end of the line, so a path
            // with blanks in it still matches by its beginning. "Permission denied" followed by a
            // line "/home/a.ktb" gives the Chinese reason and, below it, the path unchanged.
            static const QRegularExpression path(QStringLiteral("^(?:[A-Za-z]:)?[\\\\/][^\\s]*|^\\S+\\.[A-Za-z0-9]{1,8}$"));
            QString said;
            if (kreason::isChinese(part) || path.match(part).hasMatch()) {
                said = part;
            } else if (translated(part, &said, 0)) {
                any = true;
            } else {
                said.clear();
            }
            // A line that is neither known nor a path is dropped, so the answer does not mix
            // unknown English in between its lines.
            if (said.isEmpty())
                continue;
            lines << said;
        }
        if (any)
            return lines.join(QLatin1Char('\n'));
    }
    // Lets engineReason see, for an expression error, that the message may be just a token; that
    // caller then puts the sentence returned below aside.
    if (known)
        *known = false;
    // The unknown wording is not shown, but the names in it still point to the spot. "Bad link [A]
    // to 'B'" ends as "数据引擎拒绝了这一操作（涉及 A、B）".
    const QStringList names = namesIn(text);
    if (names.isEmpty())
        return QStringLiteral("数据引擎拒绝了这一操作");
    return QStringLiteral("数据引擎拒绝了这一操作（涉及 %1）").arg(names.join(QStringLiteral("、")));
}

// ---- the script engine ----

const ReasonText kScriptKinds[] = {
    {"SyntaxError", "语法错误"}, {"ReferenceError", "引用错误"}, {"TypeError", "类型错误"}, {"RangeError", "范围错误"},
    {"URIError", "URI 错误"},    {"EvalError", "eval 错误"},     {"InternalError", "内部错误"}, {"Error", "错误"},
};

// Just these two words of the script language are said in Chinese. Any other value shown in the
// brackets of the message stays as the script engine printed it.
QString valueWord(const QString &value)
{
    if (value == QLatin1String("undefined"))
        return QStringLiteral("未定义");
    if (value == QLatin1String("null"))
        return QStringLiteral("空值");
    return value;
}

// Takes the words in parentheses of "not an expression (...)". Fixed phrases are looked up,
// phrases with a variable tail are recognised by their beginning, and an unknown phrase goes back
// as it came, so the caller still has something to show.
QString expressionReasonPart(const QString &what)
{
    // The bare phrase, without the word it concerns. It lacks the trailing blank that the prefix
    // test further down asks for, so it is handled apart.
    if (what == QLatin1String("reserved word"))
        return QStringLiteral("含有保留字");
    static const QHash<QString, QString> words = {
        {QStringLiteral("too long"), QStringLiteral("过长")},
        {QStringLiteral("two operands in a row"), QStringLiteral("两个运算数相连，中间缺少运算符")},
        {QStringLiteral("malformed number"), QStringLiteral("数字的写法不对")},
        {QStringLiteral("call"), QStringLiteral("含有函数调用")},
        {QStringLiteral("nested too deep"), QStringLiteral("括号嵌套过深")},
        {QStringLiteral("unbalanced parentheses"), QStringLiteral("括号不配对")},
        {QStringLiteral("comment"), QStringLiteral("含有注释")},
        {QStringLiteral("increment"), QStringLiteral("含有自增或自减")},
        {QStringLiteral("assignment"), QStringLiteral("含有赋值")},
        {QStringLiteral("empty"), QStringLiteral("是空的")},
    };
    if (words.contains(what))
        return words.value(what);
    // 14 is the length of "reserved word " with its blank, so "reserved word new" leaves "new" and
    // gives "含有保留字 new".
    if (what.startsWith(QLatin1String("reserved word ")))
        return QStringLiteral("含有保留字 %1").arg(what.mid(14));
    // 10 is the length of "character " with its blank; what follows is shown as it stands.
    if (what.startsWith(QLatin1String("character ")))
        return QStringLiteral("含有不允许的字符 %1").arg(what.mid(10));
    return what;
}

// The detail of a script error after its kind, as the script engine words it.
QString scriptDetail(const QString &detail)
{
    // These keys are whole details, with a full stop where the key has one. The function as a
    // whole answers with an empty string when no rule fits, and scriptReason goes by that, so a
    // rule added here has to return some text.
    static const QHash<QString, QString> plain = {
        {QStringLiteral("Parse error"), QStringLiteral("无法解析，请检查这一行的写法（缺少运算数、括号或引号不配对等）")},
        {QStringLiteral("Maximum call stack size exceeded."), QStringLiteral("函数调用嵌套过深（可能是无止境的递归）")},
        {QStringLiteral("Array size is not a small enough positive integer."), QStringLiteral("数组长度必须是不太大的正整数")},
        {QStringLiteral("Invalid array length"), QStringLiteral("数组长度无效")},
        {QStringLiteral("Invalid return statement."), QStringLiteral("return 只能用在函数中")},
        {QStringLiteral("Invalid break statement."), QStringLiteral("break 只能用在循环或 switch 中")},
        {QStringLiteral("Invalid continue statement."), QStringLiteral("continue 只能用在循环中")},
        {QStringLiteral("Type error"), QStringLiteral("值的类型不对")},
        {QStringLiteral("URI error"), QStringLiteral("URI 编码无效")},
        {QStringLiteral("Left side of assignment is not a reference."), QStringLiteral("等号左边不是能赋值的变量")},
        {QStringLiteral("Out of memory"), QStringLiteral("内存不足")},
    };
    const QString text = detail.trimmed();
    if (plain.contains(text))
        return plain.value(text);
    // "Can't find variable: x" becomes "找不到变量 x（它没有定义）". The group needs at least one character,
    // so a message that names no variable does not match.
    static const QRegularExpression variable(QStringLiteral("^Can't find variable: (.+)$"));
    if (const QRegularExpressionMatch m = variable.match(text); m.hasMatch())
        return QStringLiteral("找不到变量 %1（它没有定义）").arg(m.captured(1));
    // Groups: 1 the expression as the message quotes it, 2 its value, 3 what it failed to be, 4
    // the operator, filled for the last alternative alone. The first two are greedy, so quotation
    // marks or brackets inside the expression or its value stay part of them. The closing full
    // stop is optional.
    static const QRegularExpression result(QStringLiteral("^Result of expression '(.*)' \\[(.*)\\] is not (an object|a function|a constructor|a valid argument for '(in|instanceof)')\\.?$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = result.match(text); m.hasMatch()) {
        // The shared beginning of the four sentences below. From "Result of expression 'a.b'
        // [undefined] is not an object." it is "a.b 的值是未定义，", and the first branch adds that no
        // property can be taken from it.
        const QString head = QStringLiteral("%1 的值是%2，").arg(m.captured(1), valueWord(m.captured(2)));
        const QString what = m.captured(3);
        if (what == QLatin1String("an object"))
            return head + QStringLiteral("不是对象，不能取它的属性");
        if (what == QLatin1String("a function"))
            return head + QStringLiteral("不是函数，不能调用");
        if (what == QLatin1String("a constructor"))
            return head + QStringLiteral("不能用 new 创建对象");
        // What remains is "a valid argument for 'in'" or the same with 'instanceof', and group 4
        // names the operator.
        return head + QStringLiteral("不能用在 %1 的右边").arg(m.captured(4));
    }
    static const QRegularExpression regexp(QStringLiteral("^Invalid regular expression: (.*)$"));
    if (const QRegularExpressionMatch m = regexp.match(text); m.hasMatch()) {
        static const QHash<QString, QString> why = {
            {QStringLiteral("missing )"), QStringLiteral("缺少右括号")},
            {QStringLiteral("missing ]"), QStringLiteral("缺少右方括号")},
            {QStringLiteral("unmatched parentheses"), QStringLiteral("括号不配对")},
            {QStringLiteral("nothing to repeat"), QStringLiteral("重复符号前面没有内容")},
        };
        // A reason missing from the list is left out and the general statement remains, so the
        // result is not empty either way. "Invalid regular expression: missing )" gives
        // "正则表达式无效：缺少右括号".
        return QStringLiteral("正则表达式无效") + (why.contains(m.captured(1)) ? QStringLiteral("：") + why.value(m.captured(1)) : QString());
    }
    // "digits " and "be " are optional, which lets one expression take several wordings.
    // "toFixed() digits argument must be between 0 and 20" gives "toFixed() 的位数必须在 0 到 20 之间"; the
    // limits are read from the message and not assumed here.
    static const QRegularExpression digits(QStringLiteral("^(toFixed|toPrecision|toExponential)\\(\\) (?:digits )?argument must (?:be )?between (\\d+) and (\\d+)$"));
    if (const QRegularExpressionMatch m = digits.match(text); m.hasMatch())
        return QStringLiteral("%1() 的位数必须在 %2 到 %3 之间").arg(m.captured(1), m.captured(2), m.captured(3));
    // The sandbox's own refusals.
    static const QRegularExpression limit(QStringLiteral("^time limit of (\\d+) ms reached$"));
    // The number is taken over from the message: "time limit of 500 ms reached" speaks of 500 毫秒.
    // Such a text with no error kind ahead of it gets here through the second call in
    // scriptReason.
    if (const QRegularExpressionMatch m = limit.match(text); m.hasMatch())
        return QStringLiteral("运行超过了 %1 毫秒的时限，已中止（可能是无止境的循环）").arg(m.captured(1));
    // The first group is lazy and stops at the first "): ", so a source text that holds the same
    // signs stays whole in group 2. "not an expression (call): f(1)" gives "f(1) 不是一个计算式：含有函数调用".
    static const QRegularExpression notExpression(QStringLiteral("^not an expression \\((.*?)\\): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    // The Chinese names the source text first, hence group 2 ahead of group 1. Both are filled in
    // one pass, so a %2 in the source stays as it is.
    if (const QRegularExpressionMatch m = notExpression.match(text); m.hasMatch())
        return QStringLiteral("%1 不是一个计算式：%2").arg(m.captured(2), expressionReasonPart(m.captured(1)));
    // The source text may span lines, so the dot has to take line breaks as well. "no finite
    // number: 1/0" gives "1/0 的结果不是有限的数（例如除以零）".
    static const QRegularExpression notFinite(QStringLiteral("^no finite number: (.*)$"), QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = notFinite.match(text); m.hasMatch())
        return QStringLiteral("%1 的结果不是有限的数（例如除以零）").arg(m.captured(1));
    // A null string, for which isEmpty is true; both calls in scriptReason test just that.
    return QString();
}

} // namespace

namespace kreason {

// Looks for one character from U+4E00 to U+9FFF, the main block of CJK ideographs. Punctuation
// such as the full-width colon lies outside it, so an English text with such a colon is still
// treated as English. An empty text gives false.
bool isChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The position is put on after the translation, so it takes no part in the lookup. Values of 0 and
// below add nothing: "Divide by Zero" with 5 gives "除数为零（第 5 个字符处）", with 0 just "除数为零".
QString engineReason(const QString &message, int position)
{
    const QString reason = sayEngine(message);
    if (position > 0)
        return reason + QStringLiteral("（第 %1 个字符处）").arg(position);
    return reason;
}

// Picks the wording by the dynamic type of the exception, so the error has to arrive by reference
// as it was raised; a copy made as a KVNException would lose the type and with it the position.
QString engineReason(const KVNException &error)
{
    // The expression engine raises with the character position as the code, and for a token it
    // cannot read with the token itself as the message.
    if (dynamic_cast<const KXPException *>(&error)) {
        bool known = true;
        const QString reason = sayEngine(error.message(), &known);
        // If the lookup fails, the message is quoted as the token the expression engine could not
        // read. "#$" with the code 5 gives "表达式中的 #$ 无法识别（第 5 个字符处）".
        const QString said = known ? reason : QStringLiteral("表达式中的 %1 无法识别").arg(error.message().trimmed());
        // A code of 0 or below adds no position. For the other engine errors, handled below, the
        // code is left out of the text.
        return error.code() > 0 ? said + QStringLiteral("（第 %1 个字符处）").arg(error.code()) : said;
    }
    return engineReason(error.message());
}

QString scriptReason(const QString &error, int line)
{
    QString text = error.trimmed();
    // The number may be negative; it is then taken off with the prefix, and the test at the end
    // keeps it out of the sentence.
    static const QRegularExpression sandboxForm(QStringLiteral("^line:(-?\\d+) error:(.*)$"), QRegularExpression::DotMatchesEverythingOption);
    if (const QRegularExpressionMatch m = sandboxForm.match(text); m.hasMatch()) {
        // A positive line from the caller wins over the one in the text, while the prefix is taken
        // off in both cases. toInt gives 0 for a number too large for an int, and then no line is
        // said.
        if (line <= 0)
            line = m.captured(1).toInt();
        text = m.captured(2).trimmed();
    }
    QString reason;
    // Tells a text that begins with an error kind from one that does not; the latter gets a lookup
    // of its own after the loop.
    bool known = false;
    for (const ReasonText &kind : kScriptKinds) {
        const QString name = QString::fromLatin1(kind.english);
        // The kind must be the whole text or be followed by ": ", so "SyntaxError: ..." is not
        // taken for "Error", and "Errors in row 2" has no kind at all. This also makes the order
        // of kScriptKinds immaterial.
        if (text == name || text.startsWith(name + QStringLiteral(": "))) {
            // Steps over the kind and the two characters of ": ". For a text that is just the
            // kind, mid starts past the end and gives an empty string, which leads to the branch
            // that says the kind alone.
            const QString detail = text.mid(name.size() + 2);
            const QString said = scriptDetail(detail);
            const QString kindText = QString::fromUtf8(kind.chinese);
            // A translated detail comes first, then an empty one. After that a Chinese detail, or
            // any detail of a plain Error, is repeated as it came, while an unknown detail of
            // another kind is replaced by a note. So "Error: no price" keeps its words, and
            // "TypeError: odd thing" gives "类型错误（脚本引擎的说明无法译出）".
            if (!said.isEmpty())
                reason = kindText + QStringLiteral("：") + said;
            else if (detail.isEmpty())
                reason = kindText;
            else if (isChinese(detail) || name == QLatin1String("Error"))
                // A script's own thrown Error says what its author wrote.
                reason = kindText + QStringLiteral("：") + detail;
            else
                reason = kindText + QStringLiteral("（脚本引擎的说明无法译出）");
            known = true;
            break;
        }
    }
    if (!known) {
        // A text without a kind is put through the same rules, which is how a bare time limit
        // message is said in Chinese.
        const QString said = scriptDetail(text);
        // An empty text is told apart from a thrown value, so that the last sentence does not end
        // with nothing behind it.
        if (!said.isEmpty())
            reason = said;
        else if (text.isEmpty())
            reason = QStringLiteral("脚本出错，没有说明原因");
        else
            // A value the script threw itself: its own words.
            reason = QStringLiteral("脚本抛出了 %1").arg(text);
    }
    // Two chained arg calls do here because the first fills in a number, which cannot bring a
    // marker of its own; the reason, which might, goes in last.
    if (line > 0)
        return QStringLiteral("第 %1 行：%2").arg(line).arg(reason);
    return reason;
}

} // namespace kreason
