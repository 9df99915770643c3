#pragma once
// What the web-frame and page tests share: the stand-in as the configured service, a recorder
// of browser opens, loads that wait for the page, clicks on page elements, and the demo
// account's access token.
#include "kwebservicestandin.h"
#include "ktestsupport.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <ostream>

class WebFrame;
class QWidget;

// Readable texts in test failures.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace shellwebtest {

// Addresses the system browser was asked to open (http and https).
class BrowserRecorder : public QObject {
    Q_OBJECT
public:
    BrowserRecorder();
    ~BrowserRecorder() override;
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// The application, and the stand-in started and configured as the service.
std::unique_ptr<KWebServiceStandin> startService();
QString demoAccessToken(const KWebServiceStandin &standin);

// Waits for the frame's next finished load (false on a failed load or after 20 s).
bool waitForLoad(WebFrame &frame);
bool load(WebFrame &frame, const QString &url);
// A real mouse click on the page element's centre.
void clickElement(WebFrame &frame, const QString &selector);
QString evaluate(WebFrame &frame, const QString &script);
bool spinUntil(const std::function<bool()> &done, int timeoutMs = ktest::kEventWaitMs);

// The windows run modally, in order; the answer decides what each returns.
struct ModalLog {
    explicit ModalLog(std::function<int(QWidget *)> answer = {});
    ~ModalLog();
    // Null once a window is gone.
    QList<QPointer<QWidget>> windows;
    QStringList classes;
};

} // namespace shellwebtest
