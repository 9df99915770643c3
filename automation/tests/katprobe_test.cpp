// The probe controls of the server's tests (no tests of its own).
#include "katprobe_test.h"
#include "katclassgroup.h"
#include "katexternal.h"
#include "katinterfaces.h"
#include "katregistry.h"
#include "kattaskcenter.h"
#include "katserver.h"
#include "kattestapp.h"
#include "kinstancelock.h"

#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <mutex>
#include <thread>

class KatProbeButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

class KatProbeBox : public QMessageBox {
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;
};

class IKatProbe : public IButton {
    Q_OBJECT
public:
    using IButton::IButton;
public Q_SLOTS:
    virtual QString takeInt(int value) = 0;
    virtual QString takeDouble(double value) = 0;
    virtual QString takeText(QString value) = 0;
    virtual QString takeTwo(QString first, QString second) = 0;
    virtual QString takeBool(bool value) = 0;
    virtual QString takeDate(QDate value) = 0;
    virtual QString slow() = 0;
    virtual void openWindow(QString caption) = 0;
    virtual void openTwo(QString first, QString second) = 0;
    virtual void openBox() = 0;
    virtual void announceLoop() = 0;
    virtual QString takePoint(int pointIndex) = 0;
};

namespace katprobe_test {

namespace {

QList<QPointer<QWidget>> &opened()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

// Set once the connection side has its reply. Relaxed on purpose: the command that waits for it
// gets no ordering from it, so only the request's own lock orders its fields.
std::atomic<bool> g_replied{false};

} // namespace

} // namespace katprobe_test

class KatProbeAdapter : public IKatProbe {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KatProbeAdapter(QObject *pControl) : IKatProbe(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IKatProbe::staticMetaObject; }
    void click(bool) override {}
    bool checked() override { return false; }
    QString takeInt(int value) override { return QStringLiteral("int:%1").arg(value); }
    QString takeDouble(double value) override { return QStringLiteral("double:%1").arg(value); }
    QString takeText(QString value) override { return QStringLiteral("text:") + value; }
    QString takeTwo(QString first, QString second) override { return first + QLatin1Char('|') + second; }
    QString takeBool(bool value) override { return value ? QStringLiteral("bool:true") : QStringLiteral("bool:false"); }
    QString takeDate(QDate value) override
    {
        return value.isValid() ? value.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("invalid");
    }
    QString slow() override
    {
        while (!katprobe_test::g_replied.load(std::memory_order_relaxed)) {
            QCoreApplication::processEvents();
            QThread::yieldCurrentThread();
        }
        return QStringLiteral("late");
    }
    void openWindow(QString caption) override { show(caption); }
    void openTwo(QString first, QString second) override
    {
        show(first);
        show(second);
    }
    void openBox() override
    {
        KatProbeBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("The box is open."));
        box.exec();
    }
    void announceLoop() override { kat::externalServer()->notifyNewMessageLoop(); }
    QString takePoint(int pointIndex) override { return QString::number(pointIndex); }

private:
    static void show(const QString &caption)
    {
        auto *window = new QWidget;
        window->setWindowTitle(caption);
        window->setGeometry(400, 300, 120, 60);
        katprobe_test::opened().append(window);
        window->show();
    }
};


// Runs what follows a reply in this thread and ends the wait.
class KatReplyNotifier : public QObject {
    Q_OBJECT
public:
    KatReplyNotifier(QEventLoop &loop, const std::function<void()> &after) : m_loop(loop), m_after(after) {}
public Q_SLOTS:
    void done()
    {
        if (m_after)
            m_after();
        m_loop.quit();
    }

private:
    QEventLoop &m_loop;
    std::function<void()> m_after;
};

namespace katprobe_test {

void ensureRegistered()
{
    kattest::initApplication();
    static std::once_flag once;
    std::call_once(once, [] {
        kat::registerBuiltInInterfaces();
        kat::registerRequestMetaTypes();
        kat::registerControlAdapter(KatProbeAdapter::staticMetaObject, kat::matchClass<KatProbeButton>());
    });
    KATTaskCenter::instance()->start();
}

const QMetaObject *probeInterface()
{
    return &IKatProbe::staticMetaObject;
}

QPushButton *newProbeButton(const QString &caption, QWidget *parent)
{
    return new KatProbeButton(caption, parent);
}

kat::TestReply request(const QString &path, const std::function<void()> &afterReply)
{
    ensureRegistered();
    kat::TestReply reply;
    QEventLoop loop;
    KatReplyNotifier notifier(loop, afterReply);
    g_replied.store(false, std::memory_order_relaxed);
    std::thread worker([&] {
        reply = kat::processTestRequest(path);
        g_replied.store(true, std::memory_order_relaxed);
        // By name: a queued call that shares no object with this thread.
        QMetaObject::invokeMethod(&notifier, "done", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return reply;
}

void closeOpenedWindows()
{
    for (const QPointer<QWidget> &window : opened())
        delete window.data();
    opened().clear();
}

int visibleProbeBoxes()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<KatProbeBox *>(widget) && widget->isVisible())
            ++count;
    return count;
}

void closeProbeBoxes()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<KatProbeBox *>(widget))
            box->reject();
}

QString engineLibrary()
{
    return QStringLiteral(KAT_ENGINE_LIBRARY);
}

QString preloadValue()
{
    const QString first = QStringLiteral(KAT_PRELOAD_FIRST);
    return first.isEmpty() ? engineLibrary() : first + QLatin1Char(':') + engineLibrary();
}

namespace {

bool lockNames(const QByteArray &name, qint64 pid)
{
    KInstanceLock lock(QString::fromLatin1(name));
    QFile file(lock.fileName());
    return !lock.fileName().isEmpty() && file.open(QIODevice::ReadOnly)
           && (pid < 0 || file.readLine().trimmed().toLongLong() == pid);
}

quint16 heldPort(qint64 pid)
{
    for (quint32 port = KATTcpServer::kFirstPort; port < KATTcpServer::kFirstPort + 200u; ++port)
        if (lockNames(KATTcpServer::portMutexName(quint16(port)), pid))
            return quint16(port);
    return 0;
}

} // namespace

quint16 portOfProcess(qint64 pid, const QString &runtimeDir)
{
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    quint16 found = 0;
    if (pid < 0) {
        // The engine's name is taken once its port is: the ports probed before leave no file.
        if (lockNames(KATTcpServer::engineMutexName(), -1))
            found = heldPort(-1);
    } else {
        // A port the engine only probes has its file for a moment; a held one keeps it.
        found = heldPort(pid);
        if (found) {
            QThread::msleep(50);
            if (!lockNames(KATTcpServer::portMutexName(found), pid))
                found = 0;
        }
    }
    if (!runtimeDir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", previous);
    return found;
}

QString demoProgramIn(const QString &folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("kat_demo"));
    if (!QFile::exists(copy) && QFile::copy(QStringLiteral(KAT_DEMO), copy))
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    return copy;
}

WorkFolder::WorkFolder() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

WorkFolder::~WorkFolder()
{
    QDir::setCurrent(m_previous);
}

QString WorkFolder::logText() const
{
    QFile file(m_dir.filePath(QStringLiteral("KAT.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QTextCodec::codecForName("GBK")->toUnicode(file.readAll());
}

} // namespace katprobe_test

#include "katprobe_test.moc"
