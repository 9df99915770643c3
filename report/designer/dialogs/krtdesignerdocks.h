#pragma once
// The property panel's dock and the fixed-ranks menu row of the designer window.
#include "krtcommonexport.h"

#include <QDockWidget>

class QLabel;
class QSpinBox;

class KRTCOMMON_EXPORT KRTDockWidget : public QDockWidget {
    Q_OBJECT
public:
    explicit KRTDockWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    explicit KRTDockWidget(const QString &title, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    // Tells before hiding, so an action bound to the dock can uncheck itself.
    void closeEvent(QCloseEvent *event) override;
};

// A menu row: a title beside a spin box.
class KRTCOMMON_EXPORT FixedRanksMenuItem : public QWidget {
public:
    explicit FixedRanksMenuItem(const QString &title = QString(), QWidget *parent = nullptr);
    QSpinBox *spinBox() const { return m_spin; }
    QLabel *titleLabel() const { return m_title; }

private:
    QLabel *m_title = nullptr;
    QSpinBox *m_spin = nullptr;
};
