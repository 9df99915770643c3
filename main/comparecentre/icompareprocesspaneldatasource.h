#pragma once
// What the process panel asks of the projects of a comparison. Status codes: 0 running; 1 and 5
// a new percentage; 2 opened, name and area to confirm; 3 and 6 failed; 4 running without the
// delete button; any other value (7 for an unknown id) changes nothing.
#include <QString>

class ICompareProcessPanelDataSource {
public:
    virtual ~ICompareProcessPanelDataSource() = default;
    virtual int count() = 0;
    virtual QString projectId(int index) = 0;
    virtual int status(const QString &projectId) = 0;
    virtual QString fileName(const QString &projectId) = 0;
    virtual int percent(const QString &projectId) = 0;
    virtual QString errorText(const QString &projectId) = 0;
    virtual void projectInfo(const QString &projectId, QString &name, double &floorArea) = 0;
    // True when the source gives its own area caption and unit.
    virtual bool captions(QString &areaCaption, QString &unit) = 0;
};
