#pragma once
// The worker object of a conversion's thread: "doUnzip" reads the pricing files, "doYGZCalc"
// converts the unit projects; both are invoked queued and end with their end signal, also when a
// step failed.
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class YGZProject;

class YGZWorkFlowManager : public QObject {
    Q_OBJECT
public:
    explicit YGZWorkFlowManager(QObject *parent = nullptr, YGZProject *project = nullptr);

    void setProject(YGZProject *project) { m_project = project; }
    YGZProject *project() const { return m_project; }

    // The files of the last unzip that gave nothing or only part of their content, with the reason.
    QList<QPair<QString, QString>> unreadableFiles() const { return m_unreadable; }
    // The user's lines for the unit projects of the last unzip that cannot be read; empty when
    // every unit was read.
    QStringList unreadableUnitLines() const { return m_unreadableUnits; }
    // The unit projects of the last unzip that were read, of every file.
    int readableUnitCount() const { return m_readableUnits; }
    // The unit projects the last calculation skipped or that reported a failure, with the message
    // (-1 for a step of the whole project).
    QList<QPair<int, QString>> failedUnits() const { return m_failedUnits; }

Q_SIGNALS:
    void sig_unzip_finished();
    void sig_calc_finished();
    void sig_fileExtractorProgress(int nValue);
    void sig_projAnalysisProgress(int nValue);

public Q_SLOTS:
    void doUnzip();
    void doYGZCalc();

private Q_SLOTS:
    void fileExtractorProgressChanged(int nValue) { Q_EMIT sig_fileExtractorProgress(nValue); }
    void projAnalysisProgressChanged(int nValue) { Q_EMIT sig_projAnalysisProgress(nValue); }

private:
    YGZProject *m_project = nullptr;
    QList<QPair<QString, QString>> m_unreadable;
    QStringList m_unreadableUnits;
    int m_readableUnits = 0;
    QList<QPair<int, QString>> m_failedUnits;
};
