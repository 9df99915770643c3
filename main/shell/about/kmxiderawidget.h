#pragma once
// The feedback form: the user's message and contact go as one record to the web service's
// table-writing action, and the form shows whether it arrived. The pages live in a form widget of
// their own, so other windows can carry the same form.
#include "widgets/kyjbasewindow.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QStackedLayout;
class widget;

namespace kshell {
// How a reply of the table-writing action ends the submission.
enum class FeedbackOutcome { Success, Failure };
FeedbackOutcome feedbackOutcome(int status, bool networkError, const QByteArray &body);
// The request body: "UpdateContent=" and the record's JSON, percent-encoded; the two texts pass
// through changeHttpCode, as the service expects them.
QByteArray feedbackBody(const QString &message, const QString &contact, const QString &tenantId, const QString &recordId);
// The empty-message rule: nothing typed, only blanks, or the prompt itself.
bool isEmptyFeedback(const QString &message);
} // namespace kshell

// Pages 0 input, 1 waiting, 2 result, in a stacked layout of 471 x 267.
class KMXFeedbackForm : public QWidget {
    Q_OBJECT
public:
    explicit KMXFeedbackForm(QWidget *parent = nullptr);
    ~KMXFeedbackForm() override;

    int currentPage() const;
    bool isSubmitting() const { return !m_reply.isNull(); }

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

Q_SIGNALS:
    void sig_cancel();
    // The result page shows the outcome.
    void sig_resultShown(bool success);
    // A reply was read (the body empty after a network error), just before its outcome shows.
    void sig_replyRead(int status, bool networkError, const QByteArray &body);

public Q_SLOTS:
    void slot_submit();
    void slot_Result();
    void slot_textEdit(const QString &text);
    void slot_hideWarningTitle();

private:
    void showResult(bool success);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

class KMXIderaWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXIderaWidget(QWidget *parent = nullptr);
    ~KMXIderaWidget() override;

    KMXFeedbackForm *form() const { return m_form; }

    // The form's parts, as named there.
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
