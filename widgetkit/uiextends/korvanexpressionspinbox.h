#pragma once
// A double spin box that takes an arithmetic expression: Return or Enter evaluates the typed
// text with the default expression engine and sets the result; errors become parserError.
#include "kwbuiextendsexport.h"

#include "kxpengine/kxpbases.h"
#include "kxpengine/kxpqueryimpl.h"

#include <QDoubleSpinBox>

// Float + Float, registered once in the default engine by the first box.
class KWBUIEXTENDS_EXPORT KXPExpressionDoubleSpinBoxFunction : public kxpx::CKXPCustomFunction {
public:
    KXPExpressionDoubleSpinBoxFunction();
    ~KXPExpressionDoubleSpinBoxFunction() override;
    QString name() override;
    uint8_t resultDataType() override;

protected:
    int32_t matchParamObj(int32_t count, IKXPNodeList *params) override;
    void doExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class KWBUIEXTENDS_EXPORT KorvanExpressionDoubleSpinBox : public QDoubleSpinBox,
                                                          public virtual KXPQueryVarDataTypeImpl,
                                                          public virtual KXPQueryVarValueImpl {
    Q_OBJECT
public:
    explicit KorvanExpressionDoubleSpinBox(QWidget *parent = nullptr);
    ~KorvanExpressionDoubleSpinBox() override;

    void setRegExpression(const QString &pattern);
    QString regExpression() const { return m_pattern; }

    void queryVarDataType(const KXPNode &node, uint8_t &dataType, void *tag) override;
    void queryVarValue(const KXPNode &node, void *tag) override;

Q_SIGNALS:
    void parserError(int errorCode = -1, const QString &strError = QString());

public Q_SLOTS:
    void onThemeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void parserExpression();

    KXPParser m_parser;
    QString m_pattern;
};
