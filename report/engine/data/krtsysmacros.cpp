/*
 * Builds the system macros and the registry that finds them by name or alias. A variable macro
 * runs a stored function against the context's current cell, grid or row objects, while an
 * expression macro writes a report expression from the design cell's masters and has its own
 * parser evaluate it. The registry keeps a class object and a first instance for a macro at the
 * same index; a lookup returns that instance when it is shared and a new one otherwise. The user
 * sets the context, and for expression macros also the parser, before calling calculate().
 */
#include "krtsysmacros.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtfunctions.h"
#include "krttransfer.h"
#include <functional>
#include <typeinfo>

namespace {

const char *const kMacroNotFound = "没有找到MacroVar:";
const char *const kMacroNoCell = "系统宏需要当前单元格";
const char *const kMacroSNNoMaster = "序号单元格必须有主格";
const char *const kMacroTreeTooMany = "树形汇总最多有两个参数";

// No cell gives an empty text, which leaves the matching place between the braces of a generated
// expression blank.
QString sysMacroCellName(IKRTDesignCell *cell) { return cell ? cell->notation() : QString(); }

// Wraps a factory function as a class object. The instance it returns belongs to the caller.
class CKRTSysMacroClassOf : public IKRTSysMacrosClass {
public:
    explicit CKRTSysMacroClassOf(std::function<CKRTSysMacro *()> make) : m_make(std::move(make)) {}
    CKRTSysMacro *newInstance() override { return m_make(); }

private:
    std::function<CKRTSysMacro *()> m_make;
};

// A variable macro whose value one function computes from the macro.
class CKRTSysVarMacro : public CKRTSysMacro {
public:
    CKRTSysVarMacro(const QString &name, const QString &alias, KRTDataType type, int phase,
                    std::function<void(CKRTSysVarMacro *)> calc)
        : CKRTSysMacro(name, alias, type, phase), m_calc(std::move(calc))
    {
    }
    // A macro registered without a function keeps the value it already has, as PageCount and
    // PageIndex do.
    void doCalculate() override
    {
        if (m_calc)
            m_calc(this);
    }
    // Raises when there is no current cell, whereas design(), extendMatrix() and rowObjects() may
    // return null and must be tested by the caller.
    IKRTExtendCell *cell() const { return needCell(); }
    IKRTDesignCell *design() const { return designCell(); }
    // The grid comes with a reference that the calculating function has to release; rowObjects()
    // is used without one.
    IKRTExtendMatrix *extendMatrix() const { return m_context ? m_context->extendMatrix() : nullptr; }
    // The extended grid's row objects, or null when the grid keeps none.
    IKRTExtendRowObjects *rowObjects() const { return m_context ? m_context->rowObjects() : nullptr; }

private:
    std::function<void(CKRTSysVarMacro *)> m_calc;
};

// Value and DisplayValue type themselves after the design cell and the value computed.
class CKRTSysVarMacroByVarType : public CKRTSysVarMacro {
public:
    CKRTSysVarMacroByVarType(const QString &name, const QString &alias, KRTDataType type, bool display,
                             std::function<void(CKRTSysVarMacro *)> calc)
        : CKRTSysVarMacro(name, alias, type, 2, std::move(calc)), m_display(display)
    {
    }
    // Normally the type follows the design cell, by its display type for DisplayValue. The macro's
    // own type is used during the reset in beforeCalculate, for the two visibility macros, which
    // are boolean whatever their cell holds, and when there is no design cell.
    KRTDataType getDataType() override
    {
        if (m_typing || m_name == QLatin1String("RowVisible") || m_name == QLatin1String("ColVisible"))
            return m_dataType;
        IKRTDesignCell *cell = designCell();
        if (!cell)
            return m_dataType;
        return krt::baseDataTypeIncludeDateTimeOf(m_display ? cell->displayDataType() : cell->dataType());
    }
    // Clears the value left by the previous calculation. While m_typing is set, getDataType
    // answers with the type stored then and not with the design cell's. A macro still typed
    // rdtDefault has nothing to clear.
    void beforeCalculate() override
    {
        if (m_dataType == rdtDefault)
            return;
        m_typing = true;
        m_value.setSysMacro(this);
        m_value.setAsVariant(QVariant());
        m_typing = false;
        m_value.setSysMacro(this);
    }
    // Keeps the type of the computed value, which the next beforeCalculate relies on.
    void afterCalculate() override { m_dataType = m_value.dataType(); }

private:
    bool m_display;
    bool m_typing = false;
};

// Numbers a cell within its master, leaving hidden rows or columns out of the count. It needs a
// left or a top master, and the left one wins when both exist.
class CKRTSysVarMacroSN : public CKRTSysExprMacro {
public:
    CKRTSysVarMacroSN() : CKRTSysExprMacro(QStringLiteral("Number"), QString::fromUtf8("序号"), rdtString) {}
    QString exprText() override
    {
        IKRTDesignCell *cell = designCell();
        IKRTDesignCell *left = cell ? cell->leftMasterCell() : nullptr;
        // The notation "00" counts as having no master.
        if (left && left->notation() != QLatin1String("00")) {
            // With left master B3, whose own left master is A3, the text becomes
            // "&B3-Count(B3{A3}[(Not @行可见) And (@Row < ?@Row)])": hidden rows further up are
            // subtracted.
            QString text = QString::fromUtf8("&%0-Count(%0{%1}[(Not @行可见) And (@Row < ?@Row)])");
            return text.replace(QLatin1String("%0"), left->notation())
                .replace(QLatin1String("%1"), sysMacroCellName(left->leftMasterCell()));
        }
        IKRTDesignCell *top = cell ? cell->topMasterCell() : nullptr;
        if (top && top->notation() != QLatin1String("00")) {
            // The same across columns; the semicolon puts the name in the top master's place.
            QString text = QString::fromUtf8("&%0-Count(%0{;%1}[(Not @列可见) And (@Col < ?@Col)])");
            return text.replace(QLatin1String("%0"), top->notation())
                .replace(QLatin1String("%1"), sysMacroCellName(top->topMasterCell()));
        }
        krtError(QString::fromUtf8(kMacroSNNoMaster));
    }
};

class CKRTSysVarMacroIsLastCell : public CKRTSysExprMacro {
public:
    CKRTSysVarMacroIsLastCell()
        : CKRTSysExprMacro(QStringLiteral("IsLastCell"), QString::fromUtf8("是最后单元格"), rdtBoolean)
    {
    }
    // Compares the cell's "&" position with the count of its cells under the same masters. For C3
    // with left master A3 and no top master this gives "&C3=Count(C3{A3;}[])".
    QString exprText() override
    {
        IKRTDesignCell *cell = designCell();
        const QString name = sysMacroCellName(cell);
        return QStringLiteral("&%1=Count(%1{%2;%3}[])")
            .arg(name, sysMacroCellName(cell ? cell->leftMasterCell() : nullptr),
                 sysMacroCellName(cell ? cell->topMasterCell() : nullptr));
    }
};

template <class M> IKRTSysMacrosClass *sysMacroClass()
{
    return new CKRTSysMacroClassOf([] { return new M; });
}

// The name and alias are captured as bare pointers and read again for later instances, so they
// must live as long as the registry; string literals do.
IKRTSysMacrosClass *sysVarClass(const char *name, const char *alias, KRTDataType type, int phase,
                                std::function<void(CKRTSysVarMacro *)> calc)
{
    return new CKRTSysMacroClassOf([=] {
        return new CKRTSysVarMacro(QString::fromUtf8(name), QString::fromUtf8(alias), type, phase, calc);
    });
}

// Like sysVarClass, but the phase is not a parameter, since CKRTSysVarMacroByVarType fixes it at
// 2.
IKRTSysMacrosClass *sysTypedClass(const char *name, const char *alias, KRTDataType type, bool display,
                                  std::function<void(CKRTSysVarMacro *)> calc)
{
    return new CKRTSysMacroClassOf([=] {
        return new CKRTSysVarMacroByVarType(QString::fromUtf8(name), QString::fromUtf8(alias), type, display, calc);
    });
}

} // namespace

// The exact type is compared, so a macro of a derived class with the same name does not count. The
// null test must come first because typeid looks at the object itself.
bool krtIsAutoRowLevelMacro(CKRTSysMacro *macro)
{
    return macro && typeid(*macro) == typeid(CKRTSysVarMacro) && macro->name() == QLatin1String("AutoRowLevel");
}

CKRTSysMacro::CKRTSysMacro(const QString &name, const QString &alias, KRTDataType type, int phase, bool shared)
    : m_shared(shared), m_name(name), m_alias(alias), m_dataType(type), m_calcPhase(phase)
{
    // The value points back to its macro to ask for the data type, one reason why a macro must not
    // be copied.
    m_value.setSysMacro(this);
}

CKRTSysMacro::~CKRTSysMacro() = default;

// The stored text only decides whether a suffix is added; its content comes from the virtual
// params(), so TreeTotal can write its cell's present notation, as in "@树型汇总_B3,False".
QString CKRTSysMacro::macroText()
{
    QString text = QStringLiteral("@") + m_alias;
    if (!m_paramsText.isEmpty())
        text += QStringLiteral("_") + params();
    return text;
}

// "B3,False" gives two entries, and an empty text gives none instead of one empty entry. Blanks
// around commas are kept. The new parameters are already stored when checkParams runs, so they
// remain if it raises.
bool CKRTSysMacro::setParams(const QString &text)
{
    m_paramsText = text;
    m_params = text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
    return checkParams();
}

// The fixed sequence that the hooks rely on: the old value is reset first, and the type is read
// only after the new value is there.
void CKRTSysMacro::calculate()
{
    beforeCalculate();
    doCalculate();
    afterCalculate();
}

IKRTExtendCell *CKRTSysMacro::needCell() const
{
    IKRTExtendCell *cell = currentCell();
    if (!cell)
        krtError(QString::fromUtf8(kMacroNoCell) + displayName());
    return cell;
}

// Without a parser the value stays as it was. The context is handed over at each calculation
// because the current cell changes, but the text is generated and compiled only while the parser
// has no design expression; later calculations reuse it.
void CKRTSysExprMacro::doCalculate()
{
    if (!m_exprParser)
        return;
    if (m_context)
        m_exprParser->parserContextObj()->assign(m_context);
    if (m_exprParser->designExpr().isEmpty()) {
        m_exprParser->setDesignExpr(exprText());
        m_exprParser->compile();
    }
    CKRTDataReader *reader = m_exprParser->evaluateText(QString());
    // A reader without a data object gives an empty variant instead of an old value.
    m_value.setAsVariant(reader->dataObj() ? reader->asVariant() : QVariant());
}

// Not shared, because an instance carries the parameters and referenced cell of one use.
CKRTSysVarMacroTreeTotal::CKRTSysVarMacroTreeTotal()
    : CKRTSysExprMacro(QStringLiteral("TreeTotal"), QString::fromUtf8("树型汇总"), rdtFloat, 2, false)
{
}

// The parser has to be set before this call, otherwise the cell cannot be looked up and
// referencedCellText() falls back to the text as written. If the base call raises, the previously
// referenced cell is kept.
bool CKRTSysVarMacroTreeTotal::setParams(const QString &text)
{
    const bool ok = CKRTSysExprMacro::setParams(text);
    m_referencedCell = nullptr;
    const QString first = m_params.isEmpty() ? QString() : m_params.first();
    if (!first.isEmpty() && m_exprParser) {
        if (IKRTDesignMatrix *grid = m_exprParser->designMatrixObj())
            m_referencedCell = grid->cellsByNotation(first);
    }
    return ok;
}

bool CKRTSysVarMacroTreeTotal::checkParams()
{
    if (m_params.size() > 2)
        krtError(QString::fromUtf8(kMacroTreeTooMany));
    return true;
}

// Ends up as the second argument of ChildRows, so the default "True" sums all descendant rows and
// "False" only the direct children.
QString CKRTSysVarMacroTreeTotal::condition() const
{
    return m_params.size() == 2 ? m_params.at(1) : QStringLiteral("True");
}

QString CKRTSysVarMacroTreeTotal::referencedCellText() const
{
    if (m_referencedCell)
        return m_referencedCell->notation();
    return m_params.isEmpty() ? QString() : m_params.first();
}

// A single parameter is written back alone, without the default condition.
QString CKRTSysVarMacroTreeTotal::params()
{
    if (m_params.size() == 1)
        return referencedCellText();
    return referencedCellText() + QStringLiteral(",") + condition();
}

QString CKRTSysVarMacroTreeTotal::exprText()
{
    // The first cell on the design cell's top-master chain that is the referenced cell or one of
    // its top masters.
    QString common;
    // Bounded walks: a template may chain its masters in a circle.
    const int kChain = 10000;
    int outer = 0;
    // Starting at the design cell itself makes the match the nearest common one. If C4 and the
    // referenced D4 both have top master C1, C4 is not on D4's chain but C1 is, giving
    // "Sum(D4{00;C1}[@Row In ChildRows(?@Row, True)])". Without a match the place after the
    // semicolon stays blank.
    for (IKRTDesignCell *cell = designCell(); cell && common.isEmpty() && outer < kChain;
         cell = cell->topMasterCell(), ++outer) {
        int inner = 0;
        for (IKRTDesignCell *up = m_referencedCell; up && inner < kChain; up = up->topMasterCell(), ++inner)
            if (up == cell) {
                common = cell->notation();
                break;
            }
    }
    return QStringLiteral("Sum(%1{%2;%3}[@Row In ChildRows(?@Row, %4)])")
        .arg(referencedCellText(), QStringLiteral("00"), common, condition());
}

// The functions given here run at calculation time, not at registration. Registration order sets
// the index and, for equal names, which macro is found.
CKRTSysMacros::CKRTSysMacros()
{
    // An unassigned cell is calculated first, so the macro does not copy a value that is not there
    // yet.
    registerClass(sysTypedClass("Value", "当前值", rdtDefault, false, [](CKRTSysVarMacro *m) {
        IKRTExtendCell *cell = m->cell();
        if (!cell->isAssign())
            cell->calcValue(true);
        copyCellToValueObject(cell, m->valueObj());
    }));
    registerClass(sysTypedClass("DisplayValue", "显示值", rdtDefault, true,
                                [](CKRTSysVarMacro *m) { m->valueObj()->setAsVariant(m->cell()->displayValue()); }));
    registerClass(sysVarClass("Row", "行号", rdtInteger, 2, [](CKRTSysVarMacro *m) { m->setAsInteger(m->cell()->row()); }));
    registerClass(sysVarClass("Col", "列号", rdtInteger, 2, [](CKRTSysVarMacro *m) { m->setAsInteger(m->cell()->col()); }));
    // When the grid keeps no row objects, nothing is assigned.
    registerClass(sysVarClass("VisibleRow", "可见行号", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        if (IKRTExtendRowObjects *rows = m->rowObjects())
            m->setAsInteger(rows->visibleRowNumber(m->cell()->row()));
    }));
    // Without a grid the row counts as not visible.
    registerClass(sysTypedClass("RowVisible", "行可见", rdtBoolean, false, [](CKRTSysVarMacro *m) {
        IKRTExtendCell *cell = m->cell();
        IKRTExtendMatrix *grid = m->extendMatrix();
        m->valueObj()->setAsBoolean(grid && grid->rowVisibles(cell->row()));
        if (grid)
            grid->Release();
    }));
    registerClass(sysTypedClass("ColVisible", "列可见", rdtBoolean, false, [](CKRTSysVarMacro *m) {
        IKRTExtendCell *cell = m->cell();
        IKRTExtendMatrix *grid = m->extendMatrix();
        m->valueObj()->setAsBoolean(grid && grid->colVisibles(cell->col()));
        if (grid)
            grid->Release();
    }));
    // The row in the template, not the extended row that "Row" gives.
    registerClass(sysVarClass("DRow", "设计行", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        if (IKRTDesignCell *cell = m->design())
            m->setAsInteger(cell->row());
    }));
    registerClass(sysVarClass("DCol", "设计列", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        if (IKRTDesignCell *cell = m->design())
            m->setAsInteger(cell->col());
    }));
    registerClass(sysVarClass("AutoRowLevel", "自动行级别", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        if (IKRTExtendRowObjects *rows = m->rowObjects())
            m->setAsInteger(rows->autoRowLevel(m->cell()->row()));
    }));
    registerClass(sysVarClass("主格行级别", "主格行级别", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        IKRTExtendCell *cell = m->cell();
        // Left masters in the same row are skipped. From C7 over B7 to a master in row 5, the loop
        // stops at B7 and the level of row 5 is taken.
        while (cell->leftMasterCell() && cell->leftMasterCell()->row() == cell->row())
            cell = cell->leftMasterCell();
        IKRTExtendCell *master = cell->leftMasterCell();
        IKRTExtendMatrix *grid = m->extendMatrix();
        // Without a master in another row the level stays unassigned.
        if (master && grid)
            m->setAsInteger(grid->rowLevels(master->row()));
        if (grid)
            grid->Release();
    }));
    registerClass(sysMacroClass<CKRTSysVarMacroSN>());
    // Numbers visible rows after the fixed ones: a visible row number of 6 with 2 fixed rows gives
    // 6 - 2 + 1 = 5.
    registerClass(sysVarClass("TableNumber", "列表序号", rdtInteger, 2, [](CKRTSysVarMacro *m) {
        IKRTExtendRowObjects *rows = m->rowObjects();
        IKRTDesignMatrix *design = m->context()->designMatrix();
        if (rows)
            m->setAsInteger(rows->visibleRowNumber(m->cell()->row()) - (design ? design->fixedRows() : 0) + 1);
        if (design)
            design->Release();
    }));
    registerClass(sysMacroClass<CKRTSysVarMacroIsLastCell>());
    registerClass(sysMacroClass<CKRTSysVarMacroTreeTotal>());
    // Phase 3 with no function: calculate() leaves these two alone, so their values have to be set
    // on the macro from outside.
    registerClass(sysVarClass("PageCount", "总页数", rdtInteger, 3, nullptr));
    registerClass(sysVarClass("PageIndex", "页码", rdtInteger, 3, nullptr));
}

CKRTSysMacros::~CKRTSysMacros() = default;

// Searches from the end, so a later registration hides an earlier one with the same name or alias.
// Case is ignored, and -1 means not found.
int CKRTSysMacros::indexOf(const QString &text) const
{
    for (int i = count() - 1; i >= 0; --i) {
        const CKRTSysMacro *macro = m_instances[size_t(i)].get();
        if (macro->name().compare(text, Qt::CaseInsensitive) == 0
            || macro->displayName().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// An unknown name gives null here, while macroByName raises. The class object stays the
// registry's.
IKRTSysMacrosClass *CKRTSysMacros::classOf(const QString &text) const
{
    const int index = indexOf(text);
    return index < 0 ? nullptr : m_classes[size_t(index)].get();
}

CKRTSysMacro *CKRTSysMacros::macroByName(const QString &text) const
{
    const int index = indexOf(text);
    if (index < 0)
        krtError(QString::fromUtf8(kMacroNotFound) + text);
    CKRTSysMacro *macro = m_instances[size_t(index)].get();
    // The caller must delete only an unshared result. A shared one has a single context and value
    // for all its users, so the context must be set again before it is calculated.
    return macro->shared() ? macro : m_classes[size_t(index)]->newInstance();
}

// Takes ownership of the class object and at once makes the instance that lookups read names from.
// Both vectors must grow together, as one index serves both.
void CKRTSysMacros::registerClass(IKRTSysMacrosClass *classObject)
{
    m_classes.emplace_back(classObject);
    m_instances.emplace_back(classObject->newInstance());
}

// Compares addresses, not names, so a holder can tell the registry's own macro from one it has to
// delete.
bool CKRTSysMacros::isRegistryInstance(const CKRTSysMacro *macro) const
{
    for (const auto &instance : m_instances)
        if (instance.get() == macro)
            return true;
    return false;
}

// Built on the first call, with the macros above already registered when the reference is
// returned.
CKRTSysMacros &sysMacros()
{
    static CKRTSysMacros registry;
    return registry;
}
