#pragma once
// What the project list asks of its projects, and where it reports the user's actions. Projects
// are addressed by index 0 … projCount()-1, files by index within their project.
#include <QString>

class IProjDataSource {
public:
    virtual ~IProjDataSource() = default;
    virtual QString sourceName() = 0;
    virtual int projCount() = 0;
    virtual QString projName(int proj) = 0;
    virtual QString projTitle(int proj) = 0;
    virtual double projFloorArea(int proj) = 0;
    virtual int projPercent(int proj) = 0;
    virtual int itemCount(int proj) = 0;
    virtual QString itemName(int proj, int item) = 0;
};

// accepted: set to true when the user confirmed the action; the view does not read it back.
class IProjEditViewDelegate {
public:
    virtual ~IProjEditViewDelegate() = default;
    virtual void onItemDeleted(int proj, int item, bool &accepted) = 0;
    virtual void onItemMoved(int proj, int item, bool &accepted) = 0;
    virtual void onItemTextChanged(int proj, int item, QString text) = 0;
    virtual void onNewProj(bool &accepted) = 0;
    virtual void onProjDeleted(int proj, bool &accepted) = 0;
    virtual void onProjFloorAreaChanged(int proj, bool &accepted, double floorArea) = 0;
    virtual void onProjNameChanged(int proj, bool &accepted, QString name) = 0;
};
