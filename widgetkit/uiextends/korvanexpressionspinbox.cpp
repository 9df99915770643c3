#include "korvanexpressionspinbox.h"
#include "kvncommon/kvnfiguretext.h"

#include "themeengine/kvnthemeengine.h"
#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegExpValidator>

#include <mutex>

namespace {

const uint8_t kFloat = 11;

// Every box shares one registration per process: the default engine is one per process too,
// and a copy per box would pile up in its function centre.
void registerFunctionOnce(const KXPEngine &engine)
{
    static std::once_flag once;
    std::call_once(once, [&engine] {
        auto *function = new KXPExpressionDoubleSpinBoxFunction;
        try {
            engine.functionCenter().Register(function);
        } catch (...) {
            function->Release();
            throw;
        }
        // The centre keeps its own reference for the process.
        function->Release();
    });
}

} // namespace

KXPExpressionDoubleSpinBoxFunction::KXPExpressionDoubleSpinBoxFunction()
    : CKXPCustomFunction(QStringLiteral("KXPExpressionDoubleSpinBoxFunction"), kFloat)
{
}

KXPExpressionDoubleSpinBoxFunction::~KXPExpressionDoubleSpinBoxFunction() = default;

QString KXPExpressionDoubleSpinBoxFunction::name() { return QStringLiteral("KXPExpressionDoubleSpinBoxFunction"); }

uint8_t KXPExpressionDoubleSpinBoxFunction::resultDataType() { return kFloat; }

int32_t KXPExpressionDoubleSpinBoxFunction::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return doMatchParams({kFloat, kFloat}, count, params);
}

void KXPExpressionDoubleSpinBoxFunction::doExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    KXPNode a = KXPNode::adopt(params->items(0));
    KXPNode b = KXPNode::adopt(params->items(1));
    result->setAsFloat(figureSum(a.asFloat(), b.asFloat()));
}

KorvanExpressionDoubleSpinBox::KorvanExpressionDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent), m_pattern(QStringLiteral("[0-9()+*/.%-]*$"))
{
    // Without the engine library the box still works as a plain spin box; Return then reports.
    try {
        const KXPEngine engine = ktbEngine().defaultKXPEngine();
        registerFunctionOnce(engine);
        m_parser = engine.createParser();
    } catch (const KVNException &e) {
        qWarning("KorvanExpressionDoubleSpinBox: %s", qPrintable(e.message()));
    }
    setRegExpression(m_pattern);
    setFixedHeight(26);
    setStyleSheet(getQssString(this));
}

KorvanExpressionDoubleSpinBox::~KorvanExpressionDoubleSpinBox()
{
    // The parser goes before the event objects of the bases it was handed.
    m_parser = KXPParser();
}

void KorvanExpressionDoubleSpinBox::setRegExpression(const QString &pattern)
{
    m_pattern = pattern;
    QLineEdit *edit = lineEdit();
    const QValidator *previous = edit->validator();
    edit->setValidator(new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive, QRegExp::RegExp), edit));
    if (previous && previous->parent() == edit)
        delete previous;
}

void KorvanExpressionDoubleSpinBox::queryVarDataType(const KXPNode &node, uint8_t &dataType, void *)
{
    if (node.nodeType() == ntVariable)
        dataType = kFloat;
}

void KorvanExpressionDoubleSpinBox::queryVarValue(const KXPNode &, void *) {}

void KorvanExpressionDoubleSpinBox::onThemeChanged() { setStyleSheet(getQssString(this)); }

void KorvanExpressionDoubleSpinBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        parserExpression();
    QDoubleSpinBox::keyPressEvent(event);
}

void KorvanExpressionDoubleSpinBox::parserExpression()
{
    const QString text = lineEdit()->text();
    if (text.isEmpty())
        return;
    if (m_parser.isNull()) {
        Q_EMIT parserError(-1, QString());
        return;
    }
    try {
        m_parser.setExpression(text, varDataTypeEvent());
        m_parser.setOnQueryVarValue(varValueEvent());
        m_parser.evaluate();
        // Kept as a double: a round trip through float would change the user's digits.
        setValue(m_parser.result().asFloat());
    } catch (const KVNException &e) {
        Q_EMIT parserError(e.code(), e.message());
    } catch (...) {
        Q_EMIT parserError(-1, QString());
    }
}
