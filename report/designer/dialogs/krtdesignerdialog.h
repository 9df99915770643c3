#pragma once
// The designer's preview dialog: one report widget filling a resizable dialog.
#include "krtcommonexport.h"

#include <QDialog>

class KRTReportWidget;

class KRTCOMMON_EXPORT KRTDesignerDialog : public QDialog {
    Q_OBJECT
public:
    // The widget becomes the dialog's child and fills it.
    explicit KRTDesignerDialog(KRTReportWidget *widget, QWidget *parent = nullptr,
                               Qt::WindowFlags flags = Qt::WindowFlags());

    KRTReportWidget *reportWidget() const { return m_reportWidget; }
    QWidget *reportArea() const { return m_reportArea; }

Q_SIGNALS:
    void confirm(KRTReportWidget *w);

public Q_SLOTS:
    void doConfirm();
    void doCancel();

private:
    void initReportArea();
    void initButtonArea();

    KRTReportWidget *m_reportWidget = nullptr;
    QWidget *m_reportArea = nullptr;
};
