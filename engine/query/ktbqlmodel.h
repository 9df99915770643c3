#pragma once
// What the statement checks read of the model. The model objects are not built yet; their
// classes take these declarations over, keeping the operations named here.
#include "kinterfaceobject.h"
#include <QString>
#include <QtGlobal>

class CKTBVariable : public KInterfaceObject {
public:
    // 8-bit expression data type code of the variable's value (52 table, 53 record ...).
    virtual quint8 dataType() const = 0;
};

class CKTBModel {
public:
    virtual ~CKTBModel() = default;
    // The declared variable of that name with a reference added for the caller, or null.
    virtual CKTBVariable *findVariable(const QString &name) = 0;
    // Files a new variable of that expression data type (its value null), hiding an earlier one
    // of the same name; answers it with a reference added for the caller.
    virtual CKTBVariable *declareVariable(const QString &name, quint8 dataType) = 0;
};
