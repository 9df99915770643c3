/*
 * Builds the small modal dialogs: each constructor sets up its form, wires the buttons to slots
 * that end the dialog with 1 or 0, and gives the title bar a move handler. The static calls create
 * their dialog on the stack, set its texts and return what kdiff::exec gives, so an installed hook
 * can answer them. The question dialog has no form of its own and reuses that of the file
 * deletion. The move dialog needs setData before it is run, and its target is read once it has
 * been accepted.
 */
#include "kdiffdialogs.h"

#include "iprojdatasource.h"
#include "kcompareresources.h"
#include "kdiffdialoganswer.h"
#include "kmovehandler.h"
#include "ui_kdiffdeletektbdlg.h"
#include "ui_kdiffdeleteprojdlg.h"
#include "ui_kdiffmessagedlg.h"
#include "ui_kdiffprojitemmovedlg.h"

#include <QLabel>

#include <algorithm>

namespace {
// A frameless window has no system title bar to drag, which is why each dialog also needs dragBy.
const Qt::WindowFlags kFlags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
// What a message keeps clear of the box's edges on either side.
constexpr int kMessageMargin = 24;

KMoveHandler *dragBy(QWidget *titleBar, QDialog *dialog)
{
    auto *handler = new KMoveHandler(titleBar, dialog);
    handler->setTarget(dialog);
    return handler;
}
} // namespace

KDiffDeleteKTBDlg::KDiffDeleteKTBDlg()
    : QDialog(nullptr)
    , m_ui(new Ui::KDiffDeleteKTBDlg)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    connect(m_ui->pushButtonOK, &QPushButton::clicked, this, &KDiffDeleteKTBDlg::slot_onOK);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &KDiffDeleteKTBDlg::slot_onCancel);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &KDiffDeleteKTBDlg::slot_onCancel);
    setWindowFlags(kFlags);
    m_move = dragBy(m_ui->widget_2, this);
}

KDiffDeleteKTBDlg::~KDiffDeleteKTBDlg()
{
    // The form's widgets are children of the dialog and go only in the QWidget base destructor,
    // after this body, so the title bar still exists while its handler is deleted.
    delete m_move;
    delete m_ui;
}

// KDiffQuestionDlg inherits this slot with its wiring, so its blue button ends here too.
void KDiffDeleteKTBDlg::slot_onOK() { accept(); }

void KDiffDeleteKTBDlg::slot_onCancel() { reject(); }

int KDiffQuestionDlg::ask(QString message, QString okText, QString cancelText)
{
    KDiffQuestionDlg dialog;
    // The text is set directly, without fitMessage: a question neither wraps by code nor grows the
    // box.
    dialog.m_ui->labelMsg->setText(message);
    if (!okText.isEmpty())
        dialog.m_ui->pushButtonOK->setText(okText);
    if (!cancelText.isEmpty())
        dialog.m_ui->pushButtonCancel->setText(cancelText);
    return kdiff::exec(&dialog);
}

void KDiffQuestionDlg::fitMessage(const QString &message)
{
    QLabel *label = m_ui->labelMsg;
    label->setText(message);
    // A line wider than the box wraps inside it (a file's name and its reason are long).
    const int room = width() - 2 * kMessageMargin;
    // With wrapping off the size hint spans the longest line, so this test has to come before
    // wrapping is switched on.
    if (label->sizeHint().width() > room) {
        label->setWordWrap(true);
        label->setFixedWidth(room);
    }
    // A message of several lines takes the room around it; what that cannot hold grows the box.
    const int need = label->wordWrap() ? label->heightForWidth(room) : label->sizeHint().height();
    const int line = m_ui->widget_5->height();
    if (need > line) {
        const int extra = need - line;
        // Half of the extra height comes from the strip above, as far as that leaves it 8 pixels.
        // With extra 100 and both strips 40 high, fromTop is min(50, 32) = 32.
        const int fromTop = std::min(extra / 2, m_ui->widget_4->height() - 8);
        // The strip below is asked for all that is left: min(68, 32) = 32 in the same example.
        const int fromBottom = std::min(extra - fromTop, m_ui->widget_6->height() - 8);
        m_ui->widget_4->setFixedHeight(m_ui->widget_4->height() - fromTop);
        m_ui->widget_6->setFixedHeight(m_ui->widget_6->height() - fromBottom);
        m_ui->widget_5->setFixedHeight(need);
        // Only the remainder grows the window, 100 - 32 - 32 = 36 pixels here; with extra 60 each
        // strip gives 30 and the height stays as it was.
        resize(width(), height() + extra - fromTop - fromBottom);
    }
}

int KDiffQuestionDlg::inform(QString message)
{
    KDiffQuestionDlg dialog;
    dialog.fitMessage(message);
    dialog.m_ui->pushButtonCancel->hide();
    return kdiff::exec(&dialog);
}

int KDiffQuestionDlg::retryOrClose(QString message)
{
    KDiffQuestionDlg dialog;
    dialog.fitMessage(message);
    dialog.m_ui->pushButtonOK->setText(QStringLiteral("重试"));
    dialog.m_ui->pushButtonCancel->setText(QStringLiteral("关闭"));
    return kdiff::exec(&dialog);
}

KDiffDeleteProjDlg::KDiffDeleteProjDlg()
    : QDialog(nullptr)
    , m_ui(new Ui::KDiffDeleteProjDlg)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    connect(m_ui->pushButtonOK, &QPushButton::clicked, this, &KDiffDeleteProjDlg::slot_onOK);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &KDiffDeleteProjDlg::slot_onCancel);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &KDiffDeleteProjDlg::slot_onCancel);
    setWindowFlags(kFlags);
    m_move = dragBy(m_ui->widget_2, this);
}

KDiffDeleteProjDlg::~KDiffDeleteProjDlg()
{
    delete m_move;
    delete m_ui;
}

void KDiffDeleteProjDlg::slot_onOK() { accept(); }

void KDiffDeleteProjDlg::slot_onCancel() { reject(); }

KDiffProjItemMoveDlg::KDiffProjItemMoveDlg(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::KDiffProjItemMoveDlg)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    connect(m_ui->pushButtonOk, &QPushButton::clicked, this, &KDiffProjItemMoveDlg::slot_onOK);
    connect(m_ui->pushButtonCancle, &QPushButton::clicked, this, &KDiffProjItemMoveDlg::slot_onCancel);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &KDiffProjItemMoveDlg::slot_onCancel);
    // m_target starts at 0, a real project index, so accepting has to wait until the user picks a
    // row.
    m_ui->pushButtonOk->setEnabled(false);
    m_ui->listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_ui->listWidget, &QListWidget::itemSelectionChanged, this, &KDiffProjItemMoveDlg::slot_onItemSelectionChanged);
    setWindowFlags(kFlags);
    m_move = dragBy(m_ui->widgetTitle, this);
}

KDiffProjItemMoveDlg::~KDiffProjItemMoveDlg()
{
    delete m_move;
    delete m_ui;
}

void KDiffProjItemMoveDlg::setData(IProjDataSource *source, int proj)
{
    m_current = proj;
    // Clearing the list deletes its items, so the map of pointers to them is emptied along with
    // it.
    m_rows.clear();
    m_ui->listWidget->clear();
    if (!source)
        return;
    for (int i = 0, n = source->projCount(); i < n; ++i) {
        if (i == proj)
            continue;
        auto *row = new QListWidgetItem(source->projTitle(i), m_ui->listWidget);
        // The left-out project makes list rows and project indexes differ: with proj 1 of three,
        // rows 0 and 1 stand for projects 0 and 2. The map keeps the real index.
        m_rows.insert(i, row);
    }
}

void KDiffProjItemMoveDlg::slot_onOK() { accept(); }

void KDiffProjItemMoveDlg::slot_onCancel() { reject(); }

void KDiffProjItemMoveDlg::slot_onItemSelectionChanged()
{
    QListWidgetItem *row = m_ui->listWidget->currentItem();
    // Looks the map up by value, to turn the chosen row back into its project index.
    m_target = m_rows.key(row, 0);
    m_ui->pushButtonOk->setEnabled(true);
}

KDiffEndDlg::KDiffEndDlg()
    : QDialog(nullptr)
    , m_ui(new Ui::KDiffMessageDlg)
{
    kcompare::initResources();
    m_ui->setupUi(this);
    // The names are swapped on purpose: pushButtonOk continues, pushButtonCancel confirms.
    connect(m_ui->pushButtonOk, &QPushButton::clicked, this, &KDiffEndDlg::slot_onCancel);
    connect(m_ui->pushButtonClose, &QPushButton::clicked, this, &KDiffEndDlg::slot_onCancel);
    connect(m_ui->pushButtonCancel, &QPushButton::clicked, this, &KDiffEndDlg::slot_onOK);
    setWindowFlags(kFlags);
    m_move = dragBy(m_ui->widgetTitle, this);
}

KDiffEndDlg::~KDiffEndDlg()
{
    delete m_move;
    delete m_ui;
}

int KDiffEndDlg::ask()
{
    KDiffEndDlg dialog;
    return kdiff::exec(&dialog);
}

// 1 and 0 are the values of QDialog::Accepted and Rejected, so callers may compare with either
// form.
void KDiffEndDlg::slot_onOK() { done(1); }

void KDiffEndDlg::slot_onCancel() { done(0); }
