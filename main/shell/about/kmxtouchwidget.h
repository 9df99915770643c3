#pragma once
// The contact window: the maker's contact details, the chat with the support account and the
// help centre. Its content is a frame of its own, so other windows can show the same details.
#include "widgets/kyjbasewindow.h"

#include <QFrame>

class KMXClickLabel;
class QLabel;

// The contact details in a white frame of 376 x 214, placed as the contact window places them.
class KMXContactFrame : public QFrame {
    Q_OBJECT
public:
    explicit KMXContactFrame(QWidget *parent = nullptr);

    KMXClickLabel *m_chatLabel = nullptr;
    KMXClickLabel *m_helpLabel = nullptr;

Q_SIGNALS:
    void sig_chatClicked();
    void sig_helpClicked();
};

class KMXTouchWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXTouchWidget(QWidget *parent = nullptr);
    ~KMXTouchWidget() override;

    KMXContactFrame *contactFrame() const { return m_contact; }

public Q_SLOTS:
    void slot_helpMe();
    void slot_OpenQQ();

private:
    KMXContactFrame *m_contact = nullptr;
};

namespace kshell {
// The help centre in the browser (usage event "connect_help").
void openHelpCentre();
// The chat with the support account, the web chat when the desktop cannot open the chat link
// (usage event "connect_openqq").
void openSupportChat();
}
