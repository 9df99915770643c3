/*
 * Turns a cell's expression text into an engine tree whose variable nodes are bound to CKRTVar
 * objects, then evaluates that tree or renders it back to text. A node is bound when the engine
 * asks for its type through onQueryVarDataType: the variable is created or reused and the number
 * of its tag is stored in the node. Value queries, text rendering and tree walks later reach the
 * variable through that number. compile parses the design text and looks for a shortcut; run then
 * prepares the context through beforeEvaluate and either reads one field directly or evaluates the
 * tree.
 */
#include "krtexprparser.h"
#include <typeinfo>
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "ikrtformat.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtparameters.h"
#include "krtregistration.h"
#include "krtsysmacros.h"
#include "krtvars.h"
#include "krtviewmatrix.h"
#include <unordered_map>

namespace {

const char *const kParserUnknownVar = "不支持变量 %s,如果是字符串需要添加单引号";
const char *const kParserAfterCell = "单元格后面表达式必须是位移坐标或者集合";
const char *const kParserAfterField = "字段表达式后面表达式只能是集合表达式";
const char *const kParserAfterList = "集合列表表达式后面只能是数组表达式";
const char *const kParserAddressAlone = "地址表达式必须独立存在";
const char *const kParserRangeAlone = "单元格区域表达式必须独立存在";
const char *const kParserEvalFailed = "单元格表达式 %s 计算失败";
const char *const kParserTooDeep = "表达式嵌套过深";

// Engine tags are 32-bit: each tag record is known by a number. One thread at a time.
std::unordered_map<int32_t, KRTNodeTag *> &parserTagTable()
{
    static std::unordered_map<int32_t, KRTNodeTag *> table;
    return table;
}
// The number given out last. 0 is kept out of use because a node tag of 0 means untagged.
int32_t g_parserNextTagId = 0;

QString parserCellMessage(const QString &cellName, const char *text, const QString &arg = QString())
{
    // Only the first %s is filled, and a null arg leaves it standing. Cell B2 with the unknown
    // variable x gives "Cell B2:" followed by the text with x in place of %s.
    QString message = QStringLiteral("Cell %1:").arg(cellName) + QString::fromUtf8(text);
    const int at = message.indexOf(QLatin1String("%s"));
    if (at >= 0 && !arg.isNull())
        message.replace(at, 2, arg);
    return message;
}

[[noreturn]] void parserCellError(CKRTCustomExprParser *parser, const char *text, const QString &arg = QString())
{
    krtError(parserCellMessage(parser->designCellName(), text, arg));
}

// The engine's getters hand out a reference; the tree keeps what they answer alive, so the
// walks here borrow it.
template <class T> T *parserBorrow(T *object)
{
    if (object)
        object->Release();
    return object;
}

IKXPFunctionNode *parserFunctionNodeOf(IKXPNode *node)
{
    // Null when the node is no function call; otherwise borrowed, so it must not outlive the node.
    IKXPFunctionNode *function = nullptr;
    if (node && node->QueryInterface(IID_IKXPFunctionNode, reinterpret_cast<void **>(&function)) == S_OK && function)
        function->Release();
    return function;
}

QString parserFunctionName(IKXPFunctionNode *node)
{
    // A null node or one without a function gives an empty name, so callers can compare the answer
    // without testing first.
    IKXPFunction *function = node ? parserBorrow(node->function()) : nullptr;
    return function ? function->name() : QString();
}

// Left operand, right operand, then the node; function parameters are not entered.
bool parserHasLevelCall(IKXPNode *node, int depth)
{
    // The depth limit bounds the recursion; a branch deeper than 10000 counts as having no such
    // call.
    if (!node || depth > 10000)
        return false;
    if (parserHasLevelCall(parserBorrow(node->leftNode()), depth + 1) || parserHasLevelCall(parserBorrow(node->rightNode()), depth + 1))
        return true;
    return parserFunctionName(parserFunctionNodeOf(node)).compare(QLatin1String("Level"), Qt::CaseInsensitive) == 0;
}

// The deepest bracket nesting of a text, quotes included: the engine recurses by it.
int parserNestDepth(const QString &text)
{
    // The three bracket kinds share one counter and are not matched with each other. "F(A1[x])"
    // gives 2; in ")(" the stray closer leaves the counter at 0, so the result is 1.
    int depth = 0, deepest = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            depth = std::max(0, depth - 1);
    }
    return deepest;
}

} // namespace

KRTNodeTag::KRTNodeTag(int32_t kind_, void *object_) : kind(kind_), object(object_), id(++g_parserNextTagId)
{
    if (id <= 0)
        id = g_parserNextTagId = 1;
    parserTagTable()[id] = this;
}

KRTNodeTag::~KRTNodeTag() { parserTagTable().erase(id); }

KRTNodeTag *krtNodeTagOf(IKXPNode *node)
{
    if (!node || node->tag() == 0)
        return nullptr;
    // Looked up by number rather than cast from the node: once a tag is destroyed its number is
    // gone from the table, and a node still carrying it gets null.
    auto it = parserTagTable().find(node->tag());
    return it == parserTagTable().end() ? nullptr : it->second;
}

// Climbs to the root and reads its tag. compile tags an untagged root with kind 2, which holds the
// parser itself; a root that is a variable carries that variable's tag instead, and the variable
// names its owner. A root without a tag gives null.
CKRTCustomExprParser *ownerParserOfNode(IKXPNode *node)
{
    IKXPNode *root = node;
    for (int guard = 0; root && guard < 100000; ++guard) {
        IKXPNode *parent = parserBorrow(root->parentNode());
        if (!parent)
            break;
        root = parent;
    }
    KRTNodeTag *tag = krtNodeTagOf(root);
    if (!tag)
        return nullptr;
    if (tag->kind == 2)
        return static_cast<CKRTCustomExprParser *>(tag->object);
    return static_cast<CKRTVar *>(tag->object)->owner();
}

const QStringList &layoutDependentNames()
{
    static const QStringList names = [] {
        QStringList list{QStringLiteral("ChildRows")};
        for (const char *name : {"行可见", "RowVisible", "序号", "Number", "TreeTotal", "树型汇总", "TableNumber",
                                 "列表序号", "VisibleRow", "可见行号"})
            list << QStringLiteral("@") + QString::fromUtf8(name);
        return list;
    }();
    return names;
}

// Stores each parser's present expression text back into the design cell. expression() renders
// variable nodes from their varExpr, so a change made inside a variable reaches the cell's stored
// text here.
void refreshDesignCellExprs(IKRTDesignMatrix *designMatrix)
{
    if (!designMatrix)
        return;
    // The counts are read again at every test: refreshing may not change them, but a grid that
    // shrinks must not be read past its end.
    for (int row = 0; row < designMatrix->rowCount(); ++row)
        for (int col = 0; col < designMatrix->colCount(); ++col) {
            IKRTDesignCell *cell = designMatrix->cells(col, row);
            if (!cell)
                continue;
            // Each expression has a try of its own: one that raises keeps its stored text and the
            // rest of the grid is still refreshed.
            try {
                KComPtr<IKRTExprParser> parser(cell->valueParser(), true);
                if (parser)
                    cell->setValueExpr(parser->expression());
            } catch (...) {
            }
            try {
                KComPtr<IKRTExprParser> parser(cell->displayValueParser(), true);
                if (parser)
                    cell->setDisplayValueExpr(parser->expression());
            } catch (...) {
            }
            if (IKRTCellExprFormat *format = cell->exprFormat())
                for (int type = ftAllowRePrint; type <= ftVertAlignment; ++type)
                    try {
                        KComPtr<IKRTExprParser> parser(format->exprParser(KRTFormatType(type)), true);
                        if (parser)
                            format->setExpr(KRTFormatType(type), parser->expression());
                    } catch (...) {
                    }
            if (IKRTCellExprOption *option = cell->exprOption())
                for (int type = cotBreakAfterRow; type <= cotContentMergeDirection; ++type)
                    try {
                        KComPtr<IKRTExprParser> parser(option->exprParser(KRTCellOptionType(type)), true);
                        if (parser)
                            option->setExpr(KRTCellOptionType(type), parser->expression());
                    } catch (...) {
                    }
        }
}

// Cuts the next piece off a variable name and reports the delimiter that ended it. "T.F[x>1]{2}"
// yields "T.F" at '[', "x>1" at ']', an empty piece at '{', then "2" at '}'. The caller keeps
// position and depth between calls, both starting at 0.
QString nextNameSegment(const QString &text, int &position, QChar &delimiter, int &depth)
{
    const int start = position;
    while (position < text.size()) {
        const QChar c = text.at(position++);
        if (c == QLatin1Char('[')) {
            delimiter = c;
            // Only an outermost bracket ends a piece. With "A1[B1[2]]" the second piece is
            // "B1[2]", since the inner pair merely moves depth from 1 to 2 and back.
            if (depth++ == 0)
                return text.mid(start, position - 1 - start);
        } else if (c == QLatin1Char(']')) {
            delimiter = c;
            // A closer without an opener also ends the piece, and depth is put back to 0 so that
            // later pieces are still cut correctly.
            if (--depth <= 0) {
                depth = 0;
                return text.mid(start, position - 1 - start);
            }
        } else if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
            delimiter = c;
            // Braces inside brackets belong to the bracket's content and do not split it.
            if (depth == 0)
                return text.mid(start, position - 1 - start);
        }
    }
    // Without a further delimiter the rest of the text is the last piece, and position has reached
    // the end, which stops the caller's loop.
    return text.mid(start);
}

CKRTCustomExprParser::CKRTCustomExprParser()
    : m_engineParser(reportExprEngine().createParser()), m_context(new CKRTParserContext),
      m_dataReader(new CKRTDataReader)
{
    // createVarForNode expects bracketed and braced parts to arrive within the variable's name and
    // splits them itself.
    m_engineParser.registerIgnoreCodeDelimiter('[', ']');
    m_engineParser.registerIgnoreCodeDelimiter('{', '}');
    m_engineParser.setOnQueryVarValue(this);
}

CKRTCustomExprParser::~CKRTCustomExprParser()
{
    // No exception may leave the destructor.
    try {
        clearVars();
    } catch (...) {
    }
    // The reader lets go of its result before the engine parser is replaced.
    m_dataReader->setData(nullptr);
    m_engineParser = KXPParser();
}

HRESULT CKRTCustomExprParser::_QueryInterface(REFIID iid, void **out)
{
    // Both IDs are answered through IKRTExprParser2. The casts here matter: each interface is a
    // separate base with its own pointer value, so a plain this would not do.
    if (iid == IID_IKRTExprParser || iid == IID_IKRTExprParser2) {
        *out = static_cast<IKRTExprParser2 *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IKXPQueryVarValueEvent) {
        *out = static_cast<IKXPQueryVarValueEvent *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IKXPTransTokenEvent) {
        *out = static_cast<IKXPTransTokenEvent *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IKXPQueryVarDataTypeEvent) {
        *out = static_cast<IKXPQueryVarDataTypeEvent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKRTCustomExprParser::clearVars()
{
    // Both point at objects in m_vars and must be cleared before those are deleted.
    m_directField = nullptr;
    m_rootVar = nullptr;
    std::vector<CKRTVar *> vars;
    // m_vars is already empty while the variables are being destroyed, so code reached from a
    // destructor finds no deleted entry in it.
    vars.swap(m_vars);
    for (CKRTVar *var : vars)
        delete var;
}

KRTDataType CKRTCustomExprParser::dataType()
{
    const uint8_t type = m_engineParser.resultDataType();
    return type == 0 ? rdtDefault : krt::kxpDataTypeToKRTDataType(type);
}

IKRTDataReader *CKRTCustomExprParser::dataReader() { return m_dataReader.get(); }

IKRTMetaData *CKRTCustomExprParser::metaData()
{
    IKRTMetaData *meta = m_context->metaData();
    // The caller receives a reference of its own and has to release it.
    if (meta)
        meta->AddRef();
    return meta;
}

CKRTParameters *CKRTCustomExprParser::parametersObj() const
{
    IKRTParameters *parameters = m_context->parameters();
    if (!parameters)
        return nullptr;
    // The reference is given back at once, so the pointer is borrowed and relies on the context to
    // keep the object alive. The answer is also null when the parameters are of another class.
    parameters->Release();
    return dynamic_cast<CKRTParameters *>(parameters);
}

IKRTDesignMatrix *CKRTCustomExprParser::designMatrixObj() const
{
    IKRTDesignMatrix *matrix = m_context->designMatrix();
    if (matrix)
        matrix->Release();
    return matrix;
}

IKRTExtendMatrix *CKRTCustomExprParser::extendMatrixObj() const
{
    IKRTExtendMatrix *matrix = m_context->extendMatrix();
    if (matrix)
        matrix->Release();
    return matrix;
}

QString CKRTCustomExprParser::designCellName() const
{
    IKRTDesignCell *cell = m_context->designCell();
    // Without a design cell the name is empty, and messages then begin with "Cell :".
    return cell ? cell->notation() : QString();
}

// The index is not checked; it must lie from 0 to one below the number of variables.
IKRTVar *CKRTCustomExprParser::vars(int32_t index) { return m_vars[size_t(index)]; }

CKRTVar *CKRTCustomExprParser::findVar(const QString &text) const
{
    // The match is exact, letter case included, because bindVarNode uses it to decide whether two
    // nodes share one variable.
    for (CKRTVar *var : m_vars)
        if (var->varExpr() == text)
            return var;
    return nullptr;
}

void CKRTCustomExprParser::setExpression(const QString &text)
{
    // Stays false if anything below raises, which makes expression() fall back on the design text
    // instead of rendering a half-built tree.
    m_treeValid = false;
    clearVars();
    // Both this text's bracket depth and the parser's own nesting level are held to the limit, and
    // this happens before the engine starts to recurse into the text.
    if (parserNestDepth(text) > kMaxNestDepth || m_nestDepth > kMaxNestDepth)
        parserCellError(this, kParserTooDeep);
    m_engineParser.setExpression(text, this);
    m_treeValid = true;
}

void CKRTCustomExprParser::forgetDesignCells(const QSet<IKRTDesignCell *> &cells)
{
    for (CKRTVar *var : m_vars)
        var->forgetDesignCells(cells);
}

void CKRTCustomExprParser::compile()
{
    if (m_designExpr.isEmpty())
        return;
    // The lowest phase an expression can have. It must be set before parsing, since binding raises
    // it to the highest phase of the variables met: phases 1 and 3 leave 3, phase 1 alone leaves
    // 2.
    m_calcPhase = 2;
    try {
        setExpression(m_designExpr);
        IKXPNode *root = m_engineParser.intf() ? parserBorrow(m_engineParser.intf()->root()) : nullptr;
        // A root that is itself a variable already has a tag and keeps it. Otherwise the root gets
        // the parser's own tag, made once and used again by later compiles, so that
        // ownerParserOfNode can find this parser.
        if (root && root->tag() == 0) {
            if (!m_rootTag)
                m_rootTag.reset(new KRTNodeTag(2, this));
            root->setTag(m_rootTag->id);
        }
        // Notes that the tables must be set to the cell's records before evaluation;
        // beforeEvaluate asks for this.
        if (parserHasLevelCall(root, 0))
            m_needsRecordContext = true;
        // The order matters: findDirectField starts from m_rootVar.
        m_rootVar = findRootVar();
        m_directField = findDirectField();
    } catch (const KVNException &error) {
        // Named once: a binding error names the cell already, the expression engine's do not.
        const QString prefix = QStringLiteral("Cell %1:").arg(designCellName());
        const QString text = error.message();
        krtError(text.startsWith(prefix) ? text : prefix + text, -1);
    }
}

// An empty text evaluates the tree parsed last instead of parsing a new one.
CKRTDataReader *CKRTCustomExprParser::evaluateText(const QString &text) { return run(text, nullptr); }

CKRTDataReader *CKRTCustomExprParser::evaluateForCell(DirectValue &direct)
{
    // direct.read tells the caller where the value is: true means in direct, with the reader left
    // empty; false means in the reader. The shortcut is offered only if compile found a direct
    // field.
    direct.read = false;
    return run(QString(), m_directField ? &direct : nullptr);
}

CKRTDataReader *CKRTCustomExprParser::run(const QString &text, DirectValue *direct)
{
    try {
        if (!text.isEmpty())
            setExpression(text);
        // The old result goes first, so a failure below cannot leave the previous cell's value in
        // the reader.
        m_dataReader->setData(nullptr);
        beforeEvaluate();
        // Comes after beforeEvaluate, because the shortcut reads the table's current record, which
        // that step may set.
        if (direct && readDirectField(*direct)) {
            afterEvaluate();
            return m_dataReader.get();
        }
        m_engineParser.evaluate();
        afterEvaluate();
        m_dataReader->setData(parserBorrow(m_engineParser.intf()->result()));
    } catch (const KRTException &error) {
        // The error is raised again with both cell names and the design expression in front, and
        // the caught message in square brackets at the end. A %s still open in the caught message
        // is filled with the expression.
        IKRTExtendCell *cell = m_context->currentCell();
        IKRTDesignCell *design = m_context->designCell();
        QString message = QStringLiteral("Extend Cell %1, Design Cell %2:")
                              .arg(cell ? cell->notation() : QString(), design ? design->notation() : QString());
        message += QString::fromUtf8(kParserEvalFailed).replace(QLatin1String("%s"), m_designExpr);
        QString caught = error.message();
        const int at = caught.indexOf(QLatin1String("%s"));
        if (at >= 0)
            caught.replace(at, 2, expression());
        krtError(message + QStringLiteral("[") + caught + QStringLiteral("]"));
    } catch (...) {
        // Exceptions of other types are not passed on; the caller gets a reader without data.
        m_dataReader->setData(nullptr);
    }
    return m_dataReader.get();
}

CKRTVar *CKRTCustomExprParser::findRootVar() const
{
    IKXPNode *root = m_engineParser.intf() ? parserBorrow(m_engineParser.intf()->root()) : nullptr;
    KRTNodeTag *tag = krtNodeTagOf(root);
    // Holds only when the whole expression is one variable: "A1" qualifies, while "A1+1" has an
    // operator as its root.
    if (!tag || tag->kind != 1 || m_vars.size() != 1)
        return nullptr;
    return static_cast<CKRTVar *>(tag->object);
}

CKRTFieldVar *CKRTCustomExprParser::findDirectField() const
{
    CKRTVar *var = m_rootVar;
    // The exact type is required, since a derived class could compute its value differently from a
    // plain field read.
    if (!var || typeid(*var) != typeid(CKRTFieldVar))
        return nullptr;
    auto *field = static_cast<CKRTFieldVar *>(var);
    // A coordinate, or a table or field that was not resolved, needs the variable's own lookup and
    // rules the shortcut out.
    return field->coordinate().isEmpty() && field->table() && field->fieldSchema() ? field : nullptr;
}

// What the field variable hands the tree, taken from the table's current record as the tree
// would; anything the variable would look further for, or convert, goes through the tree.
bool CKRTCustomExprParser::readDirectField(DirectValue &direct)
{
    CKRTFieldVar *field = m_directField;
    CKRTDataWithRecord *record = field->table()->curRecordObj();
    // False sends run on to the engine tree; nothing has been changed up to that point.
    if (!record)
        return false;
    CKRTFieldSchema *schema = field->fieldSchema();
    QVariant value;
    // With no underlying record, or a null field, value stays invalid and is reported below as
    // null. That still counts as read.
    if (IKRTRecord *held = record->record()) {
        held->Release();
        if (!record->isNull(schema)) {
            switch (schema->dataType()) {
            case rdtInteger: value = QVariant(record->asInteger(schema)); break;
            case rdtFloat:
            case rdtDateTime: value = QVariant(record->asFloat(schema)); break;
            case rdtBoolean: value = QVariant(record->asBoolean(schema)); break;
            case rdtInt64: value = QVariant(qlonglong(record->asInt64(schema))); break;
            case rdtUInt64: value = QVariant(qulonglong(record->asUInt64(schema))); break;
            case rdtString: {
                // An empty text may read as null, by the engine's null setting.
                QString text = record->asString(schema);
                if (text.isEmpty())
                    return false;
                value = QVariant(text);
                break;
            }
            default: return false;
            }
        }
    }
    // Set here as queryVarValue would set it, so the variable has the current cell's context on
    // either path. It comes after the last return of false.
    field->setContext(m_context->currentCell());
    direct.null = !value.isValid();
    direct.value = value;
    direct.read = true;
    return true;
}

IKRTDataReader *CKRTCustomExprParser::evaluate(QString text) { return evaluateText(text); }

IKRTDataReader *CKRTCustomExprParser::tryEvaluate(bool compileFirst)
{
    if (m_designExpr.isEmpty())
        return nullptr;
    // Null stands for an empty design text or a raised error. Exceptions that run absorbs itself
    // give a reader without data instead, so a caller has to allow for both.
    try {
        if (compileFirst)
            compile();
        return evaluateText(QString());
    } catch (...) {
        return nullptr;
    }
}

QString CKRTCustomExprParser::expression()
{
    // Whenever there is no usable tree, or rendering gives nothing, the design text is returned,
    // so what was written is not lost.
    if (m_designExpr.isEmpty() || !m_treeValid)
        return m_designExpr;
    if (!m_engineParser.intf() || !parserBorrow(m_engineParser.intf()->root()))
        return m_designExpr;
    const QString text = m_engineParser.expression(this);
    return text.isEmpty() ? m_designExpr : text;
}

void CKRTCustomExprParser::onQueryVarValue(IKXPVarNode *node, void *) { queryVarValue(node); }

void CKRTCustomExprParser::queryVarValue(IKXPVarNode *node)
{
    // Nodes without a variable's tag, the kind 2 root tag included, are left as they are.
    KRTNodeTag *tag = krtNodeTagOf(node);
    if (!tag || tag->kind != 1)
        return;
    auto *var = static_cast<CKRTVar *>(tag->object);
    // The context must be in place before getValue, since a variable may be shared by several
    // evaluations, each for another cell.
    var->setContext(m_context->currentCell());
    // The node hands its value out with a reference.
    IKXPData *data = node->data();
    if (!data)
        return;
    try {
        var->getValue(data);
    } catch (...) {
        data->Release();
        throw;
    }
    data->Release();
}

void CKRTCustomExprParser::onTransToken(IKXPNode *node, QString &token, int32_t)
{
    KRTNodeTag *tag = krtNodeTagOf(node);
    // The node's token is replaced by the variable's present text, so rendered expressions follow
    // changes made to the variable after parsing.
    if (tag && tag->kind == 1)
        token = static_cast<CKRTVar *>(tag->object)->varExpr();
}

void CKRTCustomExprParser::onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *)
{
    KRTNodeTag *tag = krtNodeTagOf(node);
    // A node bound earlier answers from its variable and does not create a second one.
    if (tag && tag->kind == 1) {
        dataType = static_cast<CKRTVar *>(tag->object)->kxpDataType();
        return;
    }
    bindVarNode(node);
    // The tag is certain to be found here: bindVarNode raises an error when it cannot make a
    // variable. The phase only ever goes up, starting from the value compile set.
    auto *var = static_cast<CKRTVar *>(krtNodeTagOf(node)->object);
    m_calcPhase = std::max(m_calcPhase, var->calcPhase());
    dataType = var->kxpDataType();
}

// The base class knows no variables, so bindVarNode raises the unknown variable error unless a
// derived parser overrides this.
CKRTVar *CKRTCustomExprParser::createVarForNode(IKXPVarNode *) { return nullptr; }

void CKRTCustomExprParser::bindVarNode(IKXPVarNode *node)
{
    CKRTVar *var = createVarForNode(node);
    if (!var)
        parserCellError(this, kParserUnknownVar, node->name());
    // Equal texts share one variable: "A1+A1" has two nodes, both tagged with the same number, and
    // m_vars holds a single entry. The newly made duplicate is deleted, while a variable that is
    // kept belongs to m_vars until clearVars.
    if (CKRTVar *existing = findVar(var->varExpr())) {
        delete var;
        var = existing;
    } else {
        m_vars.push_back(var);
    }
    node->setTag(var->tag()->id);
}

template <class F> void CKRTCustomExprParser::visitVarNodes(IKXPNode *node, F &&f)
{
    if (!node)
        return;
    // Visits the left operand, the right operand, the call parameters and then the node itself.
    // Unlike parserHasLevelCall it enters parameters. A variable shared by several nodes is passed
    // to f once per node.
    visitVarNodes(parserBorrow(node->leftNode()), f);
    visitVarNodes(parserBorrow(node->rightNode()), f);
    if (IKXPFunctionNode *call = parserFunctionNodeOf(node)) {
        IKXPNodeList *params = parserBorrow(call->params());
        for (int i = 0; params && i < params->count(); ++i)
            visitVarNodes(parserBorrow(params->items(i)), f);
    }
    KRTNodeTag *tag = krtNodeTagOf(node);
    if (tag && tag->kind == 1)
        f(static_cast<CKRTVar *>(tag->object));
}

QList<int32_t> *CKRTCustomExprParser::referencedRows()
{
    // The list is allocated here and belongs to the caller.
    auto *rows = new QList<int32_t>;
    IKXPNode *root = m_engineParser.intf() ? parserBorrow(m_engineParser.intf()->root()) : nullptr;
    visitVarNodes(root, [rows](CKRTVar *var) {
        CKRTCellVar *cell = dynamic_cast<CKRTCellVar *>(var);
        // A cell list counts with the row of the cell it starts from.
        if (auto *list = dynamic_cast<CKRTCellListVar *>(var))
            cell = list->baseCell();
        if (!cell)
            return;
        int row = 0, col = 0;
        // Anything from the first brace on is an offset and is cut off before parsing, so the row
        // is that of the written cell and not of the shifted one.
        if (!parseCellNotation(cell->varExpr().section(QLatin1Char('{'), 0, 0), row, col))
            krtError(QString::fromUtf8("非法单元格表达式"));
        // Two nodes may share a variable and two cells a row, so duplicates are checked here.
        if (!rows->contains(row))
            rows->append(row);
    });
    return rows;
}

void CKRTCustomExprParser::restrictCellLists(const QList<int32_t> &rows, int32_t, int32_t startRow, int32_t endRow,
                                             int32_t startCol, int32_t endCol)
{
    IKXPNode *root = m_engineParser.intf() ? parserBorrow(m_engineParser.intf()->root()) : nullptr;
    visitVarNodes(root, [&](CKRTVar *var) {
        auto *list = dynamic_cast<CKRTCellListVar *>(var);
        if (!list)
            return;
        // Each restriction replaces the one before: it starts from the written filter.
        const QString filter = list->designFilterText();
        // Four zero bounds lift the restriction: the page filter and the page range are both
        // cleared, whatever rows contains.
        if (startRow == 0 && endRow == 0 && startCol == 0 && endCol == 0) {
            list->setPageFilter(QString());
            list->setPageRange(false, {}, 0, 0, 0, 0);
            return;
        }
        // The list receives the same restriction twice, as numbers here and as filter text below,
        // so the two must be kept in step.
        list->setPageRange(true, rows, startRow, endRow, startCol, endCol);
        // Only numbers go into the generated text.
        QString rowsText = QStringLiteral("-1");
        for (int32_t row : rows)
            rowsText += QStringLiteral(",") + QString::number(row);
        // A cell passes if it lies inside the rectangle or in one of the listed rows, whatever its
        // column. Rows 5 to 9 and columns 1 to 4 with listed row 1 let through row 1 in full.
        const QString condition =
            QStringLiteral("((@Row >= %1) and (@Row <= %2) and (@Col >= %3) and (@Col <= %4))  or (@Row in [%5]) ")
                .arg(startRow)
                .arg(endRow)
                .arg(startCol)
                .arg(endCol)
                .arg(rowsText);
        // Both sides are put in parentheses, because either may contain an "or" that would
        // otherwise bind more loosely than the joining "and".
        list->setPageFilter(filter.isEmpty() ? condition : QStringLiteral("(") + filter + QStringLiteral(") and(") + condition + QStringLiteral(")"));
    });
}

void CKRTCustomExprParser::collectReferencedCells(QStringList &list)
{
    if (expression().isEmpty() && !m_designExpr.isEmpty())
        compile();
    // A range adds its two corner cells, not those between, and a cell list adds its base cell.
    // Nothing removes duplicates, so a name can appear more than once.
    for (CKRTVar *var : m_vars) {
        if (auto *cell = dynamic_cast<CKRTCellVar *>(var)) {
            list << cell->designCellName();
        } else if (auto *range = dynamic_cast<CKRTCellRangeVar *>(var)) {
            list << range->firstCell()->designCellName() << range->secondCell()->designCellName();
        } else if (auto *cells = dynamic_cast<CKRTCellListVar *>(var)) {
            list << cells->baseCell()->designCellName();
        } else if (auto *sys = dynamic_cast<CKRTSysParamVar *>(var)) {
            if (auto *tree = dynamic_cast<CKRTSysVarMacroTreeTotal *>(sys->macro()))
                list << tree->referencedCellText();
        }
    }
}

void CKRTExprParser::beforeEvaluate()
{
    if (!needsRecordContext())
        return;
    // Tables are reset before the context is built: masters fill only what is still open, so a
    // record or group left from the previous cell would block them.
    if (CKRTDataStore *store = dataStoreObj())
        store->resetTables();
    prepareRecordContext(currentCellObj());
}

namespace {

// A cross-cast walks the class graph every time, yet its answer depends on the dynamic type
// alone: the offsets found for the last few types (a cell and its masters differ) are reused.
IKRTRecordContextCell *parserRecordContextOf(IKRTExtendCell *cell)
{
    // A null type marks an unused slot and matches no cell. answers keeps "this type has no such
    // interface" apart from a true offset of 0, so failed casts are remembered too.
    struct Seen {
        const std::type_info *type = nullptr;
        std::ptrdiff_t offset = 0;
        bool answers = false;
    };
    constexpr int kSeen = 4;
    thread_local Seen seen[kSeen];
    // Slots are overwritten in turn: a fifth type replaces the one stored first. Being per thread,
    // the table needs no lock.
    thread_local int next = 0;
    const std::type_info *type = &typeid(*cell);
    for (const Seen &s : seen)
        if (s.type == type)
            return s.answers ? reinterpret_cast<IKRTRecordContextCell *>(reinterpret_cast<char *>(cell) + s.offset) : nullptr;
    auto *context = dynamic_cast<IKRTRecordContextCell *>(cell);
    Seen &slot = seen[next];
    next = (next + 1) % kSeen;
    slot.type = type;
    slot.answers = context != nullptr;
    slot.offset = context ? reinterpret_cast<char *>(context) - reinterpret_cast<char *>(cell) : 0;
    return context;
}

} // namespace

void CKRTExprParser::prepareRecordContext(IKRTExtendCell *cell)
{
    if (!cell)
        return;
    auto *own = parserRecordContextOf(cell);
    // The cell's own group and record are set without asking what is current, so they take
    // precedence over anything its masters offer.
    if (own) {
        if (CKRTGroup *group = own->contextGroup())
            if (group->tableObj())
                group->tableObj()->setCurGroupObj(group);
        if (CKRTDataWithRecord *record = own->contextRecord())
            if (record->tableObj())
                record->tableObj()->setCurRecordObj(record);
    }
    auto takeRecord = [](IKRTRecordContextCell *master) {
        CKRTDataWithRecord *record = master->contextRecord();
        // Only an open place is filled, so the nearest master with a record for a table wins, and
        // left masters, walked first, win over top masters.
        if (record && record->tableObj() && !record->tableObj()->curRecordObj())
            record->tableObj()->setCurRecordObj(record);
    };
    // Masters only fill what the cell itself left open; the chains are bounded against cycles.
    int guard = 0;
    for (IKRTExtendCell *m = cell->leftMasterCell(); m && guard < 100000; m = m->leftMasterCell(), ++guard) {
        auto *master = parserRecordContextOf(m);
        if (!master)
            continue;
        // Along the left chain groups are only filled in, never crossed; the nearest one stays.
        CKRTGroup *group = master->contextGroup();
        if (group && group->tableObj() && !group->tableObj()->curGroupObj())
            group->tableObj()->setCurGroupObj(group);
        takeRecord(master);
    }
    guard = 0;
    // An extended cell hands its top master out with a reference; the grid keeps it alive.
    for (IKRTExtendCell *m = parserBorrow(cell->topMasterCell()); m && guard < 100000;
         m = parserBorrow(m->topMasterCell()), ++guard) {
        auto *master = parserRecordContextOf(m);
        if (!master)
            continue;
        CKRTGroup *group = master->contextGroup();
        CKRTTable *table = group ? group->tableObj() : nullptr;
        if (table) {
            if (!table->curGroupObj()) {
                table->setCurGroupObj(group);
            } else {
                // The current group and the top master's group are intersected: with a left master
                // grouped by region and a top master by month, the cell works on the records of
                // that region in that month. If no CKRTGroup comes out, the current group stays.
                KComPtr<IKRTGroup> crossed(table->curGroupObj()->cross(group), true);
                auto *both = dynamic_cast<CKRTGroup *>(static_cast<IKRTGroup *>(crossed));
                if (both) {
                    table->setCurGroupObj(both);
                    // An empty intersection still becomes the current group, but only one with
                    // records is added to the table's groups.
                    if (both->recordCount() > 0)
                        table->groups().append(both);
                }
            }
        }
        takeRecord(master);
    }
}

KRTVarNameKind CKRTExprParser::classifyVarName(QChar delimiter, const QString &name)
{
    // The delimiter is tested first, so whatever stood inside brackets or braces is classified by
    // them and not by its content.
    if (delimiter == QLatin1Char('[') || delimiter == QLatin1Char(']'))
        return vnkBracket;
    if (delimiter == QLatin1Char('{') || delimiter == QLatin1Char('}'))
        return vnkBrace;
    // The tests run in order and the first match decides: a name with both '.' and ':' is a field.
    // A '.' or ':' at the very start does not count, since the position must be above 0.
    if (name.indexOf(QLatin1Char('.')) > 0)
        return vnkField;
    if (name.indexOf(QLatin1Char(':')) > 0)
        return vnkCellRange;
    if (isValidCellNotation(name))
        return vnkCell;
    if (name.startsWith(QLatin1Char('&')) && isValidCellNotation(name.mid(1)))
        return vnkAddress;
    if (name.startsWith(QLatin1Char('@')))
        return vnkSysParam;
    return vnkNone;
}

CKRTVar *CKRTExprParser::createVar(KRTVarNameKind kind, const QString &name)
{
    switch (kind) {
    case vnkCell:
        return new CKRTCellVar(this, name, QString());
    case vnkField: {
        const QStringList parts = name.split(QLatin1Char('.'));
        // Only the first two parts are used, and a missing one becomes an empty text.
        return new CKRTFieldVar(this, parts.value(0), parts.value(1), QString());
    }
    case vnkAddress:
        return new CKRTAddressVar(this, name.mid(1));
    case vnkUserParam:
        return new CKRTUserParamVar(this, name);
    case vnkCellRange: {
        const QStringList parts = name.split(QLatin1Char(':'));
        return new CKRTCellRangeVar(this, parts.value(0), parts.value(1));
    }
    case vnkSysParam:
        return new CKRTSysParamVar(this, name.mid(1));
    default:
        // Kinds that cannot start a name give null, which bindVarNode turns into the unknown
        // variable error.
        return nullptr;
    }
}

CKRTVar *CKRTExprParser::createVarForNode(IKXPVarNode *node)
{
    // Builds the variable from left to right. "A1{1,0}[x][2]" starts as a cell, takes the offsets
    // "1,0", becomes a cell list with filter "x", and then gets the index "2".
    const QString token = node->name();
    int position = 0, depth = 0;
    QChar delimiter = QLatin1Char(' ');
    const QString first = nextNameSegment(token, position, delimiter, depth);
    KRTVarNameKind kind = classifyVarName(QLatin1Char(' '), first);
    IKXPNode *parent = parserBorrow(node->parentNode());
    // Under a parent whose text starts with '%' the whole token is the parameter's name, brackets
    // included, and is not split.
    if (parent && parent->text().startsWith(QLatin1Char('%')))
        return createVar(vnkUserParam, token);
    // Held by a smart pointer because the errors raised below would otherwise leave the variable
    // behind.
    std::unique_ptr<CKRTVar> var(createVar(kind, first));
    if (!var)
        return nullptr;
    QChar previous = delimiter;
    while (position < token.size()) {
        const QString segment = nextNameSegment(token, position, delimiter, depth);
        // The gap between a closing and the next opening bracket or brace holds nothing.
        if (segment.isEmpty() && (delimiter == QLatin1Char('[') || delimiter == QLatin1Char('{'))
            && (previous == QLatin1Char(']') || previous == QLatin1Char('}'))) {
            previous = delimiter;
            continue;
        }
        const KRTVarNameKind next = classifyVarName(delimiter, segment);
        previous = delimiter;
        auto *field = dynamic_cast<CKRTFieldVar *>(var.get());
        auto *cell = dynamic_cast<CKRTCellVar *>(var.get());
        // After braces a plain cell or field goes on as itself; a list that ignored the braces
        // goes on as a list.
        KRTVarNameKind as = kind;
        // kind is what the previous piece was, while as is what the variable now counts as; the
        // switch goes by the latter.
        if (kind == vnkBrace)
            as = field ? vnkField : cell ? vnkCell : vnkBracket;
        // Two braced parts in a row are refused, whatever the variable is.
        if (kind == vnkBrace && next == vnkBrace)
            parserCellError(this, kParserAfterCell);
        switch (as) {
        case vnkCell:
            if (next == vnkBrace) {
                cell->setOffsets(segment);
            } else if (next == vnkBracket) {
                // The cell must be released first: the new list is built on it, and reset would
                // otherwise delete it. The field list below follows the same order.
                var.release();
                var.reset(new CKRTCellListVar(cell, segment));
            } else
                parserCellError(this, kParserAfterCell);
            break;
        case vnkField:
            if (next == vnkBrace) {
                field->setCoordinate(segment);
            } else if (next == vnkBracket) {
                QString filter = segment;
                IKXPFunctionNode *call = parserFunctionNodeOf(parent);
                // A field list that is the sole parameter of Group gets a '|' at the end of its
                // filter unless it has one: "Group(T.F[x])" passes "x|".
                if (!filter.contains(QLatin1Char('|')) && call && call->paramCount() == 1
                    && parserFunctionName(call).compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0)
                    filter += QLatin1Char('|');
                var.release();
                var.reset(new CKRTFieldListVar(field, filter));
            } else {
                parserCellError(this, kParserAfterField);
            }
            break;
        case vnkBracket:
            if (next == vnkBrace) {
                // A cell list accepts braces but does nothing with them; any other list raises an
                // error.
                if (!dynamic_cast<CKRTCellListVar *>(var.get()))
                    parserCellError(this, kParserAfterList);
            } else if (auto *cells = dynamic_cast<CKRTCellListVar *>(var.get())) {
                cells->setIndex(segment);
            } else if (auto *fields = dynamic_cast<CKRTFieldListVar *>(var.get())) {
                fields->setIndex(segment);
            }
            break;
        case vnkAddress:
            // parserCellError does not return, so neither of these two cases runs into the next.
            parserCellError(this, kParserAddressAlone);
        case vnkCellRange:
            parserCellError(this, kParserRangeAlone);
        default:
            // System parameters end up here: further pieces are skipped and kind stays as it was.
            continue;
        }
        kind = next;
    }
    // Ownership passes to bindVarNode, which stores the variable or deletes it in favour of an
    // equal one.
    return var.release();
}
