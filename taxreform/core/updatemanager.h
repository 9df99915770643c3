#pragma once
// Download of one region's fee files from the product's download service into a temporary folder
// of its own. Nothing in the library starts it; the conversion reads its fee files from the
// province folder only.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

class UpdateDownloadFile : public QObject {
    Q_OBJECT
public:
    explicit UpdateDownloadFile(QObject *parent = nullptr);
    ~UpdateDownloadFile() override;

    void setTargetFolder(const QString &folder) { m_folder = folder; }
    void setBaseUrl(const QString &url) { m_baseUrl = url; }
    void setFiles(const QStringList &files) { m_files = files; }
    QString targetFolder() const { return m_folder; }
    QString baseUrl() const { return m_baseUrl; }
    // Starts again from the list's first name.
    void start();

    // Every request gives up after this long without data (milliseconds).
    static int transferTimeout();
    static void setTransferTimeout(int milliseconds);
    // A reply larger than this is a failed download.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;
    // A name that stays inside the target folder.
    static bool isPlainFileName(const QString &name);
    // Whether a downloaded file holds what its name says: "update.json" a JSON object, a fee file
    // ("*.FY") a model with its fee lines (table "Summary" of database "BusinessDB").
    static bool holdsWhatItsNameSays(const QString &name, const QString &path);

Q_SIGNALS:
    void sig_finished();
    void sig_downOk();

public Q_SLOTS:
    void slot_downloadFinish();
    void slot_on_downok();

protected Q_SLOTS:
    void doIt();

private Q_SLOTS:
    void slot_readyRead();

private:
    void download(const QString &name);
    // Drops the partial file; the previous file of that name stays.
    void discard();
    // Puts the whole, checked file in place of the previous one.
    bool commit();

    QTemporaryFile *m_file = nullptr;
    QString m_name;
    QStringList m_files;
    QString m_baseUrl;
    QString m_folder;
    int m_state = 0;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_reply = nullptr;
    bool m_failed = false;
    qint64 m_received = 0;
    QByteArray m_head; // the body's start, to tell an error page
};

class UpdateRegion : public QObject {
    Q_OBJECT
public:
    explicit UpdateRegion(QObject *parent = nullptr);
    ~UpdateRegion() override;

    void setRegionName(const QString &name) { m_regionName = name; }
    QString regionName() const { return m_regionName; }
    QString baseUrl() const { return m_baseUrl; }
    QString tempFolder() const { return m_tempFolder; }

Q_SIGNALS:
    void sig_finished();

public Q_SLOTS:
    void exec();
    void onDownloadFinished();

protected:
    virtual void doAction();

private:
    QString m_regionName;
    QString m_baseUrl;
    int m_state = 0;
    UpdateDownloadFile m_download;
    QString m_tempFolder;
};

class UpdateManager : public QObject {
    Q_OBJECT
public:
    explicit UpdateManager(QObject *parent = nullptr);
    ~UpdateManager() override;

    void setRegionName(const QString &name) { m_regionName = name; }
    void setVersion(const QString &version) { m_version = version; }
    QString regionName() const { return m_regionName; }
    QString version() const { return m_version; }
    // Hands the region its name and runs one pass on the manager's thread.
    void start();
    UpdateRegion *region() const { return m_region; }

Q_SIGNALS:
    void sig_finished();

public Q_SLOTS:
    void onFinished() { Q_EMIT sig_finished(); }

private:
    QString m_regionName;
    QString m_version;
    UpdateRegion *m_region = nullptr;
    QThread m_thread;
};
