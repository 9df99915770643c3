/*
 * Shows a page with a title bar and, below it, either a progress bar or a text saying why the work
 * stopped, with optional buttons. The bar is two labels over each other, and setPercent changes
 * the width of the lower one. resizeEvent sets the position and size that setPercent works with.
 * showStopped switches between bar and text, creating the text label on first use and the buttons
 * anew each time, and placeStopped lays both out by hand.
 */
#include "ygzprogress.h"
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QVBoxLayout>

// The second parameter has no name and is not used. The title area is managed by layouts, but the
// two bar labels get no layout, so resizeEvent has to move them.
ViewYGZProgress::ViewYGZProgress(QWidget *parent, const QString &) : QWidget(parent)
{
    setObjectName(QStringLiteral("ViewYGZProgress"));
    resize(783, 508);
    setWindowTitle(QStringLiteral("ViewYGZProgress"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    auto *widget_2 = new QWidget(this);
    widget_2->setObjectName(QStringLiteral("widget_2"));
    verticalLayout->addWidget(widget_2);
    auto *verticalLayout_2 = new QVBoxLayout(widget_2);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    // The title bar.
    auto *widget = new QWidget(widget_2);
    widget->setObjectName(QStringLiteral("widget"));
    widget->setFixedHeight(60);
    auto *horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(20, 0, 0, 0);
    auto *lblIcon = new QLabel(widget);
    lblIcon->setObjectName(QStringLiteral("lblIcon"));
    lblIcon->setFixedSize(32, 32);
    QFont iconFont(QStringLiteral("Aharoni"), 20);
    iconFont.setBold(true);
    lblIcon->setFont(iconFont);
    lblIcon->setStyleSheet(QStringLiteral("background-image: url(:/images/Resources/title_ygz.png);"));
    horizontalLayout->addWidget(lblIcon);
    auto *label = new QLabel(widget);
    label->setObjectName(QStringLiteral("label"));
    label->setFixedWidth(10);
    horizontalLayout->addWidget(label);
    auto *lblTitle = new QLabel(widget);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(QFont(QStringLiteral("微软雅黑")));
    lblTitle->setStyleSheet(QStringLiteral("QLabel{font: 18px \"微软雅黑\";color: rgb(102, 102, 102)}"));
    lblTitle->setText(QStringLiteral("营改增指标对比"));
    horizontalLayout->addWidget(lblTitle);
    horizontalLayout->addItem(new QSpacerItem(719, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(widget);

    // The bar, placed by coordinates: the part done under the whole bar's picture.
    auto *widget_3 = new QWidget(widget_2);
    widget_3->setObjectName(QStringLiteral("widget_3"));
    widget_3->setStyleSheet(QString());
    verticalLayout_2->addWidget(widget_3);
    m_transitionCommon = new QLabel(widget_3);
    m_transitionCommon->setObjectName(QStringLiteral("lbltransitionCommon"));
    m_transitionCommon->setGeometry(275, 220, 31, 130);
    // A minimum width of 0 lets the label shrink to nothing at 0 percent, and the maximum of 440
    // is the full width of the bar.
    m_transitionCommon->setMinimumSize(0, 130);
    m_transitionCommon->setMaximumSize(440, 130);
    m_transitionCommon->setStyleSheet(
        QStringLiteral("background-image: url(:/images/Resources/transition_ygz_common.png);"));
    // Created after the other label and therefore stacked above it. Its fixed size of 440 by 130
    // is the measure for centring and for the full width.
    m_transition = new QLabel(widget_3);
    m_transition->setObjectName(QStringLiteral("lbltransition"));
    m_transition->setGeometry(275, 220, 440, 130);
    m_transition->setFixedSize(440, 130);
    m_transition->setStyleSheet(QStringLiteral("background-image: url(:/images/Resources/transition_ygz_normal.png);"));
}

void ViewYGZProgress::showStopped(const QString &text) { showStopped(text, {}); }

// Hides bar, text and buttons alike. The objects stay alive, and showStopped brings back whichever
// its text calls for.
void ViewYGZProgress::hideBar()
{
    m_transition->hide();
    m_transitionCommon->hide();
    if (m_stopped)
        m_stopped->hide();
    if (m_actions)
        m_actions->hide();
}

// A text shows the reason in place of the bar; an empty text brings the bar back. Actions given
// with an empty text are ignored.
void ViewYGZProgress::showStopped(const QString &text, const QVector<StopAction> &actions)
{
    if (m_actions) {
        m_actions->hide();
        // Deleted later and not at once, since this may run while events of one of these buttons
        // are still being handled. The pointer is cleared right away so that nothing below uses
        // the old widget.
        m_actions->deleteLater();
        m_actions = nullptr;
    }
    if (!text.isEmpty() && !actions.isEmpty()) {
        m_actions = new QWidget(m_transition->parentWidget());
        m_actions->setObjectName(QStringLiteral("widgetStopActions"));
        auto *row = new QHBoxLayout(m_actions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        row->addStretch();
        for (const StopAction &action : actions) {
            auto *button = new QPushButton(action.text, m_actions);
            button->setObjectName(action.objectName);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QStringLiteral(
                "QPushButton{font: 14px \"微软雅黑\"; color: rgb(255, 255, 255); background-color: rgb(60, 157, 246);"
                "border: none; border-radius: 3px; padding: 0px 18px;}"
                "QPushButton:hover{background-color: rgb(40, 137, 226);}"));
            button->setMinimumHeight(36);
            // Copied into the lambda because the caller's list may be gone by the time of the
            // click. An empty function is skipped when the call runs.
            const std::function<void()> run = action.run;
            // Queued: the action may replace what the page shows, the button among it.
            connect(button, &QPushButton::clicked, this, [this, run] {
                QMetaObject::invokeMethod(this, [run] { if (run) run(); }, Qt::QueuedConnection);
            });
            row->addWidget(button);
        }
        row->addStretch();
    }
    // No text was ever shown, so there is no label to clear. The bar is made visible with the
    // width it has, without the reset to 0 at the end of this method.
    if (!m_stopped && text.isEmpty()) {
        m_transition->setVisible(true);
        m_transitionCommon->setVisible(true);
        return;
    }
    if (!m_stopped) {
        m_stopped = new QLabel(m_transition->parentWidget());
        m_stopped->setObjectName(QStringLiteral("lblStopped"));
        m_stopped->setAlignment(Qt::AlignCenter);
        // Word wrap is also needed for the layout: placeStopped asks heightForWidth, which gives a
        // height only for a label that wraps.
        m_stopped->setWordWrap(true);
        m_stopped->setStyleSheet(QStringLiteral("QLabel{font: 16px \"微软雅黑\";color: rgb(102, 102, 102)}"));
    }
    m_stopped->setText(text);
    // Has to follow setText and the creation of the buttons, because both the height and the place
    // of the buttons depend on the text.
    placeStopped();
    m_stopped->setVisible(!text.isEmpty());
    // A widget added to a page already on screen stays hidden until it is shown.
    if (m_actions)
        m_actions->show();
    m_transition->setVisible(text.isEmpty());
    m_transitionCommon->setVisible(text.isEmpty());
    // The bar starts again from nothing after a stop.
    if (text.isEmpty())
        setPercent(0);
}

// Asks whether the label itself was hidden, not whether it is on screen, so the answer also holds
// while the page or its window is not shown.
bool ViewYGZProgress::isStopped() const { return m_stopped && !m_stopped->isHidden(); }

void ViewYGZProgress::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Centres the bar in whole pixels: a width of 783 gives 391 - 220 = 171.
    m_x = width() / 2 - m_transition->width() / 2;
    m_width = m_transition->width();
    m_height = m_transition->height();
    m_transition->move(m_x, m_y);
    // The part done falls back to 1 pixel here; the next setPercent gives it its width again from
    // m_width.
    m_transitionCommon->setGeometry(m_x, m_y, 1, m_transitionCommon->height());
    if (m_stopped)
        placeStopped();
}

// The reason stands where the bar was and grows downwards with its lines, so that a long list of
// units is read whole.
void ViewYGZProgress::placeStopped()
{
    // Leaves 40 pixels on each side, so a page 783 wide gives a text 703 wide; a very narrow page
    // gives 0, not a negative width.
    const int width = qMax(0, this->width() - 80);
    // The space down to the lower edge, but at least the bar's height, so that the upper bound
    // below is never smaller than the lower one.
    const int below = qMax(m_transition->height(), m_transition->parentWidget()->height() - m_y);
    const int height = qBound(m_transition->height(), m_stopped->heightForWidth(width), below);
    m_stopped->setGeometry(40, m_y, width, height);
    if (m_actions) {
        // The buttons under the reason's lines, the reason centred in its box.
        const int textBottom = m_y + (height + qMin(height, m_stopped->heightForWidth(width))) / 2;
        m_actions->setGeometry(40, textBottom + 24, width, m_actions->sizeHint().height());
    }
}

// Values outside 0 to 100 are clamped, so 150 fills the bar and -5 empties it. The width is cut to
// whole pixels: 33 percent of 440 is 145.2 and becomes 145.
void ViewYGZProgress::setPercent(int nPercent)
{
    double f = nPercent / 100.0;
    if (f < 0)
        f = 0;
    if (f > 1)
        f = 1;
    m_transitionCommon->setGeometry(m_x, m_y, static_cast<int>(m_width * f), m_height);
}
