/*
 * Shows a looping animation over a centred message in a band at a fixed place on the page. The key
 * given at construction decides whose texts are taken: setText() compares it with the caller's and
 * drops the rest silently. The animation keeps itself going, as each state change of the movie
 * comes back to slot_textMove(), which starts it again once it has stopped.
 */
#include "kmxcomputingwaitframe.h"

#include <QLabel>
#include <QMovie>

namespace {
constexpr int kBandWidth = 300;
constexpr int kAnimationSize = 32;
// The animation's top, its height and a gap: 22 + 32 + 8 = 62. In the band of 120 that leaves the
// message 120 - 62 - 8 = 50 pixels.
constexpr int kMessageTop = 22 + kAnimationSize + 8;
} // namespace

KMXComputingWaitFrame::KMXComputingWaitFrame(const QString &key, QWidget *parent) : QFrame(parent), m_strKey(key)
{
    setObjectName(QStringLiteral("mainframe"));
    setStyleSheet(QStringLiteral("QFrame#mainframe{border-image: url(:/images/Resources/waiting-back.png);}"));
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("backframe"));
    band->setFixedHeight(120);
    band->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    band->setStyleSheet(QStringLiteral("QFrame#backframe{background-color: rgb(239, 239, 239);font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;}"));
    // The animation above the message, both in the middle of a band wide enough for the longest
    // message: drawn at one place they covered each other.
    band->setFixedWidth(kBandWidth);
    band->move(365, 206);

    m_movie = new QMovie(QStringLiteral(":/images/Resources/loadwait.gif"), QByteArray(), this);
    auto *animation = new QLabel(band);
    animation->setMovie(m_movie);
    animation->setFixedSize(kAnimationSize, kAnimationSize);
    animation->move((kBandWidth - kAnimationSize) / 2, 22);
    m_movie->start();

    m_messageLabel = new QLabel(band);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setGeometry(0, kMessageTop, kBandWidth, 120 - kMessageTop - 8);
    m_messageLabel->setStyleSheet(QStringLiteral("background-color: rgb(239, 239, 239);font: 13pt; color: rgb(89, 89, 89);font-family:微软雅黑;"));
    // Covers a GIF with a finite loop count, which ends in NotRunning. A stop() from outside is
    // undone the same way; to hold the picture, pause the movie, since Paused is left alone.
    connect(m_movie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) { slot_textMove(int(state)); });
}

KMXComputingWaitFrame::~KMXComputingWaitFrame() = default;

void KMXComputingWaitFrame::setText(const QString &key, const QString &text)
{
    if (key != m_strKey)
        return;
    m_messageLabel->setText(text);
}

QString KMXComputingWaitFrame::text() const
{
    return m_messageLabel->text();
}

void KMXComputingWaitFrame::slot_textMove(int state)
{
    // The animation never stops while the page shows.
    if (state == QMovie::NotRunning)
        m_movie->start();
}
