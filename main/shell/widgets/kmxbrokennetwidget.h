#pragma once
// The program's message box: two lines (or one line and a "do not ask again" box) and one or two
// image buttons. Until told otherwise it says the network is down.
#include "kmxpopupbasewidget.h"

#include <QStringList>

class QCheckBox;

class KMXBrokenNetWidget : public KMXPopupBaseWidget {
    Q_OBJECT
public:
    explicit KMXBrokenNetWidget(QWidget *parent = nullptr);
    ~KMXBrokenNetWidget() override;

    void setTextList(const QStringList &lines);
    void setTextPos(int x, int y);
    // Always makes the second button (closing the box); one-button users hide it.
    void setButtonCount(int count);
    void setButtonPos(int x, int y);
    void showCheckBox();

    bool isChecked() const { return m_bChecked; }
    int buttonCount() const { return m_nButtonCount; }
    QStringList textList() const { return m_textList; }

Q_SIGNALS:
    void sig_closePopDialog();
    void sig_closeCheckok(bool ticked);

public Q_SLOTS:
    void Close();

public:
    QPushButton *m_firstBtn = nullptr;
    QPushButton *m_secondBtn = nullptr;
    QCheckBox *m_saveCBox = nullptr;
    QFrame *m_textFrame = nullptr;
    QLabel *m_markLabel = nullptr;
    QLabel *m_secondLabel = nullptr;

private:
    bool m_bChecked = false;
    int m_nButtonCount = 1;
    QStringList m_textList;
    QPoint m_textPos{55, 20};
    QPoint m_buttonPos{120, 115};
};
