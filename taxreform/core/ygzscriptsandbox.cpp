/*
 * Checks and runs script formulas inside a Qt Script engine whose global object is replaced by a
 * bare one. A formula text goes through compiled, which scans it once with isExpression and caches
 * either the refusal or a parenthesised program; evaluateExpression then runs that program and
 * accepts finite numbers only. Programs and compiled expressions both end in run, which starts the
 * clock and turns an abort or a script exception into false with a message. While run is active,
 * the agent and the thread's event dispatcher call checkDeadline, and m_running and m_aborted tell
 * it whether to act. Callers bind the names a formula reads before evaluating it, and
 * clearBindings starts a new scope without losing the caches.
 */
#include "ygzscriptsandbox.h"
#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QScriptEngineAgent>
#include <QThread>
#include <QSet>
#include <atomic>
#include <cmath>

namespace YGZ {

namespace {

constexpr int kDefaultTimeLimitMs = 2000;
// Atomic because sandboxes on several threads may read it while a host sets it. It is read when a
// sandbox is constructed, so a change reaches only sandboxes made afterwards.
std::atomic<int> g_timeLimitMs{kDefaultTimeLimitMs};

// Longer bases and deeper nesting than any fee file holds would only feed the parser.
constexpr int kMaxExpressionLength = 64 * 1024;
// The 200th open parenthesis still passes, the 201st is refused.
constexpr int kMaxNesting = 200;
// Compiled expressions a sandbox keeps before it starts afresh.
constexpr int kMaxCompiled = 512;
// Name handles a sandbox keeps before it starts afresh.
constexpr int kMaxNames = 4096;

// Shared by isIdentifier and scanExpression, so a cost code that passes as an identifier is not
// refused as a reserved word inside an expression. Word operators such as "in", "typeof" and "new"
// are listed too; without them the scan would take them for names.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("break"),      QStringLiteral("case"),      QStringLiteral("catch"),
        QStringLiteral("class"),      QStringLiteral("const"),     QStringLiteral("continue"),
        QStringLiteral("debugger"),   QStringLiteral("default"),   QStringLiteral("delete"),
        QStringLiteral("do"),         QStringLiteral("else"),      QStringLiteral("enum"),
        QStringLiteral("export"),     QStringLiteral("extends"),   QStringLiteral("false"),
        QStringLiteral("finally"),    QStringLiteral("for"),       QStringLiteral("function"),
        QStringLiteral("if"),         QStringLiteral("implements"), QStringLiteral("import"),
        QStringLiteral("in"),         QStringLiteral("instanceof"), QStringLiteral("interface"),
        QStringLiteral("let"),        QStringLiteral("new"),       QStringLiteral("null"),
        QStringLiteral("package"),    QStringLiteral("private"),   QStringLiteral("protected"),
        QStringLiteral("public"),     QStringLiteral("return"),    QStringLiteral("static"),
        QStringLiteral("super"),      QStringLiteral("switch"),    QStringLiteral("this"),
        QStringLiteral("throw"),      QStringLiteral("true"),      QStringLiteral("try"),
        QStringLiteral("typeof"),     QStringLiteral("var"),       QStringLiteral("void"),
        QStringLiteral("while"),      QStringLiteral("with"),      QStringLiteral("yield")};
    return words;
}

// Letters and numbers in the Unicode sense, so Chinese names pass. isDigit below is narrower: only
// ASCII digits can start a number.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
bool isNameStart(QChar c) { return (c.isLetter() || c == QLatin1Char('_')); }
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Returns false in every case, so a check can leave with "return refuse(...)" and the reason is
// stored only for callers that want it.
bool refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

// Aborts an evaluation that runs past its deadline; the engine reports every statement and
// function call to it.
class ScriptSandbox::Agent : public QScriptEngineAgent {
public:
    Agent(QScriptEngine *engine, ScriptSandbox *owner) : QScriptEngineAgent(engine), m_owner(owner) {}
    void positionChange(qint64, int, int) override { check(); }
    void functionEntry(qint64) override { check(); }

private:
    void check() { m_owner->checkDeadline(); }
    // Not owned. The sandbox deletes its agent in its destructor, so this pointer outlives every
    // callback.
    ScriptSandbox *m_owner;
};

int ScriptSandbox::defaultTimeLimit() { return g_timeLimitMs.load(); }

void ScriptSandbox::setDefaultTimeLimit(int milliseconds)
{
    g_timeLimitMs.store(milliseconds > 0 ? milliseconds : kDefaultTimeLimitMs);
}

ScriptSandbox::ScriptSandbox(int timeLimitMs, Globals globals)
    : m_timeLimitMs(timeLimitMs > 0 ? timeLimitMs : defaultTimeLimit()), m_globals(globals), m_engine(new QScriptEngine)
{
    // Must be taken before clearBindings replaces the global object: the built-ins are later
    // copied from here, also on each later clearing.
    m_standardGlobal = m_engine->globalObject();
    clearBindings();
    m_agent = new Agent(m_engine.get(), this);
    m_engine->setAgent(m_agent);
    // A loop without statements reports nothing to the agent; the engine still processes events
    // in it, so the dispatcher's wake-up aborts it. Only an evaluation that runs longer than the
    // interval processes events at all.
    { QEventLoop ensureDispatcher; }
    // instance() gives null on a thread without a dispatcher, hence the event loop constructed
    // just above. If there is still none, only the agent's callbacks watch the deadline.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread())) {
        // A quarter of the limit, kept between 10 and 100 ms: a limit of 2000 gives 100, a limit
        // of 200 gives 50, a limit of 20 gives 10.
        m_engine->setProcessEventsInterval(qBound(10, m_timeLimitMs / 4, 100));
        m_wakeUp = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { checkDeadline(); });
    }
}

void ScriptSandbox::checkDeadline()
{
    // Wake-ups also arrive between evaluations, when the clock still holds the start of the last
    // one, so m_running has to be tested first. m_aborted keeps a second callback from aborting
    // the same evaluation again.
    if (!m_running || m_aborted || !m_clock.hasExpired(m_timeLimitMs))
        return;
    m_aborted = true;
    m_engine->abortEvaluation();
}

ScriptSandbox::~ScriptSandbox()
{
    // The connected lambda holds this, so it goes first. The agent is detached and deleted while
    // the engine still exists; m_engine itself is destroyed only after this body.
    QObject::disconnect(m_wakeUp);
    m_engine->setAgent(nullptr);
    delete m_agent;
    m_agent = nullptr;
}

const QStringList &ScriptSandbox::standardBuiltIns()
{
    // The language's own objects and functions; they reach nothing outside the engine. Left out:
    // eval and Function (code from text), print (the process's output), gc, version and the
    // translation helpers.
    static const QStringList names = {
        QStringLiteral("Object"), QStringLiteral("Array"), QStringLiteral("String"), QStringLiteral("Number"),
        QStringLiteral("Boolean"), QStringLiteral("Math"), QStringLiteral("JSON"), QStringLiteral("Date"),
        QStringLiteral("RegExp"), QStringLiteral("Error"), QStringLiteral("RangeError"), QStringLiteral("ReferenceError"),
        QStringLiteral("SyntaxError"), QStringLiteral("TypeError"), QStringLiteral("URIError"), QStringLiteral("EvalError"),
        QStringLiteral("parseInt"), QStringLiteral("parseFloat"), QStringLiteral("isNaN"), QStringLiteral("isFinite"),
        QStringLiteral("NaN"), QStringLiteral("Infinity"), QStringLiteral("undefined"),
        QStringLiteral("encodeURIComponent"), QStringLiteral("decodeURIComponent"), QStringLiteral("encodeURI"),
        QStringLiteral("decodeURI"), QStringLiteral("escape"), QStringLiteral("unescape")};
    return names;
}

void ScriptSandbox::clearBindings()
{
    // No prototype either: Object.prototype would bring "constructor" and its kin into scope.
    QScriptValue global = m_engine->newObject();
    global.setPrototype(QScriptValue(QScriptValue::NullValue));
    if (m_globals == StandardBuiltIns)
        for (const QString &name : standardBuiltIns())
            global.setProperty(name, m_standardGlobal.property(name));
    // Only the scope changes here. The handles in m_names and the programs in m_compiled belong to
    // the engine, not to the global object, and serve the next scope as well.
    m_engine->setGlobalObject(global);
}

void ScriptSandbox::bind(const QString &name, double value)
{
    auto handle = m_names.constFind(name);
    // A name's handle is made on its first binding and reused later, which spares the engine the
    // lookup of the text. At 4096 names the cache is emptied before the new handle goes in, so the
    // iterator used below is always a fresh one.
    if (handle == m_names.constEnd()) {
        if (m_names.size() >= kMaxNames)
            m_names.clear();
        handle = m_names.insert(name, m_engine->toStringHandle(name));
    }
    m_engine->globalObject().setProperty(*handle, QScriptValue(value));
}

bool ScriptSandbox::isBound(const QString &name) const
{
    // ResolveLocal asks the global object alone. In a StandardBuiltIns sandbox the built-in names
    // count as bound too.
    return m_engine->globalObject().property(name, QScriptValue::ResolveLocal).isValid();
}

double ScriptSandbox::value(const QString &name) const
{
    // Ask isBound first where an unbound name must be told from a number.
    return m_engine->globalObject().property(name, QScriptValue::ResolveLocal).toNumber();
}

bool ScriptSandbox::evaluate(const QString &program, QScriptValue *result, QString *error, int *errorLine)
{
    return run(&program, nullptr, result, error, errorLine);
}

bool ScriptSandbox::run(const QString *text, const QScriptProgram *program, QScriptValue *result, QString *error, int *errorLine)
{
    if (errorLine)
        *errorLine = 0;
    // Both flags and the clock are set anew for each run, so time spent in earlier evaluations
    // does not count against this one.
    m_aborted = false;
    m_running = true;
    m_clock.start();
    const QScriptValue value = text ? m_engine->evaluate(*text, QString(), 1) : m_engine->evaluate(*program);
    m_running = false;
    // Tested before the exception, so a run past its limit is reported as the time limit and not
    // as a script error. Exceptions are cleared on both failure paths, or the next run would find
    // the old one.
    if (m_aborted) {
        m_engine->clearExceptions();
        if (error)
            *error = QStringLiteral("time limit of %1 ms reached").arg(m_timeLimitMs);
        return false;
    }
    if (m_engine->hasUncaughtException()) {
        if (errorLine)
            *errorLine = m_engine->uncaughtExceptionLineNumber();
        // After an uncaught exception the value returned by evaluate is the thrown error itself,
        // so its text is the message.
        if (error)
            *error = QStringLiteral("line:%1 error:%2").arg(m_engine->uncaughtExceptionLineNumber()).arg(value.toString());
        m_engine->clearExceptions();
        return false;
    }
    if (result)
        *result = value;
    return true;
}

// Refused texts are cached as well, so a bad base is scanned once however many scopes ask for it.
// The reference points into m_compiled, which a later call may empty: use it before asking for
// another expression.
const ScriptSandbox::Compiled &ScriptSandbox::compiled(const QString &expression)
{
    auto found = m_compiled.constFind(expression);
    if (found != m_compiled.constEnd())
        return *found;
    // Texts from a long-lived sandbox (the formula editor) must not pile up.
    if (m_compiled.size() >= kMaxCompiled)
        m_compiled.clear();
    Compiled entry;
    if (!isExpression(expression, &entry.refusal, &entry.names)) {
        // An empty refusal is what marks an entry as runnable, so a refused text must carry some
        // reason.
        if (entry.refusal.isEmpty())
            entry.refusal = QStringLiteral("not an expression");
    } else {
        // The parentheses make the engine read the whole text as one expression, for instance
        // "a+b" as "(a+b)".
        entry.program = QScriptProgram(QLatin1Char('(') + expression + QLatin1Char(')'), QString(), 1);
    }
    return *m_compiled.insert(expression, entry);
}

bool ScriptSandbox::evaluateExpression(const QString &expression, double *value, QString *error)
{
    const Compiled &entry = compiled(expression);
    if (!entry.refusal.isEmpty()) {
        if (error)
            *error = QStringLiteral("not an expression (%1): %2").arg(entry.refusal, expression.left(200));
        return false;
    }
    QScriptValue result;
    if (!run(nullptr, &entry.program, &result, error, nullptr))
        return false;
    // Comparisons count as numbers: "2>1" gives 1. "1/0" gives Infinity and is refused, as is NaN.
    // On any failure the caller's value stays untouched.
    const double number = result.toNumber();
    if (!std::isfinite(number)) {
        if (error)
            *error = QStringLiteral("no finite number: %1").arg(expression.left(200));
        return false;
    }
    *value = number;
    return true;
}

bool ScriptSandbox::isIdentifier(const QString &name)
{
    if (name.isEmpty() || name.size() > 1024 || !isNameStart(name.at(0)))
        return false;
    for (QChar c : name)
        if (!isNameChar(c))
            return false;
    return !reservedWords().contains(name);
}

namespace {

// A single pass over the tokens that refuses what must not reach the engine. It does not prove the
// grammar: "a+" passes here and fails as a syntax error when it is run.
bool scanExpression(const QString &text, QString *why, QStringList *names)
{
    QSet<QString> named;
    if (text.size() > kMaxExpressionLength)
        return refuse(why, QStringLiteral("too long"));
    static const char *const threeChars[] = {"===", "!==", ">>>"};
    static const char *const twoChars[] = {"==", "!=", "<=", ">=", "<<", ">>", "&&", "||"};
    int depth = 0;
    bool operand = false; // the last token ends an operand (a name, a number or ")")
    bool any = false;
    const int n = text.size();
    for (int i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (isNameStart(c)) {
            int j = i + 1;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            // Tested before the operand rule, so "a in b" is refused for the word "in" and not for
            // two operands in a row.
            if (reservedWords().contains(text.mid(i, j - i)))
                return refuse(why, QStringLiteral("reserved word ") + text.mid(i, j - i));
            if (operand)
                return refuse(why, QStringLiteral("two operands in a row"));
            if (names) {
                const QString name = text.mid(i, j - i);
                // The set answers whether a name was seen, the list keeps the order: "a*b+a" gives
                // a, b.
                if (!named.contains(name)) {
                    named.insert(name);
                    names->append(name);
                }
            }
            i = j;
            operand = any = true;
            continue;
        }
        // Takes digits, a fraction and an exponent: "1.5e3" is one number, and so is ".5". An "e"
        // without digits after it is not consumed, so "2e" stops at the "e" and is refused as
        // malformed.
        if (isDigit(c) || (c == QLatin1Char('.') && i + 1 < n && isDigit(text.at(i + 1)))) {
            int j = i;
            while (j < n && isDigit(text.at(j)))
                ++j;
            if (j < n && text.at(j) == QLatin1Char('.'))
                for (++j; j < n && isDigit(text.at(j));)
                    ++j;
            if (j < n && (text.at(j) == QLatin1Char('e') || text.at(j) == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (text.at(k) == QLatin1Char('+') || text.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && isDigit(text.at(k))) {
                    while (k < n && isDigit(text.at(k)))
                        ++k;
                    j = k;
                }
            }
            // "0x1", "1.toString", "1..x": a number must end at an operator or a blank.
            if (j < n && (isNameChar(text.at(j)) || text.at(j) == QLatin1Char('.')))
                return refuse(why, QStringLiteral("malformed number"));
            if (operand)
                return refuse(why, QStringLiteral("two operands in a row"));
            i = j;
            operand = any = true;
            continue;
        }
        if (c == QLatin1Char('(')) {
            // A parenthesis after a name, a number or ")" would be a call, as in "f(1)" or
            // "(a)(b)". After an operator, or at the start, it only groups.
            if (operand)
                return refuse(why, QStringLiteral("call"));
            if (++depth > kMaxNesting)
                return refuse(why, QStringLiteral("nested too deep"));
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return refuse(why, QStringLiteral("unbalanced parentheses"));
            operand = true;
            ++i;
            continue;
        }
        // Four characters are enough for the longest operator and the comment marks. A "//" let
        // through would hide the closing parenthesis that compiled appends.
        const QString rest = text.mid(i, 4);
        if (rest.startsWith(QLatin1String("//")) || rest.startsWith(QLatin1String("/*")))
            return refuse(why, QStringLiteral("comment"));
        int length = 0;
        // Longest match first: "===" must not be read as "==" with a "=" left over, which would be
        // refused as an assignment.
        for (const char *op : threeChars)
            if (!length && rest.startsWith(QLatin1String(op)))
                length = 3;
        for (const char *op : twoChars)
            if (!length && rest.startsWith(QLatin1String(op)))
                length = 2;
        if (!length) {
            // "a--b" is refused here, while "a - -b" passes as two separate operators.
            if (rest.startsWith(QLatin1String("++")) || rest.startsWith(QLatin1String("--")))
                return refuse(why, QStringLiteral("increment"));
            // Catches "+=" and its like. "<<=" gets past as "<<", and the "=" left over is refused
            // on the next turn.
            if (rest.size() >= 2 && rest.at(1) == QLatin1Char('='))
                return refuse(why, QStringLiteral("assignment"));
            if (c == QLatin1Char('='))
                return refuse(why, QStringLiteral("assignment"));
            // Anything else ends here: quotes, brackets, semicolons, the dot of "a.b", and
            // full-width signs such as "（", which are not their ASCII counterparts.
            if (!QByteArrayLiteral("+-*/%<>!&|^~?:,").contains(c.toLatin1()) || c.unicode() > 0x7f)
                return refuse(why, QStringLiteral("character ") + c);
            length = 1;
        }
        operand = false;
        i += length;
    }
    if (depth != 0)
        return refuse(why, QStringLiteral("unbalanced parentheses"));
    // Parentheses and operators alone, such as "()" or "+", hold no name or number and count as
    // empty.
    if (!any)
        return refuse(why, QStringLiteral("empty"));
    return true;
}

} // namespace

bool ScriptSandbox::isExpression(const QString &text, QString *why, QStringList *names)
{
    if (names)
        names->clear();
    const bool expression = scanExpression(text, why, names);
    // The scan may have collected names before it met the refusal; they are dropped so that
    // namesOf gives none for such a text.
    if (!expression && names)
        names->clear();
    return expression;
}

} // namespace YGZ
