#pragma once
#include <QLabel>

// A label that reports a left press.
class KMXClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit KMXClickLabel(QWidget *parent = nullptr);

Q_SIGNALS:
    void sig_clicked();
    void sig_clicked(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
