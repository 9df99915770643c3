#pragma once
// Owners above the table level of constant and extended-property definitions: the model's and
// the database's lists differ from the table's only in their owner, their change checks, whom
// they raise their errors against and which expression engine evaluates their values.
#include "ktbextprops.h"

class CKTBModel;
class CKTBDatabase;

class CKTBModelExtPropDefs : public CKTBExtPropDefs {
public:
    explicit CKTBModelExtPropDefs(CKTBModel *model) : m_model(model) {}
    CKTBModel *model() const { return m_model; }
    // Edits only in the model's design period.
    void beforeChange() override;

private:
    CKTBModel *m_model;
};
