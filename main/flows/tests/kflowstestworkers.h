/*
 * Offers bare QObject classes whose connections can be tested without any pricing work.
 * Constructor arguments stay in public members, where a test can read them. Apart from
 * slot_openKCE5File the slots are empty, so a test has to emit the other signals itself.
 */
#pragma once
// Workers that stand in for the pricing library's job classes in the opener's bookkeeping tests:
// they carry the signal and slot names the opener wires and report which slots ran.
#include <QObject>
#include <QString>
#include <QStringList>

class KFlowsTestPricingWorker : public QObject {
    Q_OBJECT
public:
    explicit KFlowsTestPricingWorker(const QString &uuid, const QStringList &files) : m_uuid(uuid), m_files(files) {}
    QString m_uuid;
    QStringList m_files;

Q_SIGNALS:
    void sig_quit(const QString);
    void sig_error(const QString, const QString, int);
    void sig_getFileDataOK(const QString &);
    void sig_getQueryDataOK(const QString &);
    void sig_sendCalStepNum(const QString &, int, int);
    void sig_getBidNodeModel(QString, QStringList);

public Q_SLOTS:
    // Reports its data at once, with its own uuid and without reading a file, so starting the job
    // is enough to see the signal arrive.
    void slot_openKCE5File() { Q_EMIT sig_getFileDataOK(m_uuid); }
    void slot_nextGetQueryData(const QString &) {}
    void slot_startGetTemplate(const QString &) {}
};

class KFlowsTestCompareWorker : public QObject {
    Q_OBJECT
public:
    // Both ids are plain strings, so the compiler cannot notice them being swapped; distinct
    // values in a test can.
    KFlowsTestCompareWorker(const QString &threadId, const QString &windowId) : m_threadId(threadId), m_windowId(windowId) {}
    QString m_threadId;
    QString m_windowId;

Q_SIGNALS:
    void sig_compareQuit(const QString &, const QString &);
    void sig_compareSendCompareCalStepNum(const QString &, const QString &, int, int);
    void sig_compareError(const QString &, const QString &, int, int);
    void sig_compareGetQueryDataOK(const QString &, const QString &);
    void sig_getBidNodeModel(QString, QStringList);

public Q_SLOTS:
    // These slots exist to be connected to; calling them has no effect.
    void slot_openCurCompareFile() {}
    void slot_nextGetQueryData(const QString &, const QString &) {}
    void slot_startGetTemplate(const QString &, const QString &) {}
    void slot_retryFailedStep(const QString &, const QString &) {}
};

// Has no slots and never finishes by itself: sig_finished comes when a test emits it.
class KFlowsTestAnalysis : public QObject {
    Q_OBJECT
public:
    explicit KFlowsTestAnalysis(const QString &id) : m_id(id) {}
    QString m_id;
Q_SIGNALS:
    void sig_finished(const QString &);
};
