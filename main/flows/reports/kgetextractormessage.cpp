/*
 * Turns Windows messages received by hidden titled windows into the program's signals and into
 * requests to open a file. A native event filter unpacks each message, and handleMessage then
 * routes a WM_COPYDATA record by its wParam: the listed report codes go to handleReport, any other
 * value is taken as a hand-over of items joined by a separator. Reports become signals which the
 * constructor has linked to the notice board, so the board has to exist before the receiver is
 * built. Hand-overs fill the shared argument record first and then call the process-wide opener.
 */
#include "kgetextractormessage.h"

#include "flows/kextractorbridge.h"
#include "flows/kopenprojfile.h"
#include "flows/quantity/kquantityflow.h"
#include "kmxmain.h"
#include "kmxstartup.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "kwinmsgwindow.h"
#include "noticeboard/noticeboard.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace kflows {

namespace {
const QString kSeparator = QStringLiteral("|||");
// Five is the longest layout handleHandOver reads. The text "more than 5" in handOverLogLine
// depends on this number too.
constexpr int kKeptItems = 5;

// A numeric field as the library writes it; anything else, or missing, is 0. Fractions are cut
// and values beyond int are held at its ends.
int intField(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    // Cutting goes towards zero: 12.9 gives 12 and -3.7 gives -3. The range checks come before the
    // cast because converting a double outside int's range is undefined; 1e12 gives INT_MAX.
    const double d = std::trunc(value.toDouble());
    if (d >= double(INT_MAX))
        return INT_MAX;
    if (d <= double(INT_MIN))
        return INT_MIN;
    return int(d);
}

// A value of another JSON type gives an empty string, so a projid sent as the number 12 does not
// become "12".
QString textField(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}
} // namespace

// Keeps at most five items but counts up to six, so a count of 6 means "six or more" and the rest
// of a long text is not scanned. "a|||b" gives two items and count 2; an empty text gives one
// empty item and count 1; seven items give the first five and count 6.
HandOverItems splitHandOver(const QString &text)
{
    HandOverItems result;
    int from = 0;
    while (result.count <= kKeptItems) {
        const int at = text.indexOf(kSeparator, from);
        const int end = at < 0 ? text.size() : at;
        if (result.count < kKeptItems)
            result.items << text.mid(from, end - from);
        ++result.count;
        if (at < 0)
            break;
        from = at + kSeparator.size();
    }
    return result;
}

// Reads items with value(), which yields an empty string for a missing one, so short hand-overs
// can be logged. The user name and password of the longer layout are left out of the line.
QString handOverLogLine(const HandOverItems &handOver)
{
    const QStringList &items = handOver.items;
    const QString kind = items.value(0);
    const QString count = handOver.count > kKeptItems ? QStringLiteral("more than 5") : QString::number(handOver.count);
    if (kind == QLatin1String("KCE"))
        return QStringLiteral("hand-over: kind KCE, %1 items, file \"%2\"").arg(count, items.value(1));
    return QStringLiteral("hand-over: kind %1, %2 items, start tag \"%3\", file \"%4\"")
        .arg(kind, count, items.value(1), items.value(2));
}

KGetExtractorMessage *installExtractorMessageFilter()
{
    // Built on the first call only; later calls return the same receiver. The application object
    // must already exist, since the filter is installed on it. A title that fails to register does
    // not stop the others.
    static KGetExtractorMessage *receiver = [] {
        auto *r = new KGetExtractorMessage;
        for (const QString &title : KGetExtractorMessage::reportTitles())
            r->listen(title);
        QCoreApplication::instance()->installNativeEventFilter(r);
        return r;
    }();
    return receiver;
}

} // namespace kflows

KGetExtractorMessage::KGetExtractorMessage(QObject *parent) : QObject(parent)
{
    // Without a board no links are made here, and nothing in this class makes them later.
    NoticeBoard *board = g_pNoticeBoard;
    if (!board)
        return;
    connect(this, &KGetExtractorMessage::sig_finalQuitApp, board, &NoticeBoard::sig_finalQuitApp);
    connect(this, &KGetExtractorMessage::sig_extractorCheckData, board, &NoticeBoard::sig_extractorCheckData);
    connect(this, &KGetExtractorMessage::sig_popExtractorError, board, &NoticeBoard::sig_popExtractorError);
    connect(this, &KGetExtractorMessage::sig_sendCalStepNum, board,
            QOverload<const QString &, int, int>::of(&NoticeBoard::sig_sendCalStepNum));
    connect(this, &KGetExtractorMessage::sig_updateWebView, board,
            QOverload<const QString &>::of(&NoticeBoard::sig_updateWebView));
}

KGetExtractorMessage::~KGetExtractorMessage()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

QStringList KGetExtractorMessage::reportTitles()
{
    return {KMXMain::mainWindowTitle(), QStringLiteral("KCECalculateWindow"), kflows::civilFlowTitle(),
            kflows::rebarFlowTitle()};
}

// Can be repeated for a title: one already held is reported as success without a second window. A
// failed window is logged and not stored, so the title can be tried again.
bool KGetExtractorMessage::listen(const QString &title)
{
    for (const auto &w : m_windows) {
        if (w->title() == title)
            return true;
    }
    auto window = std::make_unique<KWinMsgWindow>(title);
    if (!window->isRegistered()) {
        writeLog(QStringLiteral("KGetExtractorMessage: \"%1\" is not reachable: %2").arg(title, window->errorString()));
        return false;
    }
    m_windows.push_back(std::move(window));
    return true;
}

QStringList KGetExtractorMessage::listeningTitles() const
{
    QStringList titles;
    for (const auto &w : m_windows)
        titles << w->title();
    return titles;
}

bool KGetExtractorMessage::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (eventType != kwin::kNativeEventType || !message)
        return false;
    const auto *msg = static_cast<const kwin::MSG *>(message);
    if (msg->message != kwin::WM_COPYDATA)
        return handleMessage(msg->message, msg->wParam, 0, QByteArray(), 0);
    const auto *record = reinterpret_cast<const kwin::COPYDATASTRUCT *>(msg->lParam);
    if (!record)
        return false;
    // The record's bytes stay valid while the filters run; they are read, never kept.
    const QByteArray bytes = record->lpData && record->cbData
                                 ? QByteArray::fromRawData(static_cast<const char *>(record->lpData), int(record->cbData))
                                 : QByteArray();
    // The declared length travels beside the bytes so that handleMessage can compare them: a
    // record with a length but no data pointer arrives as empty bytes and is refused there.
    return handleMessage(msg->message, msg->wParam, record->dwData, bytes, qint64(record->cbData));
}

bool KGetExtractorMessage::handleMessage(quint32 message, quintptr wParam, quintptr, const QByteArray &bytes,
                                         qint64 declaredLength)
{
    // The quit message is announced but still returned as unhandled, so its normal processing goes
    // on.
    if (message == kflows::kQuitMessage)
        Q_EMIT sig_finalQuitApp();
    if (message != kwin::WM_COPYDATA)
        return false;
    if (declaredLength < 0 || declaredLength > bytes.size())
        return false;
    // The terminating zero is counted in the length.
    const QByteArray text = declaredLength > 0 ? bytes.left(int(declaredLength - 1)) : QByteArray();
    // Empty means a length of 0. A record holding just its terminator has length 1 and is still
    // dispatched, with an empty text.
    const bool empty = declaredLength == 0;
    switch (wParam) {
    case kflows::kReportError:
    case kflows::kReportProgress:
    case kflows::kReportCancelled:
    case kflows::kReportFinished:
    case kflows::kReportCheckData:
        return !empty && handleReport(int(wParam), text);
    default:
        return empty || handleHandOver(text);
    }
}

bool KGetExtractorMessage::handleReport(int code, const QByteArray &text)
{
    const QString decoded = kgbk::decode(text);
    // Check data is passed on before the JSON step because setFloorInfos takes the decoded text
    // itself.
    if (code == kflows::kReportCheckData) {
        Q_EMIT sig_extractorCheckData(setFloorInfos(decoded));
        return true;
    }
    QJsonParseError error;
    // The parser expects UTF-8, so the GBK text is decoded and encoded again. Broken JSON returns
    // false; valid JSON that is not an object returns true without any signal.
    const QJsonDocument document = QJsonDocument::fromJson(decoded.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return false;
    if (!document.isObject())
        return true;
    const QJsonObject object = document.object();
    const QString projId = kflows::textField(object, "projid");
    switch (code) {
    case kflows::kReportError: {
        const int errorId = kflows::intField(object, "errorid");
        // The service refused the session's credential: the login has expired, wherever the
        // extraction library met it.
        if (errorId == kflows::kExtractorLoginRefused)
            kglobal::reportRefusedCredential();
        // Stored before the signal goes out, so a slot it runs directly can already look up the
        // cause.
        kflows::setExtractorErrorCause(projId, kflows::textField(object, "errormsg"));
        Q_EMIT sig_popExtractorError(projId, errorId);
        // A task the window may run again keeps its job's thread; the window's close ends it.
        if (!kflows::extractorErrorCanBeRetried(errorId))
            endJob(projId);
        break;
    }
    case kflows::kReportProgress:
        Q_EMIT sig_sendCalStepNum(projId, kflows::intField(object, "step"), kflows::intField(object, "percent"));
        break;
    case kflows::kReportCancelled:
        endJob(projId);
        break;
    case kflows::kReportFinished:
        Q_EMIT sig_updateWebView(projId);
        endJob(projId);
        break;
    }
    return true;
}

void KGetExtractorMessage::endJob(const QString &projId)
{
    // An unknown or missing project id finds no job, and the report then ends nothing.
    KOpenExtractorFile *job = g_hashExtractorFile.value(projId);
    if (!job)
        return;
    // Reaches this job only: the link is made once and cut again right after the (queued) emit,
    // so a report never ends another job or the same one twice.
    const auto link = connect(this, &KGetExtractorMessage::sig_cancelExtractorThreadMsg, job,
                              &KOpenExtractorFile::sig_cancelExtractorThreadMsg, Qt::UniqueConnection);
    Q_EMIT sig_cancelExtractorThreadMsg(projId);
    disconnect(link);
}

bool KGetExtractorMessage::handleHandOver(const QByteArray &text)
{
    const QString decoded = kgbk::decode(text);
    // Text without a separator is accepted and dropped, leaving the record untouched. Past this
    // point there are at least two items, which makes items.at(0) valid.
    if (!decoded.contains(QLatin1String("|||")))
        return true;
    const kflows::HandOverItems handOver = kflows::splitHandOver(decoded);
    const QStringList &items = handOver.items;
    writeLog(kflows::handOverLogLine(handOver));
    KFromOtherAppArgument *record = g_pFromOtherAppArg;
    const QString kind = items.at(0);
    record->m_strAppType = kind;
    // Every hand-over goes to the process-wide opener: a second opener would answer the message
    // centre's open requests as well, and later opens would run twice.
    KOpenProjFile *opener = KOpenProjFile::instance();
    if (kind == QLatin1String("KCE")) {
        // The order here is kind, file, two extras, facts. An absent item leaves the record's
        // field as it was.
        if (items.size() > 1)
            record->m_strFilePath = items.at(1);
        if (items.size() > 2)
            record->m_strExtra1 = items.at(2);
        if (items.size() > 3)
            record->m_strExtra2 = items.at(3);
        if (handOver.count <= 3)
            return false;
        // The count is tested first, so items.at(4) is reached only when a fifth item exists. With
        // four items, or facts that do not parse, a non-empty path is still opened but the result
        // is false.
        const bool withFacts = handOver.count >= 5 && kshell::parseFactsText(items.at(4), record);
        if (!withFacts) {
            if (!record->m_strFilePath.isEmpty() && opener)
                opener->openKCE5File(record->m_strFilePath);
            return false;
        }
        if (opener)
            opener->openKCE5File(record->m_strFilePath);
        else
            writeLog(QStringLiteral("hand-over: no job opener"));
        return true;
    }
    // Other kinds use a different order: kind, start tag, file, user name, password. With four
    // items or fewer the fields present are stored, but nothing is opened.
    if (items.size() > 1)
        record->m_strStartTag = items.at(1);
    if (items.size() > 2)
        record->m_strFilePath = items.at(2);
    if (items.size() > 3)
        record->m_strUserName = items.at(3);
    if (handOver.count <= 4)
        return false;
    record->m_strPassword = items.at(4);
    if (!opener) {
        writeLog(QStringLiteral("hand-over: no job opener"));
        return true;
    }
    // The opener is given just the path; the other items stay in the record, filled beforehand. A
    // kind other than these two opens nothing and still returns true.
    if (kind == QLatin1String("KVQ"))
        opener->openKVQFile(record->m_strFilePath);
    else if (kind == QLatin1String("KRB"))
        opener->openKRBFile(record->m_strFilePath);
    return true;
}
