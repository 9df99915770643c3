#pragma once
// Progress of the long steps: the delegate the workers report through, and the page that shows
// the percentage as a growing picture bar.
#include <QObject>
#include <QVector>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

class YGZProgressDelegate : public QObject {
    Q_OBJECT
public:
    YGZProgressDelegate() = default;

Q_SIGNALS:
    void valueChanged(int nValue);

public Q_SLOTS:
    void setValue(int nValue) { Q_EMIT valueChanged(nValue); }
};

class ViewYGZProgress : public QWidget {
    Q_OBJECT
public:
    // The text names the step for the caller; the page does not show it.
    ViewYGZProgress(QWidget *parent, const QString &text);

Q_SIGNALS:
    void sig_finished();

public Q_SLOTS:
    void next() { Q_EMIT sig_finished(); }
    // Percentages outside 0 to 100 are clamped.
    void setPercent(int nPercent);
    // Ends the bar: it goes, and the text says why the step stopped; an empty text brings the
    // bar back at 0.
    void showStopped(const QString &text);
    bool isStopped() const;

public:
    // What the user can do from a stopped page: a button under the reason.
    struct StopAction {
        QString objectName;
        QString text;
        std::function<void()> run;
    };
    // The same, with the buttons that lead on (none: the reason alone); while the step's box is
    // up the page shows neither bar nor reason (hideBar), so that no text peeks out beside it.
    void showStopped(const QString &text, const QVector<StopAction> &actions);
    void hideBar();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeStopped();

    QLabel *m_transition = nullptr;       // the whole bar's picture, 440 x 130
    QLabel *m_transitionCommon = nullptr; // the part done, from the left edge
    QLabel *m_stopped = nullptr;          // why the step stopped
    QWidget *m_actions = nullptr;         // the buttons under the reason
    int m_x = 0;
    int m_y = 160;
    int m_width = 0;
    int m_height = 0;
};
