#pragma once
// A clock the tests move by hand: the notice's timer fires and its fade runs only through
// advance(), so 14 seconds of notice take no time.
#include "quantitystart/kmxminiwindow.h"

#include <QAbstractAnimation>
#include <QList>
#include <QPointer>
#include <QTimer>

class KMiniSteppedClock : public kshell::KMiniWindowClock {
public:
    KMiniSteppedClock() { kshell::setMiniWindowClock(this); }
    ~KMiniSteppedClock() override { kshell::setMiniWindowClock(nullptr); }

    void startTimer(QTimer *timer, int ms) override { m_timers.append({m_now + ms, timer}); }
    // Held paused: only advance() moves it.
    void startAnimation(QAbstractAnimation *animation) override
    {
        animation->start();
        animation->pause();
        m_animations.append({m_now, animation});
    }

    qint64 now() const { return m_now; }
    bool fading() const
    {
        for (const Running &a : m_animations)
            if (a.animation)
                return true;
        return false;
    }

    void advance(int ms)
    {
        m_now += ms;
        const QList<Due> timers = m_timers;
        for (const Due &due : timers) {
            if (due.timer && due.at <= m_now) {
                m_timers.removeOne(due);
                // The timer's own signal, as if it had run out.
                QMetaObject::invokeMethod(due.timer, "timeout");
            }
        }
        const QList<Running> animations = m_animations;
        for (const Running &running : animations) {
            QAbstractAnimation *animation = running.animation;
            if (!animation)
                continue;
            const qint64 elapsed = m_now - running.since;
            animation->setCurrentTime(int(qMin<qint64>(elapsed, animation->totalDuration())));
            if (elapsed >= animation->totalDuration()) {
                m_animations.removeOne(running);
                // Reaching its end stops it, and stopping says it finished.
                if (animation && animation->state() != QAbstractAnimation::Stopped)
                    animation->stop();
            }
        }
    }

private:
    struct Due {
        qint64 at;
        QPointer<QTimer> timer;
        bool operator==(const Due &o) const { return at == o.at && timer == o.timer; }
    };
    struct Running {
        qint64 since;
        QPointer<QAbstractAnimation> animation;
        bool operator==(const Running &o) const { return since == o.since && animation == o.animation; }
    };
    qint64 m_now = 0;
    QList<Due> m_timers;
    QList<Running> m_animations;
};
