#pragma once
// One automation request: the path a client sent, carried from its connection thread into the GUI
// thread and back. The grammar of the path lives in free functions without widgets or threads, so
// that tests and the fuzz target reach it directly.
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSemaphore;
class IControlAdapter;

enum MsgType { MsgExecute = 1, MsgCloseWindow = 2, MsgMark = 4, MsgWindowShown = 5, MsgNewMessageLoop = 6 };

enum RequestStatus {
    StatusUnset = 0,
    StatusReturned = 1,
    StatusSucceeded = 2,
    StatusWindowPopped = 3,
    StatusParseError = 4,
    StatusNotFound = 5,
    StatusNotUnique = 6,
    StatusOtherError = 7,
    StatusUnknownError = 8,
    StatusUnexpectedWindow = 9,
    StatusPreviousNodeFailed = 10,
    StatusNewMessageLoop = 11
};

namespace kat {

// The options a request path may carry after its arguments.
struct RequestOptions {
    bool popupWindow = false;
    bool closeUnexpectedPopup = false;
    bool partMatch = true;
    bool waitForWindow = false;
    bool ignorePopupWindow = false;
    QString popupWindowCaption;
    QString waitForWindowPattern;
};

struct ParsedRequest {
    QString locator;
    QString method;
    QStringList arguments;
    RequestOptions options;
    bool find = false;
    // The options as sent: what follows the closing parenthesis, or "?" and what follows it.
    QString optionsText;
    bool hasParentheses = false;
};

// Splits at the separator ("$", "(", "?", "=": first occurrence; ")": last; ",": first one not
// escaped); false when there is none or the one taken is escaped.
bool splitAt(QChar separator, const QString &source, QString &left, QString &right);
QString stripQuotes(const QString &text);
QString unescapeCommas(const QString &text);
QString unescapeChar(const QString &text, QChar ch);
QString unescapeAll(const QString &text);
void parseOption(const QString &text, RequestOptions &options);
void parseOptions(const QString &tail, RequestOptions &options);
// Raises EKAT_URL_ParseError with the client's message queued.
ParsedRequest parseRequestPath(const QString &url);
// The part of a locator after its first "?".
QString queryPart(const QString &locator);
// Converts one argument for a parameter of the type; raises EKATException for a bad integer or a
// type the protocol cannot pass.
QVariant convertArgument(const QByteArray &typeName, const QString &text);
// The request as the log shows it: arguments are written as "***" since they may be passwords.
QString loggedRequest(const QString &url);

// The connection side of the transport.
QString decodeUrl(const QString &path);
// A "GET" line with a path and a protocol token gives the path (decoded, one leading slash or
// backslash removed) and the token; anything else gives false.
bool parseRequestLine(const QByteArray &line, QString &path, QString &protocol);
// 210 + status for 1, 2, 3 and 11, else 510 + status.
int returnCode(int status);
QString statusText(int returnCode);

// How long a connection waits for its request (a setting so tests can shorten it).
int requestTimeout();
void setRequestTimeout(int milliseconds);
constexpr int kDefaultRequestTimeout = 3600000;
// How long a request waits for the window its WaitForWindow option names, once its command has
// run; then it is answered as a request that timed out.
int windowWaitTimeout();
void setWindowWaitTimeout(int milliseconds);
constexpr int kDefaultWindowWaitTimeout = 60000;

void registerRequestMetaTypes();

} // namespace kat

class KATTestRequest : public QObject {
    Q_OBJECT
public:
    explicit KATTestRequest(const QString &url);
    ~KATTestRequest() override;

    // The three reply fields are read by the connection thread and written by the GUI thread.
    RequestStatus status() const;
    void setStatus(RequestStatus status);
    QString resultText() const;
    void setResultText(const QString &text);
    QString errorText() const;
    void setErrorText(const QString &text);
    QString url() const { return m_url; }
    QString method() const { return m_method; }
    QString locator() const { return m_locator; }
    QStringList arguments() const { return m_arguments; }
    bool popupWindow() const { return m_options.popupWindow; }
    bool closeUnexpectedPopup() const { return m_options.closeUnexpectedPopup; }
    bool waitForWindow() const { return m_options.waitForWindow; }
    QString popupWindowCaption() const { return m_options.popupWindowCaption; }
    QString waitForWindowPattern() const { return m_options.waitForWindowPattern; }
    bool isFind() const { return m_find; }

    void addMark(int mark);
    bool hasMark(int mark) const;
    // The first release publishes the outcome as it stands: the reply is what the client was woken
    // for, whatever the GUI thread writes afterwards.
    void release();
    bool isPublished() const;
    // False after the time-out.
    bool waitForFinish();
    // The fields the reply is built from: those published at the first release, else the current.
    void replyFields(RequestStatus &status, QString &result, QString &error) const;

    bool run();
    void parseUrl();
    void execute();
    IControlAdapter *locate();

Q_SIGNALS:
    void sendTestMsg(MsgType AMsgType, QSharedPointer<KATTestRequest> request, RequestStatus AStatus);

private:
    mutable QMutex m_replyLock;
    QString m_resultText;
    RequestStatus m_status = StatusUnset;
    const QString m_url;
    QString m_errorText;
    QString m_method;
    QString m_locator;
    QStringList m_arguments;
    QList<int> m_marks;
    kat::RequestOptions m_options;
    bool m_find = false;
    int m_timeout;
    QSemaphore *m_semaphore;
    bool m_published = false;
    RequestStatus m_publishedStatus = StatusUnset;
    QString m_publishedResult;
    QString m_publishedError;
};

Q_DECLARE_METATYPE(MsgType)
Q_DECLARE_METATYPE(RequestStatus)
Q_DECLARE_METATYPE(QSharedPointer<KATTestRequest>)

namespace kat {

struct TestReply {
    QString body;
    int returnCode = 0;
    QString runTime;
};

// The connection thread's half: hands the path to the GUI thread and waits for the outcome.
TestReply processTestRequest(const QString &path);

} // namespace kat
