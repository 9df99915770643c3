#pragma once
// The pop-up's own copies of the shell's message box, waiting page, feedback form and contact
// window: the same parts and behaviour on the pop-up base, with the pricing program's look while
// the program was started from there.
#include "kyjkce5basewindow.h"

#include "widgets/kmxcomputingwaitframe.h"

#include <QStringList>

class KMXContactFrame;
class KMXFeedbackForm;
class QCheckBox;
class QLineEdit;
class QStackedLayout;
class widget;

// The 354 x 230 pop-up: a grey title strip that drags the window, a close cross and the content
// area. Unlike the shell's pop-up it is not deleted when it closes.
class KMXKCE5PopupBaseWidget : public KYJKCE5BaseWindow {
    Q_OBJECT
public:
    explicit KMXKCE5PopupBaseWidget(QWidget *parent = nullptr);
    ~KMXKCE5PopupBaseWidget() override;

    void setTitle(const QString &text);
    void setContentLayout(QLayout *layout);
    void setTitleFrameStyle(const QString &style);
    void setTitleLabelStyle(const QString &style);

    QPushButton *m_popCloseBtn = nullptr;
    QLabel *m_popTitleLabel = nullptr;
    QFrame *m_contentFrame = nullptr;
    QFrame *m_popTitleFrame = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Fitted as the shell's pop-up is, when shown.
    void showEvent(QShowEvent *event) override;
};

// The pop-up's message box (see KMXBrokenNetWidget); closing it in any way emits both signals
// before it closes.
class KMXKCE5BrokenNetWidget : public KMXKCE5PopupBaseWidget {
    Q_OBJECT
public:
    explicit KMXKCE5BrokenNetWidget(QWidget *parent = nullptr);
    ~KMXKCE5BrokenNetWidget() override;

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
    QPoint m_buttonPos{112, 95};
};

class KMXKCE5ComputingWaitFrame : public KMXComputingWaitFrame {
    Q_OBJECT
public:
    explicit KMXKCE5ComputingWaitFrame(const QString &key, QWidget *parent = nullptr);
    ~KMXKCE5ComputingWaitFrame() override;
};

// The feedback form on the pop-up base (the form itself is the shell's).
class KMXKCE5IderaWidget : public KYJKCE5BaseWindow {
    Q_OBJECT
public:
    explicit KMXKCE5IderaWidget(QWidget *parent = nullptr);
    ~KMXKCE5IderaWidget() override;

    KMXFeedbackForm *form() const { return m_form; }

    widget *m_ideaWidget = nullptr;
    QLineEdit *m_contactEdit = nullptr;
    QPushButton *m_submitBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
    QStackedLayout *m_pageLayout = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultTitle = nullptr;
    QLabel *m_resultLine1 = nullptr;
    QLabel *m_resultLine2 = nullptr;
    QLabel *m_warningLabel = nullptr;

public Q_SLOTS:
    void slot_submit();
    void slot_Result();
    void slot_textEdit(const QString &text);
    void slot_hideWarningTitle();

private:
    KMXFeedbackForm *m_form = nullptr;
};

// The contact window on the pop-up base (the details are the shell's).
class KMXKCE5TouchWidget : public KYJKCE5BaseWindow {
    Q_OBJECT
public:
    explicit KMXKCE5TouchWidget(QWidget *parent = nullptr);
    ~KMXKCE5TouchWidget() override;

    KMXContactFrame *contactFrame() const { return m_contact; }

public Q_SLOTS:
    void slot_helpMe();
    void slot_OpenQQ();

private:
    KMXContactFrame *m_contact = nullptr;
};

namespace kpopup {
// The title bar of the pop-up's feedback and contact windows: only the close button; in the
// "KCE" start 34 high, the pricing program's blue, logo and close icon.
void applyDialogTitleBar(KYJKCE5BaseWindow *window);
} // namespace kpopup
