// The user of the tax-reform host page, loaded into the real main program (LD_PRELOAD) on an X
// server: it logs in, picks the 营改增 tile and the pricing file, fills in the Beijing page and
// starts the conversion, then writes what the program showed as JSON to KTR_DRIVER_REPORT: the
// texts of the program's message box, or the result page's tab names with the rows of each tab.
// Pictures of the screen go to KTR_DRIVER_SHOTS when set. It ends the program when done.
//   KTR_DRIVER_FILE     the pricing file to choose
//   KTR_DRIVER_ACCOUNT  "user\npassword"
#include "kuserinput.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace ktaxreformdriver {

namespace {

QString env(const char *name) { return qEnvironmentVariable(name); }

void shot(const QString &name)
{
    const QString folder = env("KTR_DRIVER_SHOTS");
    if (folder.isEmpty())
        return;
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return w;
    return nullptr;
}

QWidget *visibleChild(QWidget *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

QLineEdit *editWithHint(QWidget *root, const QString &hint)
{
    // The login fields show their hint as their text while empty.
    for (QLineEdit *e : root->findChildren<QLineEdit *>())
        if (e->placeholderText() == hint || e->text() == hint)
            return e;
    return nullptr;
}

void finish(const QJsonObject &report)
{
    QFile file(env("KTR_DRIVER_REPORT"));
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(report).toJson());
    file.close();
    // The test has what it came for; the program's own ending is another test's matter.
    std::_Exit(0);
}

QJsonArray tableRows(const QAbstractItemModel *model)
{
    QJsonArray rows;
    for (int r = 0; model && r < model->rowCount(); ++r) {
        QJsonArray row;
        for (int c = 0; c < model->columnCount(); ++c)
            row.append(model->data(model->index(r, c)).toString());
        rows.append(row);
    }
    return rows;
}

// One step a tick, each as soon as its window is there.
class Driver : public QObject {
public:
    Driver() : QObject(qApp)
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { tick(); });
        timer->start(100);
    }

private:
    void tick()
    {
        if (m_busy)
            return;
        m_busy = true;
        step();
        m_busy = false;
    }
    // Runs an action that may open a modal loop outside this tick.
    static void later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

    void step()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!env("KTR_DRIVER_TRACE").isEmpty()) {
            QStringList tops;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    tops << QLatin1String(w->metaObject()->className());
            std::fprintf(stderr, "driver state %d: %s\n", m_state, qPrintable(tops.join(QLatin1Char(' '))));
        }
        if (QWidget *box = visibleTopLevel("KMXBrokenNetWidget")) {
            // The program's message box: its texts are the answer when the conversion fails.
            if (box->objectName() == QLatin1String("KMXYGZMessageBox") || m_state >= 3) {
                // A few ticks for the box to paint before its picture.
                if (++m_boxTicks < 5)
                    return;
                QJsonArray texts;
                auto *first = box->findChild<QLabel *>(QStringLiteral("marklabel"));
                for (QLabel *label : first ? first->parentWidget()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)
                                           : QList<QLabel *>())
                    if (label->isVisible() && !label->text().isEmpty())
                        texts.append(label->text().remove(QChar(0x200b)));
                shot(QStringLiteral("taxreform-message-box"));
                finish(QJsonObject{{"box", box->objectName()}, {"texts", texts}, {"state", m_state}});
            }
        }
        switch (m_state) {
        case 0: // login
            if (QWidget *login = visibleTopLevel("KMXUserLoadWidget")) {
                QLineEdit *user = editWithHint(login, QStringLiteral("请输入造价罗盘帐号"));
                QLineEdit *password = editWithHint(login, QStringLiteral("请输入密码"));
                auto *button = login->findChild<QPushButton *>(QStringLiteral("m_loadBtn"));
                if (!user || !password || !button)
                    return;
                const QStringList account = env("KTR_DRIVER_ACCOUNT").split(QLatin1Char('\n'));
                ktest::typeWithFocus(user, account.value(0));
                ktest::typeWithFocus(password, account.value(1));
                m_state = 1;
                later([button] { QTest::mouseClick(button, Qt::LeftButton); });
            }
            return;
        case 1: // the tile of the calculation page
            if (QWidget *main = visibleTopLevel("KMXMain")) {
                QWidget *tile = visibleChild(main, QStringLiteral("m_ygzLabel"));
                if (!tile)
                    return;
                shot(QStringLiteral("taxreform-main"));
                m_state = 2;
                later([tile] { QTest::mouseClick(tile, Qt::LeftButton); });
            }
            return;
        case 2: // the file
            if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(env("KTR_DRIVER_FILE"));
                m_state = 3;
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
            return;
        case 3: // the Beijing page
            if (QWidget *host = visibleTopLevel("KMXYGZMainWidget")) {
                QWidget *confirm = visibleChild(host, QStringLiteral("ViewYGZConfirm"));
                if (!confirm)
                    return;
                for (const QString &choice : {QStringLiteral("城区"), QStringLiteral("住宅")})
                    for (QComboBox *box : confirm->findChildren<QComboBox *>())
                        if (box->isVisible() && box->findText(choice) >= 0)
                            box->setCurrentIndex(box->findText(choice));
                if (auto *name = confirm->findChild<QLineEdit *>(QStringLiteral("lineEdit_GCMC"))) {
                    name->clear();
                    QInputMethodEvent commit;
                    commit.setCommitString(QStringLiteral("京西楼"));
                    QApplication::sendEvent(name, &commit);
                }
                shot(QStringLiteral("taxreform-confirm"));
                auto *start = confirm->findChild<QPushButton *>(QStringLiteral("onStart"));
                if (!start)
                    return;
                m_state = 4;
                later([start] { QTest::mouseClick(start, Qt::LeftButton); });
            }
            return;
        case 4: // the result page and its five tabs
            if (QWidget *host = visibleTopLevel("KMXYGZMainWidget")) {
                QList<QLabel *> tabs;
                for (const char *text : {"·工程信息", "·造价汇总对比表", "·造价与费用组成增减分析表", "·造价变幅分析表",
                                         "·不可抵扣进项税分析表"})
                    for (QLabel *label : host->findChildren<QLabel *>())
                        if (label->isVisible() && label->text() == QString::fromUtf8(text))
                            tabs << label;
                if (tabs.size() < 5)
                    return;
                QJsonArray pages;
                for (int i = 0; i < tabs.size(); ++i) {
                    QTest::mouseClick(tabs[i], Qt::LeftButton);
                    QApplication::processEvents();
                    QJsonObject page{{"name", tabs[i]->text()}};
                    for (QTableView *view : host->findChildren<QTableView *>())
                        if (view->isVisible())
                            page.insert(QStringLiteral("rows"), tableRows(view->model()));
                    pages.append(page);
                    shot(QStringLiteral("taxreform-result-%1").arg(i + 1));
                }
                finish(QJsonObject{{"tabs", pages}});
            }
            return;
        default:
            return;
        }
    }

    int m_state = 0;
    int m_boxTicks = 0;
    bool m_busy = false;
};

} // namespace

void start()
{
    if (env("KTR_DRIVER_REPORT").isEmpty())
        return;
    // Once the application is whole (this runs inside its base's constructor) and its own start
    // has run its first events.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            new Driver;
    });
}

} // namespace ktaxreformdriver

static void ktaxreformDriverStart() { ktaxreformdriver::start(); }
Q_COREAPP_STARTUP_FUNCTION(ktaxreformDriverStart)
