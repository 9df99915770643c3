#pragma once
// The non-deductible materials of a whole conversion project, bills and measures apart, in
// "InputAnalysisNoDeductible" with their tax-included and tax-excluded amounts.
#include "ktb/ktb.h"
#include <QObject>

class YGZProject;

class YGZKCEDeductibleReader : public QObject {
    Q_OBJECT
public:
    explicit YGZKCEDeductibleReader(QObject *parent = nullptr);
    ~YGZKCEDeductibleReader() override;

    void setProject(YGZProject *project);
    void read();
    void readFbfx();
    void readCsxm();

private:
    // One pass over a detail table; the bill pass falls back to the description's sum.
    void readDetails(const QString &table, int origin, bool byDescription);

    YGZProject *m_project = nullptr;
    KTBModel m_model;
};
