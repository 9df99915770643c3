#pragma once
// The waiting page of a job window: a grey band with an endless animation and a message line that
// only the owning job may change.
#include <QFrame>

class QLabel;
class QMovie;

class KMXComputingWaitFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXComputingWaitFrame(const QString &key, QWidget *parent = nullptr);
    ~KMXComputingWaitFrame() override;

    void setText(const QString &key, const QString &text);
    QString text() const;
    QMovie *movie() const { return m_movie; }

public Q_SLOTS:
    void slot_textMove(int state);

private:
    QLabel *m_messageLabel = nullptr;
    QString m_strKey;
    QMovie *m_movie = nullptr;
};
