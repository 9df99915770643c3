#pragma once
// What the statement checks read of the model: the model offers its variables to the checks
// through this narrow view, so the query front end does not depend on the whole model.
#include "kinterfaceobject.h"
#include <QString>
#include <QtGlobal>

class IKTBQLVariable : public KInterfaceObject {
public:
    // 8-bit expression data type code of the variable's value (52 table, 53 record ...).
    virtual quint8 dataType() const = 0;
};

class IKTBQLModelSource {
public:
    virtual ~IKTBQLModelSource() = default;
    // The declared variable of that name with a reference added for the caller, or null.
    virtual IKTBQLVariable *findVariable(const QString &name) = 0;
    // Files a new variable of that expression data type (its value null), hiding an earlier one
    // of the same name; answers it with a reference added for the caller.
    virtual IKTBQLVariable *declareVariable(const QString &name, quint8 dataType) = 0;
};
