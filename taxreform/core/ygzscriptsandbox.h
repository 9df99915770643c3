#pragma once
// The one place the library runs formulas from fee files and models: a Qt Script engine whose
// global object is a fresh object without the standard built-ins (no Object, Math, eval, ...;
// not even a prototype), names bound as numbers by the caller, and a time limit on every
// evaluation. Cost codes and base expressions from files are checked before they come near the
// engine: a code must be an identifier, a base an expression over names, numbers and operators.
// A script a person types (the formula editor) may also have the language's own built-ins that
// reach nothing outside the engine (Math, JSON, Number, ...); never eval, print or the like.
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QScriptEngine>
#include <QScriptProgram>
#include <QScriptString>
#include <QString>
#include <QStringList>
#include <memory>

namespace YGZ {

class ScriptSandbox {
public:
    enum Globals { NamesOnly, StandardBuiltIns };
    // The limit of one evaluation in milliseconds; 0 or less takes the process-wide setting.
    explicit ScriptSandbox(int timeLimitMs = 0, Globals globals = NamesOnly);
    ~ScriptSandbox();
    ScriptSandbox(const ScriptSandbox &) = delete;
    ScriptSandbox &operator=(const ScriptSandbox &) = delete;

    // The process-wide time limit of an evaluation, 2000 ms unless a host sets another (a value
    // of 0 or less restores that default).
    static int defaultTimeLimit();
    static void setDefaultTimeLimit(int milliseconds);
    int timeLimit() const { return m_timeLimitMs; }

    QScriptEngine *engine() const { return m_engine.get(); }

    // Global names, as numbers at full precision.
    void bind(const QString &name, double value);
    // A fresh global object without any bound name (with the built-ins the sandbox was made
    // with): a new engine costs far more than a new scope.
    void clearBindings();
    // The built-in names a StandardBuiltIns sandbox offers.
    static const QStringList &standardBuiltIns();
    bool isBound(const QString &name) const;
    double value(const QString &name) const;

    // Runs a program; false with the reason for a script error, an exception or the time
    // limit (which aborts it). The result, when wanted, is the program's value; errorLine gets
    // the line of a script error (0 for the time limit).
    bool evaluate(const QString &program, QScriptValue *result = nullptr, QString *error = nullptr,
                  int *errorLine = nullptr);
    // Checks the text with isExpression and evaluates it to a finite number. The check and the
    // compiled program of each text are kept (code only, no values), so a tab that evaluates the
    // same expressions over many scopes parses each once.
    bool evaluateExpression(const QString &expression, double *value, QString *error = nullptr);

    // Letters (CJK included), digits and "_", not starting with a digit, and no reserved word.
    static bool isIdentifier(const QString &name);
    // Names, numbers, blanks, parentheses and operators other than assignments; no statement
    // separators, blocks, literals other than numbers, property access or reserved words. The
    // names, when wanted, get each name the expression reads, once, in order of appearance.
    static bool isExpression(const QString &text, QString *why = nullptr, QStringList *names = nullptr);
    // The names an expression reads (as isExpression gives them, kept with its program); none for
    // a text that is no expression. Such an expression reads no other name of the scope.
    const QStringList &namesOf(const QString &expression) { return compiled(expression).names; }

private:
    class Agent;
    friend class Agent;
    void checkDeadline();
    // Runs the text, or else the compiled program.
    bool run(const QString *text, const QScriptProgram *program, QScriptValue *result, QString *error, int *errorLine);
    // An expression's verdict and, when it is one, its program.
    struct Compiled {
        QString refusal; // empty for an expression
        QScriptProgram program;
        QStringList names;
    };
    const Compiled &compiled(const QString &expression);
    int m_timeLimitMs;
    Globals m_globals;
    QElapsedTimer m_clock;
    bool m_running = false;
    bool m_aborted = false;
    std::unique_ptr<QScriptEngine> m_engine;
    QScriptValue m_standardGlobal; // the engine's own global object, kept for its built-ins
    Agent *m_agent = nullptr;
    QMetaObject::Connection m_wakeUp;
    QHash<QString, Compiled> m_compiled;
    // The engine's handles of the names bound so far: a scope per unit binds the same codes again.
    QHash<QString, QScriptString> m_names;
};

} // namespace YGZ
