#include "kmxpopupbasewidget.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

KMXPopupBaseWidget::KMXPopupBaseWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(354, 220);
    setTitleBarHeight(40);

    // Lies over the base's logo, title and buttons; presses on it still drag the window.
    m_popTitleFrame = new QFrame(m_titleBar);
    m_popTitleFrame->move(0, 0);
    m_popTitleFrame->setFixedSize(342, 40);
    m_popTitleFrame->setStyleSheet(QStringLiteral("background-color: rgb(242, 242, 242);"));
    m_popTitleFrame->installEventFilter(this);

    m_popTitleLabel = new QLabel(m_popTitleFrame);
    m_popTitleLabel->move(20, 10);
    m_popTitleLabel->setStyleSheet(QStringLiteral("font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));

    m_popCloseBtn = new QPushButton(m_popTitleFrame);
    m_popCloseBtn->move(311, 10);
    m_popCloseBtn->setFixedSize(19, 19);
    m_popCloseBtn->setCursor(Qt::PointingHandCursor);
    m_popCloseBtn->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/popdelete1.png);"));

    m_contentFrame = new QFrame;
    m_contentFrame->setFixedSize(354, 180);
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_contentFrame);
    setCentralLayout(layout);
}

KMXPopupBaseWidget::~KMXPopupBaseWidget() = default;

void KMXPopupBaseWidget::setTitle(const QString &text)
{
    m_popTitleLabel->setText(text);
    m_popTitleLabel->adjustSize();
}

void KMXPopupBaseWidget::setContentLayout(QLayout *layout)
{
    layout->setContentsMargins(0, 0, 0, 0);
    m_contentFrame->setLayout(layout);
}

void KMXPopupBaseWidget::setTitleFrameStyle(const QString &style)
{
    m_popTitleFrame->setStyleSheet(style);
}

void KMXPopupBaseWidget::setTitleLabelStyle(const QString &style)
{
    m_popTitleLabel->setStyleSheet(style);
}

namespace {

// Free of a layout: placed by its creator, so it may be moved here.
bool placedByHand(const QWidget *w)
{
    const QLayout *layout = w->parentWidget() ? w->parentWidget()->layout() : nullptr;
    return !layout || layout->indexOf(const_cast<QWidget *>(w)) < 0;
}

QRect rectIn(const QWidget *w, const QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

} // namespace

void KMXPopupBaseWidget::showEvent(QShowEvent *event)
{
    fitContents();
    KYJBaseWindow::showEvent(event);
}

void KMXPopupBaseWidget::fitContents() { kshell::fitPopupContents(this, m_contentFrame); }

namespace kshell {

void fitPopupContents(QWidget *box, QWidget *content)
{
    constexpr int kMargin = 15, kLineGap = 6, kButtonGap = 12, kTallest = 480;
    if (box->layout())
        box->layout()->activate();
    // What the box shows of its content: inside its painted body and every frame around it.
    QRect visible = box->rect();
    if (box->testAttribute(Qt::WA_TranslucentBackground) && box->layout())
        visible = visible.marginsRemoved(box->layout()->contentsMargins());
    for (QWidget *a = content->parentWidget(); a && a != box; a = a->parentWidget())
        visible &= rectIn(a, box);
    const int right = visible.right() - kMargin;

    QList<QWidget *> texts, buttons;
    for (QWidget *w : content->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(box) || !placedByHand(w) || !w->findChildren<QWidget *>().isEmpty())
            continue;
        if (qobject_cast<QLabel *>(w) && !static_cast<QLabel *>(w)->text().isEmpty())
            texts << w;
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            (b->text().isEmpty() ? buttons : texts) << w;
    }
    // A text too wide for the box wraps at its right margin; one cut at its foot gets its height.
    for (QWidget *w : texts) {
        auto *label = qobject_cast<QLabel *>(w);
        const int x = rectIn(w, box).x();
        if (label && x + std::max(w->width(), label->wordWrap() ? 0 : w->sizeHint().width()) > right) {
            label->setWordWrap(true);
            label->setFixedWidth(right - x);
        }
        const int needed = label && label->wordWrap() ? label->heightForWidth(w->width()) : w->sizeHint().height();
        if (w->height() < needed) {
            w->setMaximumHeight(QWIDGETSIZE_MAX);
            w->resize(w->width(), needed);
        }
    }
    // Texts keep their order from top to bottom and no longer run into each other.
    std::sort(texts.begin(), texts.end(), [box](QWidget *a, QWidget *b) { return rectIn(a, box).y() < rectIn(b, box).y(); });
    for (int i = 1; i < texts.size(); ++i) {
        const QRect above = rectIn(texts[i - 1], box), here = rectIn(texts[i], box);
        if (here.intersects(above))
            texts[i]->move(texts[i]->x(), texts[i]->y() + above.bottom() + kLineGap - here.y() + 1);
    }
    // The buttons move down together below the lowest text above them.
    int textBottom = 0, buttonTop = INT_MAX;
    for (QWidget *b : buttons)
        buttonTop = std::min(buttonTop, rectIn(b, box).y());
    for (QWidget *t : texts)
        if (rectIn(t, box).y() < buttonTop)
            textBottom = std::max(textBottom, rectIn(t, box).bottom());
    if (!buttons.isEmpty() && textBottom + kButtonGap > buttonTop)
        for (QWidget *b : buttons)
            b->move(b->x(), b->y() + textBottom + kButtonGap - buttonTop);
    // The box grows until everything clears its bottom edge: the fixed frames around the
    // content, the frames the content lays out and the box itself.
    int bottom = 0;
    for (QWidget *w : texts + buttons)
        bottom = std::max(bottom, rectIn(w, box).bottom());
    const int grow = std::min(bottom + kMargin - visible.bottom(), kTallest - box->height());
    if (grow <= 0)
        return;
    auto taller = [grow](QWidget *w) {
        if (w->minimumHeight() == w->maximumHeight())
            w->setFixedHeight(w->height() + grow);
        else
            w->resize(w->width(), w->height() + grow);
    };
    for (QWidget *w = content; w && w != box; w = w->parentWidget())
        taller(w);
    for (QWidget *w : content->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (qobject_cast<QFrame *>(w) && !placedByHand(w))
            taller(w);
    box->setFixedHeight(box->height() + grow);
    box->move(box->x(), box->y() - grow / 2);
}

} // namespace kshell
