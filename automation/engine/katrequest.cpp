#include "katconstants.h"
#include "katrequest.h"
#include "katadapters.h"
#include "katclassgroup.h"
#include "katexceptions.h"
#include "katlocator.h"
#include "katlog.h"
#include "katregistry.h"
#include "kattaskcenter.h"
#include "kattoolkit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSemaphore>
#include <QUrl>

#include <atomic>
#include <memory>

namespace kat {

namespace {

std::atomic<int> g_requestTimeout{kDefaultRequestTimeout};
std::atomic<int> g_windowWaitTimeout{kDefaultWindowWaitTimeout};

bool escapedAt(const QString &text, int index)
{
    return index > 0 && text.at(index - 1) == QLatin1Char('\\');
}

[[noreturn]] void raise(const QString &text, int kind)
{
    throwEngineError(text, kind);
}

} // namespace

bool splitAt(QChar separator, const QString &source, QString &left, QString &right)
{
    int index = -1;
    if (separator == QLatin1Char(')')) {
        index = source.lastIndexOf(separator);
    } else if (separator == QLatin1Char(',')) {
        index = source.indexOf(separator);
        while (index >= 0 && escapedAt(source, index))
            index = source.indexOf(separator, index + 1);
    } else {
        index = source.indexOf(separator);
    }
    if (index < 0 || escapedAt(source, index))
        return false;
    left = source.left(index);
    right = source.mid(index + 1);
    return true;
}

QString stripQuotes(const QString &text)
{
    if (text.size() > 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString unescapeCommas(const QString &text)
{
    static const QRegularExpression escapedComma(QStringLiteral("\\\\([,\\x{FF0C}])"));
    return QString(text).replace(escapedComma, QStringLiteral("\\1"));
}

QString unescapeChar(const QString &text, QChar ch)
{
    return QString(text).replace(QString(QLatin1Char('\\')) + ch, QString(ch));
}

QString unescapeAll(const QString &text)
{
    static const QRegularExpression escaped(QStringLiteral("\\\\(.)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return QString(text).replace(escaped, QStringLiteral("\\1"));
}

void parseOption(const QString &text, RequestOptions &options)
{
    QString key;
    QString value;
    if (!splitAt(QLatin1Char('='), text, key, value)) {
        key = text;
        value.clear();
    }
    key = key.trimmed();
    if (key == QLatin1String("PopupWindow")) {
        options.popupWindow = true;
        options.popupWindowCaption = value;
    } else if (key == QLatin1String("CloseUnExpactPopupWindow")) {
        options.closeUnexpectedPopup = true;
    } else if (key == QLatin1String("ExactMatch")) {
        options.partMatch = false;
    } else if (key == QLatin1String("WaitForWindow")) {
        options.waitForWindow = true;
        options.waitForWindowPattern = value;
    } else if (key == QLatin1String("IgnorePopupWindow")) {
        options.ignorePopupWindow = true;
    }
}

void parseOptions(const QString &tail, RequestOptions &options)
{
    QString rest = tail;
    QString left;
    QString right;
    while (splitAt(QLatin1Char('?'), rest, left, right)) {
        parseOption(left, options);
        rest = right;
    }
    parseOption(rest, options);
}

ParsedRequest parseRequestPath(const QString &url)
{
    ParsedRequest parsed;
    int start = 0;
    while (start < url.size() && (url.at(start) == QLatin1Char('/') || url.at(start) == QLatin1Char('\\')))
        ++start;
    const QString path = url.mid(start);
    if (path == QLatin1String("favicon.ico"))
        return parsed;

    QString rest;
    if (!splitAt(QLatin1Char('$'), path, parsed.locator, rest))
        raise(QStringLiteral("URL: can't separate control position description string and method")
                  + QStringLiteral("Before calling string, please check whether the string contains a character "
                                   "not escape character '' characters' $'"),
              ParseError);

    // Quotes stay until the conversion: each parameter type takes them off but a double.
    const auto cleanArgument = [](const QString &text) { return unescapeCommas(text); };
    QString left;
    QString remainder;
    if (splitAt(QLatin1Char('('), rest, parsed.method, remainder)) {
        parsed.hasParentheses = true;
        QString right;
        while (splitAt(QLatin1Char(','), remainder, left, right)) {
            parsed.arguments << cleanArgument(left);
            remainder = right;
        }
        QString tail;
        if (!splitAt(QLatin1Char(')'), remainder, left, tail))
            raise(QStringLiteral("Method invocation parameter string not found closing character')'"), ParseError);
        if (!left.isEmpty() || !parsed.arguments.isEmpty())
            parsed.arguments << cleanArgument(left);
        parsed.optionsText = tail;
        if (!tail.isEmpty())
            parseOptions(tail, parsed.options);
    } else if (splitAt(QLatin1Char('?'), rest, parsed.method, remainder)) {
        parsed.optionsText = QLatin1Char('?') + remainder;
        parseOptions(remainder, parsed.options);
    } else {
        parsed.method = rest;
    }
    parsed.locator = unescapeChar(parsed.locator, QLatin1Char('$'));
    parsed.method = unescapeChar(parsed.method, QLatin1Char('$'));
    parsed.find = parsed.method.toLower() == QLatin1String("find");
    return parsed;
}

QString queryPart(const QString &locator)
{
    QString left;
    QString right;
    return splitAt(QLatin1Char('?'), locator, left, right) ? right : QString();
}

QVariant convertArgument(const QByteArray &typeName, const QString &text)
{
    if (typeName == "int") {
        bool ok = false;
        const int value = stripQuotes(text).toInt(&ok, 10);
        if (!ok)
            raise(QStringLiteral("【ParaTypeError】Integer type parameters needed\n"), EngineError);
        return value;
    }
    if (typeName == "bool")
        return stripQuotes(text) == QLatin1String("true");
    if (typeName == "QString")
        return stripQuotes(unescapeAll(text));
    if (typeName == "QDate")
        return QDate::fromString(stripQuotes(text), QStringLiteral(KAT_DATE_FORMAT));
    if (typeName == "double")
        return text.toDouble();
    raise(QStringLiteral("【ParaTypeError】KAT cannot now on a parameter of type %1, please contact KAT maintenance staff\n")
              .arg(QString::fromLatin1(typeName)),
          EngineError);
}

QString loggedRequest(const QString &url)
{
    try {
        const ParsedRequest parsed = parseRequestPath(url);
        if (parsed.method.isEmpty() && parsed.locator.isEmpty() && !parsed.hasParentheses)
            return url;
        QString text = parsed.locator + QLatin1Char('$') + parsed.method;
        if (parsed.hasParentheses) {
            QStringList hidden;
            for (int i = 0; i < parsed.arguments.size(); ++i)
                hidden << QStringLiteral("***");
            text += QLatin1Char('(') + hidden.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        return text + parsed.optionsText;
    } catch (const QException &) {
        popLastErrorMessage();
    }
    // A path that does not parse: what precedes its arguments, never the arguments.
    const int open = url.indexOf(QLatin1Char('('));
    return open < 0 ? url : url.left(open) + QStringLiteral("(***");
}

QString decodeUrl(const QString &path)
{
    QString text = QUrl(path, QUrl::TolerantMode).toString(QUrl::PrettyDecoded);
    static const char *const pairs[][2] = {
        {"%22", "\""}, {"%23", "#"}, {"%2A", "*"}, {"%2B", "+"}, {"%2C", ","}, {"%2D", "-"}, {"%2E", "."},
        {"%2F", "/"},  {"%3A", ":"}, {"%3B", ";"}, {"%3C", "<"}, {"%3D", "="}, {"%3E", ">"}, {"%3F", "?"},
        {"%5B", "["},  {"%5C", "\\"}, {"%5D", "]"}, {"%5E", "^"}, {"%5F", "_"}, {"%7B", "{"}, {"%7C", "|"},
        {"%7D", "}"},  {"%7E", "~"}, {"%25", "%"}, {"%0A", "\n"}, {"%0D", "\r"}, {"%28", "("}, {"%29", ")"},
        {"%24", "$"},  {"%40", "@"}, {"%21", "!"}, {"%26", "&"},
    };
    for (const auto &pair : pairs)
        text.replace(QLatin1String(pair[0]), QLatin1String(pair[1]));
    return text;
}

bool parseRequestLine(const QByteArray &line, QString &path, QString &protocol)
{
    static const QRegularExpression separators(QStringLiteral("[ \r\n][ \r\n]*"));
    const QStringList parts = QString::fromUtf8(line).split(separators);
    if (parts.size() < 3 || parts.at(0) != QLatin1String("GET") || parts.at(2).isEmpty())
        return false;
    path = decodeUrl(parts.at(1));
    if (path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    protocol = parts.at(2);
    return !path.isEmpty();
}

int returnCode(int status)
{
    switch (status) {
    case StatusReturned:
    case StatusSucceeded:
    case StatusWindowPopped:
    case StatusNewMessageLoop: return 210 + status;
    default: return 510 + status;
    }
}

QString statusText(int code)
{
    static const char *const texts[] = {"未赋值",   "成功返回", "成功",     "窗体弹出", "解析错误",     "查找失败",
                                        "结果不唯一", "其他错误", "未知错误", "非预期窗体", "前节点执行异常", "新的消息循环"};
    const int index = code < 300 ? code - 210 : code - 510;
    if (index < 0 || index >= int(sizeof texts / sizeof *texts))
        return QString();
    return QCoreApplication::translate("KATHttpServer", texts[index]);
}

int requestTimeout()
{
    return g_requestTimeout.load();
}

void setRequestTimeout(int milliseconds)
{
    g_requestTimeout.store(milliseconds > 0 ? milliseconds : kDefaultRequestTimeout);
}

int windowWaitTimeout()
{
    return g_windowWaitTimeout.load();
}

void setWindowWaitTimeout(int milliseconds)
{
    g_windowWaitTimeout.store(milliseconds > 0 ? milliseconds : kDefaultWindowWaitTimeout);
}

void registerRequestMetaTypes()
{
    qRegisterMetaType<MsgType>("MsgType");
    qRegisterMetaType<RequestStatus>("RequestStatus");
    qRegisterMetaType<KATTestRequest *>("KATTestRequest");
    // Qt registers the conversion of a shared pointer to a QObject subclass to QObject* with it.
    qRegisterMetaType<QSharedPointer<KATTestRequest>>("QSharedPointer<KATTestRequest>");
}

TestReply processTestRequest(const QString &path)
{
    registerRequestMetaTypes();
    KATTaskCenter *centre = KATTaskCenter::instance();
    QSharedPointer<KATTestRequest> request(new KATTestRequest(path));
    // Handled, and last released, in the GUI thread.
    request->moveToThread(centre->thread());
    QElapsedTimer clock;
    clock.start();
    Q_EMIT request->sendTestMsg(MsgExecute, request, StatusParseError);
    if (!request->waitForFinish())
        KATLog::instance().error(QStringLiteral("WaitForFinish TimeOut: ") + loggedRequest(request->url()));

    TestReply reply;
    reply.runTime = QString::number(double(clock.elapsed()) / 1000, 'g', 6); // no figure rounded: a run time in seconds
    RequestStatus status;
    QString result;
    QString error;
    request->replyFields(status, result, error);
    if (status >= StatusParseError && status <= StatusUnexpectedWindow) {
        KATLog::instance().error(QDateTime::currentDateTime().toString(Qt::TextDate) + error);
        reply.body = error;
    } else {
        reply.body = result;
    }
    reply.returnCode = returnCode(status);
    return reply;
}

} // namespace kat

KATTestRequest::KATTestRequest(const QString &url)
    : m_url(url), m_timeout(kat::requestTimeout()), m_semaphore(new QSemaphore(100000))
{
    connect(this, &KATTestRequest::sendTestMsg, KATTaskCenter::instance(),
            qOverload<MsgType, QSharedPointer<KATTestRequest>, RequestStatus>(&KATTaskCenter::handleMessage),
            Qt::QueuedConnection);
}

KATTestRequest::~KATTestRequest()
{
    delete m_semaphore;
}

RequestStatus KATTestRequest::status() const
{
    QMutexLocker lock(&m_replyLock);
    return m_status;
}

void KATTestRequest::setStatus(RequestStatus status)
{
    QMutexLocker lock(&m_replyLock);
    m_status = status;
}

QString KATTestRequest::resultText() const
{
    QMutexLocker lock(&m_replyLock);
    return m_resultText;
}

void KATTestRequest::setResultText(const QString &text)
{
    QMutexLocker lock(&m_replyLock);
    m_resultText = text;
}

QString KATTestRequest::errorText() const
{
    QMutexLocker lock(&m_replyLock);
    return m_errorText;
}

void KATTestRequest::setErrorText(const QString &text)
{
    QMutexLocker lock(&m_replyLock);
    m_errorText = text;
}

void KATTestRequest::addMark(int mark)
{
    if (!m_marks.contains(mark))
        m_marks.append(mark);
}

bool KATTestRequest::hasMark(int mark) const
{
    return m_marks.contains(mark);
}

void KATTestRequest::release()
{
    {
        QMutexLocker lock(&m_replyLock);
        if (!m_published) {
            m_published = true;
            m_publishedStatus = m_status;
            m_publishedResult = m_resultText;
            m_publishedError = m_errorText;
        }
    }
    m_semaphore->release();
}

bool KATTestRequest::isPublished() const
{
    QMutexLocker lock(&m_replyLock);
    return m_published;
}

bool KATTestRequest::waitForFinish()
{
    return m_semaphore->tryAcquire(100001, m_timeout);
}

void KATTestRequest::replyFields(RequestStatus &status, QString &result, QString &error) const
{
    QMutexLocker lock(&m_replyLock);
    status = m_published ? m_publishedStatus : m_status;
    result = m_published ? m_publishedResult : m_resultText;
    error = m_published ? m_publishedError : m_errorText;
}

bool KATTestRequest::run()
{
    try {
        parseUrl();
        execute();
        return true;
    } catch (const EKAT_URL_ParseError &) {
        setStatus(StatusParseError);
        setErrorText(kat::popLastErrorMessage());
        m_options.popupWindow = false;
    } catch (const EKAT_NotFoundError &) {
        const QString text = kat::popLastErrorMessage();
        m_options.popupWindow = false;
        m_options.waitForWindow = false;
        if (m_find) {
            setStatus(StatusReturned);
            setResultText(QStringLiteral("false"));
        } else {
            setStatus(StatusNotFound);
            setErrorText(text);
        }
    } catch (const EKAT_NotUniqueError &) {
        setStatus(StatusNotUnique);
        setErrorText(kat::popLastErrorMessage());
        m_options.popupWindow = false;
    } catch (const EKATException &) {
        setStatus(StatusOtherError);
        setErrorText(kat::popLastErrorMessage());
        m_options.popupWindow = false;
    } catch (const EAdapterException &) {
        setStatus(StatusOtherError);
        setErrorText(kat::popLastErrorMessage());
        m_options.popupWindow = false;
    } catch (const QException &) {
        setStatus(StatusOtherError);
    }
    return false;
}

void KATTestRequest::parseUrl()
{
    const kat::ParsedRequest parsed = kat::parseRequestPath(m_url);
    m_locator = parsed.locator;
    m_method = parsed.method;
    m_arguments = parsed.arguments;
    m_options = parsed.options;
    m_find = parsed.find;
}

namespace {

// A meta-method invocation passes at most ten arguments.
constexpr int kMaxParameters = 10;

// Storage for one converted argument or the return value, typed by name.
struct TypedValue {
    QByteArray typeName;
    QVariant value;
    void *data() { return value.data(); }
};

QMetaMethod findMethod(const QMetaObject &interface, const QString &wanted, int argumentCount)
{
    for (const QMetaObject *m = &interface; m && m != &QObject::staticMetaObject; m = m->superClass()) {
        for (int i = m->methodOffset(); i < m->methodCount(); ++i) {
            const QMetaMethod method = m->method(i);
            if (QString::fromLatin1(method.name()).toLower() != wanted)
                continue;
            const int count = method.parameterCount();
            const bool fits = count == 0 ? argumentCount <= 1
                              : count == 1 && argumentCount == 0 ? method.parameterType(0) == QMetaType::QString
                                                                 : count == argumentCount;
            if (fits)
                return method;
        }
    }
    return QMetaMethod();
}

} // namespace

void KATTestRequest::execute()
{
    std::unique_ptr<IControlAdapter> adapter;
    if (kat::queryPart(m_locator).toLower() == QLatin1String("toolkit")) {
        adapter.reset(new KATToolKitAdapter(new KATToolKit));
    } else {
        KATTaskCenter::instance()->setArmed(false);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        KATTaskCenter::instance()->setArmed(true);
        adapter.reset(locate());
    }
    if (m_find) {
        setResultText(QStringLiteral("true"));
        setStatus(StatusReturned);
        return;
    }
    if (!adapter) {
        // Several matches of a widget-information request: nothing to drive.
        setStatus(resultText().isEmpty() && errorText().isEmpty() ? StatusSucceeded : StatusReturned);
        return;
    }

    const QString wanted = m_method.toLower();
    const QMetaObject interface = adapter->interfaceMetaObject();
    const QMetaMethod method = findMethod(interface, wanted, m_arguments.size());
    const QString className =
        QString::fromLatin1(adapter->object() ? adapter->object()->metaObject()->className() : "");
    if (!method.isValid())
        kat::throwEngineError(QStringLiteral("【NotFoundMethod】Adapter:%1 no method:%2\n").arg(className, wanted),
                              kat::EngineError);

    const QString kind = kat::queryPart(m_locator);
    KATCheckEnabledMethodGroup *enabledGroup = KATCheckEnabledMethodGroup::instance();
    if (enabledGroup && enabledGroup->contains(kind, wanted) && !adapter->enabled())
        kat::throwEngineError(QStringLiteral("【ControlNotEnable】Adapter:%1 method:%2 Not available,Because of the "
                                             "current control is not enable\n")
                                  .arg(className, wanted),
                              kat::EngineError);

    TypedValue arguments[kMaxParameters];
    QGenericArgument generic[kMaxParameters];
    const int count = qMin(method.parameterCount(), kMaxParameters);
    for (int i = 0; i < count; ++i) {
        arguments[i].typeName = method.parameterTypes().at(i);
        arguments[i].value = kat::convertArgument(arguments[i].typeName,
                                                  m_arguments.isEmpty() ? QString() : m_arguments.value(i));
        generic[i] = QGenericArgument(arguments[i].typeName.constData(), arguments[i].data());
    }

    const QByteArray returnType = method.typeName();
    TypedValue returned;
    QGenericReturnArgument receive;
    if (returnType == "QString" || returnType == "int" || returnType == "bool" || returnType == "QDate") {
        returned.typeName = returnType;
        returned.value = QVariant(QMetaType::type(returnType.constData()), nullptr);
        receive = QGenericReturnArgument(returned.typeName.constData(), returned.data());
    }
    QMetaObject::invokeMethod(adapter.get(), method.name().constData(), Qt::DirectConnection, receive, generic[0],
                              generic[1], generic[2], generic[3], generic[4], generic[5], generic[6], generic[7],
                              generic[8], generic[9]);
    if (returnType == "QString")
        setResultText(returned.value.toString());
    else if (returnType == "int")
        setResultText(QString::number(returned.value.toInt()));
    else if (returnType == "bool")
        setResultText(returned.value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    else if (returnType == "QDate")
        setResultText(returned.value.toDate().toString(QStringLiteral(KAT_DATE_FORMAT)));
    setStatus(resultText().isEmpty() && errorText().isEmpty() ? StatusSucceeded : StatusReturned);
}

IControlAdapter *KATTestRequest::locate()
{
    QString diagnostic;
    std::unique_ptr<KATCommonLocator> found;
    {
        KATKorvanLocatorParser parser(qApp, m_options.partMatch);
        found.reset(parser.parse(m_locator));
        diagnostic = parser.diagnosticText();
    }
    const auto releaseFound = [&found] {
        found->deleteAll();
        found.reset();
    };
    const int count = found ? found->count() : 0;
    if (count == 0) {
        if (found)
            releaseFound();
        KATLog &log = KATLog::instance();
        const QString rule(74, QLatin1Char('-'));
        log.info(QStringLiteral("{") + rule + QStringLiteral("\r\n"));
        log.error(QDateTime::currentDateTime().toString(Qt::TextDate) + m_locator + QStringLiteral(", Not Found Control")
                  + diagnostic + QStringLiteral("\r\n"));
        log.info(rule + QStringLiteral("}\r\n"));
        kat::throwEngineError(QStringLiteral("Not found %1 corresponding control").arg(m_locator), kat::NotFoundError);
    }
    if (count > 1) {
        if (m_method.contains(QLatin1String("getwidgetinfo"))) {
            releaseFound();
            return nullptr;
        }
        QString text = m_locator + QStringLiteral("******Find %1 eligible controls, they are******").arg(count);
        for (int i = 0; i < count; ++i) {
            IFindAdapter *entry = found->at(i);
            text += QStringLiteral("\r\nClassName: %1 Caption: %2 Content: %3")
                        .arg(entry->className(), entry->caption(), entry->name());
        }
        releaseFound();
        kat::throwEngineError(text, kat::NotUniqueError);
    }
    IFindAdapter *entry = found->at(0);
    if (entry->isVirtual())
        entry->setOwnsObject(false);
    IControlAdapter *adapter = nullptr;
    try {
        adapter = kat::createControlAdapter(entry->control());
    } catch (...) {
        releaseFound();
        throw;
    }
    if (adapter) {
        const int index = adapter->metaObject()->indexOfProperty("PartMatch");
        if (index >= 0 && adapter->metaObject()->property(index).isValid()) {
            adapter->setProperty("PartMatch", m_options.partMatch);
            m_options.partMatch = true;
        }
    }
    releaseFound();
    return adapter;
}
