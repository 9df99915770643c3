#pragma once
// A job's match result (what the calculators compute and the uploads send) and its index
// templates (what the template step fetched). Fields are named by the keys the uploads send them
// under; each class frees the records in its lists.
#include "kjobobject.h"

#include <QHash>
#include <QList>
#include <QString>

// One index element result.
class KGLOBAL_EXPORT KMatchResultChildRecord : public KJobObject {
public:
    KMatchResultChildRecord();
    ~KMatchResultChildRecord() override;

    QString mciprojpbselementid;
    // Result kind: 0 trade amounts, 1 cost values, 2 quantities, 3 main materials, 4 man-days,
    // 5 cost items, 6 item values.
    int modeltype = 0;
    QString mcisingleprojid;
    QString pbselementcode;
    QString pbselementname;
    QString measurecode;
    double measurevalue = 0.0;
    QString denominator;
    double denominatorvalue = 0.0;
    QString unit;
    double unitindex = 0.0;
    double percent = 0.0;
    int tradeflag = 0;
    // The "FBFX:n" number of the element's remark.
    int fbfxNumber = 0;
    double othervalue1 = 0.0;
    double othervalue2 = 0.0;
    QString remark;
};

// A bill item counted into a template element.
class KGLOBAL_EXPORT KMatchBQRelationRecord : public KJobObject {
public:
    KMatchBQRelationRecord();
    ~KMatchBQRelationRecord() override;

    QString mciprojpbselementid;
    QString bqItemUuid;
};

// The match result of one job.
class KGLOBAL_EXPORT KMatchResult : public KJobObject {
public:
    KMatchResult();
    // Frees every result and relation (each once).
    ~KMatchResult() override;

    QString mcisingleprojid;
    QString categorycode1;
    QString categorycode2;
    QString name;
    QString province;
    double unitprice = 0.0;
    double floorarea = 0.0;
    // The bill estimating style: 2 the "08" and 3 the "13" bill standard (the naming scheme of
    // the comparison model's lookups).
    int bqEstiStyle = 0;
    QString bqversion;
    // 0 after the bill calculator, 1 after the norm calculator.
    int projecttype = 0;
    QString clientversion;
    QString filetype;
    QString bqcalcrulename;
    QString normcalcrulename;
    QString modelid5;
    QString modelid6;
    QList<KMatchResultChildRecord *> results;
    QList<KMatchBQRelationRecord *> bqRelations;
};

// One index element of a template.
class KGLOBAL_EXPORT KPbElementRecord : public KJobObject {
public:
    // The element id is a fresh uuid: results and bill relations refer to the element by it.
    KPbElementRecord();
    ~KPbElementRecord() override;

    QString commonpbsmodelid;
    QString pbselementcode;
    QString pbselementname;
    QString measurecode;
    QString dimname;
    QString dimoptionvalue;
    QString otherdim;
    QString remark;
    QString unit;
    QString pbselementid;

    void setRemark(const QString &text);
    // The remark "IsTrade:n" with n a number other than 0.
    bool IsTrade() const;
    // The remark "FBFX:n" with n a number other than 0: bill items matched to the element are
    // linked to it.
    bool hasDetail() const;
};

// One matching detail of a template.
class KGLOBAL_EXPORT KKMXModelDetailRecord : public KJobObject {
public:
    KKMXModelDetailRecord();
    ~KKMXModelDetailRecord() override;

    QString pbsmodeltypeid;
    QString matchmasterkey;
    QString matchslavekey;
};

// One index template.
class KGLOBAL_EXPORT KSingleTemplateData : public KJobObject {
public:
    KSingleTemplateData();
    // Frees its elements and model details (each once, though a detail sits in both lists).
    ~KSingleTemplateData() override;

    QString templateId;
    QList<KPbElementRecord *> elements;
    QList<KKMXModelDetailRecord *> modelDetailList;
    // Model type id to its details, in reply order (the same records as modelDetailList).
    QHash<QString, QList<KKMXModelDetailRecord *>> modelDetails;
};
