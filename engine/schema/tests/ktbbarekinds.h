#pragma once
// Field kinds as the schema layer alone makes them. The expression module installs its kinds'
// classes for the whole process (any test that starts the engine does); while one of these is
// alive the stand-in classes are back, and the installed ones return when it goes.
#include "ktbfieldschema.h"
#include "ktbtypeinterfaces.h"

namespace ktbbarekinds {
struct BareFieldKinds {
    KTBFieldSchemaCreator saved[fkNestedTable + 1] = {};
    BareFieldKinds()
    {
        for (int kind = fkExpr; kind <= fkNestedTable; ++kind) {
            saved[kind] = fieldSchemaCreator(kind);
            setFieldSchemaCreator(kind, nullptr);
        }
    }
    ~BareFieldKinds()
    {
        for (int kind = fkExpr; kind <= fkNestedTable; ++kind)
            setFieldSchemaCreator(kind, saved[kind]);
    }
    BareFieldKinds(const BareFieldKinds &) = delete;
    BareFieldKinds &operator=(const BareFieldKinds &) = delete;
};
} // namespace ktbbarekinds
