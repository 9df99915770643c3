#pragma once
// System macros: "@" names whose value depends on where an expression is evaluated (the current
// extended cell, its grid, the page being built), kept in one process-wide registry. Variable
// macros compute from the context; expression macros generate a report expression once and
// evaluate it with a parser of their own.
#include "krtparsercontext.h"
#include "krtvalueobject.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CKRTExprParser;

// Answered by an extended grid: what its row objects know of a row.
class IKRTExtendRowObjects {
public:
    virtual int32_t visibleRowNumber(int32_t row) = 0;
    virtual int32_t autoRowLevel(int32_t row) = 0;

protected:
    ~IKRTExtendRowObjects() = default;
};

class CKRTSysMacro : public IKRTFunGetDataType {
public:
    CKRTSysMacro(const QString &name, const QString &alias, KRTDataType type, int phase = 2, bool shared = true);
    virtual ~CKRTSysMacro();
    CKRTSysMacro(const CKRTSysMacro &) = delete;
    CKRTSysMacro &operator=(const CKRTSysMacro &) = delete;

    KRTDataType getDataType() override { return m_dataType; }
    virtual QString macroText();
    virtual bool setParams(const QString &text);
    virtual QString params() { return m_paramsText; }
    virtual bool checkParams() { return true; }
    virtual void beforeCalculate() {}
    virtual void afterCalculate() {}
    virtual void doCalculate() {}
    virtual QString exprText() { return QString(); }
    virtual bool isExprMacro() const { return false; }

    void calculate();
    QString name() const { return m_name; }
    QString displayName() const { return m_alias.isEmpty() ? m_name : m_alias; }
    void setContext(CKRTParserContext *context) { m_context = context; }
    CKRTParserContext *context() const { return m_context; }
    int calcPhase() const { return m_calcPhase; }
    bool shared() const { return m_shared; }
    QVariant asVariant() { return m_value.asVariant(); }
    void setAsInteger(int32_t value) { m_value.setAsInteger(value); }
    const QStringList &paramList() const { return m_params; }
    CKRTValueObject *valueObj() { return &m_value; }

protected:
    IKRTExtendCell *currentCell() const { return m_context ? m_context->currentCell() : nullptr; }
    IKRTDesignCell *designCell() const { return m_context ? m_context->designCell() : nullptr; }
    // The current extended cell; a macro evaluated without one raises.
    IKRTExtendCell *needCell() const;

    bool m_shared;
    QStringList m_params;
    CKRTParserContext *m_context = nullptr;
    QString m_name;
    QString m_alias;
    CKRTValueObject m_value;
    KRTDataType m_dataType;
    int m_calcPhase;
    QString m_paramsText;
};

// Whether the macro is the row's automatic level as the extension gave it.
bool krtIsAutoRowLevelMacro(CKRTSysMacro *macro);

class CKRTSysExprMacro : public CKRTSysMacro {
public:
    using CKRTSysMacro::CKRTSysMacro;
    bool isExprMacro() const override { return true; }
    void doCalculate() override;
    void setExprParser(CKRTExprParser *parser) { m_exprParser = parser; }
    CKRTExprParser *exprParser() const { return m_exprParser; }

protected:
    CKRTExprParser *m_exprParser = nullptr;
};

class CKRTSysVarMacroTreeTotal : public CKRTSysExprMacro {
public:
    CKRTSysVarMacroTreeTotal();
    bool setParams(const QString &text) override;
    bool checkParams() override;
    QString params() override;
    QString exprText() override;
    QString condition() const;
    QString referencedCellText() const;
    IKRTDesignCell *referencedCell() const { return m_referencedCell; }

private:
    IKRTDesignCell *m_referencedCell = nullptr;
};

// A class object: makes new instances of one macro class.
class IKRTSysMacrosClass {
public:
    virtual ~IKRTSysMacrosClass() = default;
    virtual CKRTSysMacro *newInstance() = 0;
};

class CKRTSysMacros {
public:
    CKRTSysMacros();
    ~CKRTSysMacros();
    int count() const { return int(m_instances.size()); }
    CKRTSysMacro *item(int index) const { return m_instances.at(size_t(index)).get(); }
    int indexOf(const QString &text) const;
    IKRTSysMacrosClass *classOf(const QString &text) const;
    // A shared macro is the registry's own; any other is new and the caller's.
    CKRTSysMacro *macroByName(const QString &text) const;
    void registerClass(IKRTSysMacrosClass *classObject);
    bool isRegistryInstance(const CKRTSysMacro *macro) const;

private:
    std::vector<std::unique_ptr<IKRTSysMacrosClass>> m_classes;
    std::vector<std::unique_ptr<CKRTSysMacro>> m_instances;
};

CKRTSysMacros &sysMacros();
