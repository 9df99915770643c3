#pragma once
// A comparison window's data source whose model the result tests fill by hand: projects in
// BidNode and index records in MatchResult, as a calculation would have written them.
#include "kdiffdatasource.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QStringList>

#include <memory>

namespace kresulttest {

// The comparison tests' application, made before anything that needs it.
struct App {
    App();
};

struct Fixture : App {
    Fixture();
    ~Fixture();

    // A project record (NodeType 1); returns its CtrlUUID.
    QString addProject(const QString &name);
    void add(const QString &project, const QString &code, const QString &name, double unitIndex, double percent = 0, int modelType = 1,
             int tradeFlag = 0);
    KTBTable matchResult() const;

    KDiffDataSource source;
};

// The usage events recorded while it lives.
struct UsageEvents {
    UsageEvents();
    ~UsageEvents();
    int count(const QString &event) const { return events.count(event); }
    QStringList events;
};

// The workbook the export button writes, its save dialog answered with a file in a folder of its
// own, as openpyxl reads it (kxr::read: an object with "error" when it could not).
QJsonObject exportedWorkbook(QAbstractButton *exportButton);

} // namespace kresulttest
