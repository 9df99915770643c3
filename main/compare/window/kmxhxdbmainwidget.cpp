/*
 * Frames one comparison window and ties its end to that of its surroundings. The close button asks
 * the comparison first, the comparison's own end closes the frame without a question, and an event
 * filter closes it along with the main window.
 */
#include "kmxhxdbmainwidget.h"

#include "kdiffviewtest.h"

#include "kmxmain.h"
#include "pages/kflowwindows.h"

#include "global/kglobalfuncs.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QVBoxLayout>

KMXHXDBMainWidget::KMXHXDBMainWidget(QWidget *parent)
    : KMXValuationBaseWidget(parent)
{
    // Closing only hid the window and nothing else held it: it goes when it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("造价罗盘-横向对比计算"));
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    setTitleBarHeight(28);
    setTitle(QStringLiteral("科尔万造价罗盘—横向对比计算"), 0);
    setSetButtonVisible(false);
    setMaxButtonVisible(false);

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_diff = new KDiffViewTest(nullptr, false);
    layout->addWidget(m_diff);
    setContentLayout(layout);
    // The maximise button, hidden above, appears once there are results to look at.
    m_diff->setFinishedCallback([this] { setMaxButtonVisible(true); });

    // The comparison has already decided to end when it says so: the host goes with it rather
    // than asking again and staying behind empty.
    connect(m_diff, &KDiffViewTest::sig_closed, this, &QWidget::close);
    // Both slots run on one click, so the behaviour record is made even when the user declines to
    // close. After a confirmed close the object still exists for the second slot, since deletion
    // on close is deferred.
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXHXDBMainWidget::slot_closeWidget);
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXHXDBMainWidget::slot_closeWidget_md);

    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<KMXMain *>(top)) {
            m_main = top;
            top->installEventFilter(this);
            break;
        }
    }
    installEventFilter(this);
}

KMXHXDBMainWidget::~KMXHXDBMainWidget()
{
    // The pointer clears itself if the main window was destroyed first.
    if (m_main)
        m_main->removeEventFilter(this);
}

void KMXHXDBMainWidget::openFiles(const QStringList &paths)
{
    if (m_diff)
        m_diff->openFiles(paths);
}

void KMXHXDBMainWidget::slot_closeWidget()
{
    if (!m_diff || m_diff->confirmClose())
        close();
}

void KMXHXDBMainWidget::slot_closeWidget_md()
{
    doUserBehavior(QStringLiteral("diff_close"), QString());
}

bool KMXHXDBMainWidget::eventFilter(QObject *object, QEvent *event)
{
    // The filter also sits on this window itself; comparing with m_main keeps its own close event
    // from calling close() again.
    if (event->type() == QEvent::Close && object == m_main)
        close();
    return KMXValuationBaseWidget::eventFilter(object, event);
}

void KMXHXDBMainWidget::registerFlowWindow()
{
    kshell::registerFlowWindow(kshell::FlowKind::Comparison, [](const QStringList &files) -> QWidget * {
        auto *window = new KMXHXDBMainWidget(nullptr);
        window->openFiles(files);
        return window;
    });
}
