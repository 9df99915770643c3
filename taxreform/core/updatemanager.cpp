/*
 * Fetches a region's files one after another into a temporary folder on a worker thread and puts
 * each in place only after checking it. UpdateManager queues the work to UpdateRegion, which hands
 * a list of names to UpdateDownloadFile; that class takes a name, downloads it and emits
 * sig_downOk, whose slot moves on to the next name. A file that fails is logged and passed over,
 * so sig_finished tells that the list is used up, not that its files arrived. The region then
 * looks at update.json to choose its next state and emits its own sig_finished, which the manager
 * relays.
 */
#include "updatemanager.h"
#include "global/kglobalvars.h"
#include "ygzproject.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>
#include <QUrl>
#include <QUuid>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace updatemanager_detail {
// Atomic because downloads read it on the worker thread while setTransferTimeout() may be called
// from another.
std::atomic<int> g_transferTimeout{30000};
} // namespace updatemanager_detail

UpdateDownloadFile::UpdateDownloadFile(QObject *parent) : QObject(parent)
{
    connect(this, &UpdateDownloadFile::sig_downOk, this, &UpdateDownloadFile::slot_on_downok);
}

UpdateDownloadFile::~UpdateDownloadFile()
{
    if (m_reply) {
        // Disconnected before abort(), which emits finished: slot_downloadFinish() would otherwise
        // run on an object being destroyed and start the next file.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    discard();
}

int UpdateDownloadFile::transferTimeout() { return updatemanager_detail::g_transferTimeout.load(); }

void UpdateDownloadFile::setTransferTimeout(int milliseconds)
{
    // Zero and negative values fall back to 30000, since a zero timeout would switch Qt's limit
    // off.
    updatemanager_detail::g_transferTimeout.store(milliseconds > 0 ? milliseconds : 30000);
}

bool UpdateDownloadFile::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

void UpdateDownloadFile::start()
{
    m_state = 0;
    doIt();
}

void UpdateDownloadFile::doIt()
{
    // Names are consumed one per call: with three names, three calls start a download and the
    // fourth sets state 2 and emits sig_finished.
    if (m_state == 0 || m_state == 1)
        m_state = m_files.isEmpty() ? 2 : 1;
    if (m_state == 1) {
        download(m_files.takeFirst());
        return;
    }
    Q_EMIT sig_finished();
}

void UpdateDownloadFile::slot_on_downok()
{
    // Reached after a failed or refused file as well as a good one, so one bad name does not stop
    // the rest.
    m_state = 0;
    doIt();
}

void UpdateDownloadFile::download(const QString &name)
{
    if (!isPlainFileName(name) || m_folder.isEmpty()) {
        qDebug() << "UpdateDownloadFile: refused file name" << name;
        Q_EMIT sig_downOk();
        return;
    }
    // Written under a temporary name beside the target and renamed only when whole and checked.
    m_name = name;
    // m_folder must end with a slash, as the name is appended to it directly. Staying in the same
    // folder keeps the later rename on one file system, where it can replace the target at once.
    m_file = new QTemporaryFile(m_folder + QLatin1Char('.') + name + QStringLiteral(".XXXXXX"));
    if (!m_file->open()) {
        qDebug() << "UpdateDownloadFile: cannot write" << m_folder + name;
        discard();
        Q_EMIT sig_downOk();
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    m_failed = false;
    m_received = 0;
    m_head.clear();
    QNetworkRequest request(QUrl(m_baseUrl + name, QUrl::TolerantMode));
    request.setTransferTimeout(transferTimeout());
    // A redirect is not followed: the reply ends with its 3xx status, and slot_downloadFinish()
    // accepts only 200.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Unpacking on the way would hide the length the server sent.
    request.setRawHeader("Accept-Encoding", "identity");
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownloadFile::slot_readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateDownloadFile::slot_downloadFinish);
}

void UpdateDownloadFile::slot_readyRead()
{
    if (!m_reply || !m_file || m_failed)
        return;
    const QByteArray data = m_reply->readAll();
    m_received += data.size();
    // Collects the first 512 bytes across pieces: chunks of 300 and 400 bytes add 300, then 212.
    if (m_head.size() < 512)
        m_head += data.left(512 - m_head.size());
    if (m_received > kMaxFileSize || m_file->write(data) != data.size()) {
        // Set before abort(), whose finished signal can run slot_downloadFinish() at once. That
        // may already start the next download, so nothing here touches m_reply or m_file
        // afterwards.
        m_failed = true;
        m_reply->abort();
    }
}

namespace updatemanager_detail {
// An error page answered with status 200 is no fee file.
bool looksLikeHtml(const QNetworkReply *reply)
{
    return reply->header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("html"), Qt::CaseInsensitive);
}

bool startsLikeHtml(const QByteArray &start)
{
    const QByteArray head = start.trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html");
}
} // namespace updatemanager_detail

void UpdateDownloadFile::slot_downloadFinish()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    if (!m_failed && reply->bytesAvailable() > 0)
        slot_readyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // A reply that never got an HTTP status gives 0 here and fails like every status but 200, 206
    // included.
    bool ok = !m_failed && reply->error() == QNetworkReply::NoError && status == 200;
    // A body cut short is a failed download. Without a length only a chunked body tells its end
    // (the network layer fails one that lacks its last chunk); one that just stops with its
    // connection may have been cut anywhere.
    if (ok && length.isValid() && length.toLongLong() != m_received)
        ok = false;
    if (ok && !length.isValid() && !reply->rawHeader("Transfer-Encoding").toLower().contains("chunked"))
        ok = false;
    if (ok && updatemanager_detail::looksLikeHtml(reply))
        ok = false;
    if (ok && updatemanager_detail::startsLikeHtml(m_head))
        ok = false;
    if (ok && m_file) {
        ok = commit();
        if (ok)
            qDebug() << "UpdateDownloadFile: downloaded" << QFileInfo(m_folder + m_name).absoluteFilePath();
    }
    if (!ok)
        qDebug() << "UpdateDownloadFile: download failed:" << reply->url().toString() << status << reply->errorString();
    // The slot behind sig_downOk calls download() for the next name directly, which overwrites
    // m_file, so a leftover must be dropped first. After commit() there is nothing left to drop.
    discard();
    reply->deleteLater();
    Q_EMIT sig_downOk();
}

bool UpdateDownloadFile::commit()
{
    const QString temporary = m_file->fileName();
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on a file whose contents were never written.
    bool ok = m_file->flush() && ::fsync(m_file->handle()) == 0;
    m_file->close();
    ok = ok && holdsWhatItsNameSays(m_name, temporary);
    // rename replaces the previous file in one step.
    ok = ok && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_folder + m_name).constData()) == 0;
    // The rename has used up the temporary name. After a failure auto-remove stays on, and the
    // delete below drops the file.
    if (ok)
        m_file->setAutoRemove(false);
    if (!ok)
        qDebug() << "UpdateDownloadFile: not a whole" << m_name;
    delete m_file;
    m_file = nullptr;
    return ok;
}

bool UpdateDownloadFile::holdsWhatItsNameSays(const QString &name, const QString &path)
{
    if (name == QLatin1String("update.json")) {
        QFile file(path);
        if (file.size() > 1024 * 1024 || !file.open(QIODevice::ReadOnly))
            return false;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        return error.error == QJsonParseError::NoError && document.isObject();
    }
    if (name.endsWith(QLatin1String(".FY"), Qt::CaseInsensitive)) {
        KTBModel model;
        return loadModelFile(model, path, false) && !model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary")).isNull();
    }
    // Names of other kinds are accepted without a look at their content.
    return true;
}

void UpdateDownloadFile::discard()
{
    if (!m_file)
        return;
    delete m_file; // removes its temporary file
    m_file = nullptr;
}

// The download is the region's child so that it moves to the region's thread with it: its network
// manager and replies are made there and must belong to that thread.
UpdateRegion::UpdateRegion(QObject *parent) : QObject(parent), m_download(this)
{
    if (!g_strServerUrl.isEmpty())
        m_baseUrl = g_strServerUrl + QStringLiteral("download/KMXC/4.0.0.100/");
    // A random name gives each region object its own folder. The closing slash is needed because
    // file names are appended to it directly.
    m_tempFolder = YGZProject::applicationFolder() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('/');
    QDir().mkpath(m_tempFolder);
    connect(&m_download, &UpdateDownloadFile::sig_finished, this, &UpdateRegion::onDownloadFinished);
}

UpdateRegion::~UpdateRegion()
{
    // The downloads are not used by anything after the pass.
    QDir(m_tempFolder).removeRecursively();
}

void UpdateRegion::exec()
{
    m_state = 0;
    doAction();
}

void UpdateRegion::doAction()
{
    // Without a region name or a server URL the pass ends here, with no signal.
    if (m_regionName.isEmpty() || m_baseUrl.isEmpty())
        return;
    switch (m_state) {
    case 0:
        m_download.setTargetFolder(m_tempFolder);
        // The service keeps every region's files under one folder.
        m_download.setBaseUrl(m_baseUrl + QStringLiteral("Heilongjiang/"));
        m_download.setFiles({QStringLiteral("update.json"), QStringLiteral("zzs.FY"), QStringLiteral("yys.FY")});
        m_download.start();
        break;
    case 1:
        m_download.start();
        break;
    case 2:
        Q_EMIT sig_finished();
        break;
    }
}

void UpdateRegion::onDownloadFinished()
{
    if (m_state == 0) {
        bool readable = false;
        QFile file(m_tempFolder + QStringLiteral("update.json"));
        if (file.size() <= 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            readable = error.error == QJsonParseError::NoError && document.isObject();
            if (readable)
                qDebug() << "UpdateRegion: version" << document.object().value(QLatin1String("version")).toVariant().toString();
        }
        // The state changes before doAction() because in state 1 start() finds the names already
        // taken and emits sig_finished within the call. The nested run of this slot then sees 1,
        // not 0, and does nothing; afterwards state 2 lets the region emit its own signal once.
        m_state = readable ? 1 : 2;
        doAction();
        if (m_state == 1) {
            m_state = 2;
            doAction();
        }
    }
}

// The region gets no parent, since Qt refuses to move an object with a parent to another thread;
// the destructor deletes it instead.
UpdateManager::UpdateManager(QObject *parent) : QObject(parent), m_region(new UpdateRegion)
{
    connect(m_region, &UpdateRegion::sig_finished, this, &UpdateManager::onFinished);
    m_region->moveToThread(&m_thread);
    m_thread.start(QThread::InheritPriority);
}

UpdateManager::~UpdateManager()
{
    m_thread.exit(0);
    m_thread.wait();
    // Its thread has ended: nothing else touches the region now.
    delete m_region;
}

void UpdateManager::start()
{
    const QString name = m_regionName;
    // The region lives on the manager's thread: its name is set there too.
    QMetaObject::invokeMethod(m_region, [region = m_region, name] { region->setRegionName(name); }, Qt::QueuedConnection);
    // Queued calls to one object run in the order they were posted, so the name is set before
    // exec() needs it.
    QMetaObject::invokeMethod(m_region, "exec", Qt::QueuedConnection);
}
