#include "krtfindandreplacedialog.h"
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace krtfindandreplacedialog_detail {

// Case sensitivity comes from "Case-sensitive" alone; "Match &case" travels as its own flag.
Qt::CaseSensitivity caseOf(const QCheckBox *box)
{
    return box->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

} // namespace krtfindandreplacedialog_detail

KRTFindAndReplaceDialog::KRTFindAndReplaceDialog(QWidget *parent) : QDialog(parent, Qt::WindowFlags())
{
    // The signals may also travel queued.
    qRegisterMetaType<Qt::CaseSensitivity>("Qt::CaseSensitivity");
    m_tabs = new QTabWidget(this);
    m_tabs->setMinimumWidth(460);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_tabs);
    m_findPage = createFindDlg(m_tabs);
    m_tabs->addTab(m_findPage, tr("&Find"));
    m_replacePage = createReplaceDlg(m_tabs);
    m_tabs->addTab(m_replacePage, tr("Replace"));
    setWindowTitle(tr("Find and Replace"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedHeight(165);
}

KRTFindAndReplaceDialog::~KRTFindAndReplaceDialog() = default;

QWidget *KRTFindAndReplaceDialog::createFindDlg(QWidget *parent)
{
    auto *page = new QFrame(parent);
    auto *what = new QLabel(tr("Find &what:"), page);
    m_findEdit = new QLineEdit(page);
    what->setBuddy(m_findEdit);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(what);
    textRow->addWidget(m_findEdit);
    m_findWhole = new QCheckBox(tr("Match &case"), page);
    m_findCase = new QCheckBox(tr("Case-sensitive"), page);
    auto *boxRow = new QHBoxLayout;
    boxRow->addWidget(m_findWhole);
    boxRow->addWidget(m_findCase);
    auto *left = new QVBoxLayout;
    left->addLayout(textRow);
    left->addLayout(boxRow);
    left->addStretch();
    m_findButton = new QPushButton(tr("&Find"), page);
    m_findButton->setDefault(true);
    m_findButton->setEnabled(false);
    m_findCloseButton = new QPushButton(tr("Close"), page);
    auto *right = new QVBoxLayout;
    right->addWidget(m_findButton);
    right->addWidget(m_findCloseButton);
    right->addStretch();
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->addLayout(left);
    pageLayout->addLayout(right);
    connect(m_findEdit, &QLineEdit::textChanged, this, &KRTFindAndReplaceDialog::enableFindButton);
    connect(m_findButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::findClicked);
    connect(m_findCloseButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::close);
    return page;
}

QWidget *KRTFindAndReplaceDialog::createReplaceDlg(QWidget *parent)
{
    auto *page = new QFrame(parent);
    auto *what = new QLabel(tr("Find &what:"), page);
    m_replaceFindEdit = new QLineEdit(page);
    what->setBuddy(m_replaceFindEdit);
    auto *with = new QLabel(tr("Replace  :"), page);
    m_replaceWithEdit = new QLineEdit(page);
    with->setBuddy(m_replaceWithEdit);
    auto *fields = new QGridLayout;
    fields->addWidget(what, 0, 0);
    fields->addWidget(m_replaceFindEdit, 0, 1);
    fields->addWidget(with, 1, 0);
    fields->addWidget(m_replaceWithEdit, 1, 1);
    m_replaceWhole = new QCheckBox(tr("Match &case"), page);
    m_replaceCase = new QCheckBox(tr("Case-sensitive"), page);
    auto *boxRow = new QHBoxLayout;
    boxRow->addWidget(m_replaceWhole);
    boxRow->addWidget(m_replaceCase);
    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(boxRow);
    left->addStretch();
    m_replaceFindButton = new QPushButton(tr("&Find"), page);
    m_replaceButton = new QPushButton(tr("Replace"), page);
    m_replaceAllButton = new QPushButton(tr("Replace All"), page);
    // Each becomes the default in turn, so "Replace All" ends as the default.
    for (QPushButton *b : {m_replaceFindButton, m_replaceButton, m_replaceAllButton}) {
        b->setDefault(true);
        b->setEnabled(false);
    }
    m_replaceCloseButton = new QPushButton(tr("Close"), page);
    auto *right = new QVBoxLayout;
    // Four buttons in the dialog's fixed height: tight spacing keeps each at its full height.
    right->setSpacing(1);
    right->addWidget(m_replaceFindButton);
    right->addWidget(m_replaceButton);
    right->addWidget(m_replaceAllButton);
    right->addWidget(m_replaceCloseButton);
    right->addStretch();
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(8, 3, 8, 3);
    pageLayout->addLayout(left);
    pageLayout->addLayout(right);
    connect(m_replaceFindEdit, &QLineEdit::textChanged, this, &KRTFindAndReplaceDialog::enableFindButton);
    connect(m_replaceFindButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::findReplaceClicked);
    connect(m_replaceButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::replaceClicked);
    connect(m_replaceAllButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::replaceAllClicked);
    connect(m_replaceCloseButton, &QPushButton::clicked, this, &KRTFindAndReplaceDialog::close);
    return page;
}

void KRTFindAndReplaceDialog::findClicked()
{
    Q_EMIT findNext(m_findEdit->text(), krtfindandreplacedialog_detail::caseOf(m_findCase), m_findWhole->isChecked());
}

void KRTFindAndReplaceDialog::findReplaceClicked()
{
    Q_EMIT findNext(m_replaceFindEdit->text(), krtfindandreplacedialog_detail::caseOf(m_replaceCase),
                    m_replaceWhole->isChecked());
}

void KRTFindAndReplaceDialog::replaceClicked()
{
    Q_EMIT replace(m_replaceFindEdit->text(), krtfindandreplacedialog_detail::caseOf(m_replaceCase),
                   m_replaceWhole->isChecked(), m_replaceWithEdit->text());
}

void KRTFindAndReplaceDialog::replaceAllClicked()
{
    Q_EMIT replaceAll(m_replaceFindEdit->text(), krtfindandreplacedialog_detail::caseOf(m_replaceCase),
                      m_replaceWhole->isChecked(), m_replaceWithEdit->text());
}

void KRTFindAndReplaceDialog::enableFindButton(const QString &text)
{
    const bool on = !text.isEmpty();
    for (QPushButton *b : {m_findButton, m_replaceFindButton, m_replaceButton, m_replaceAllButton})
        b->setEnabled(on);
    // Both pages show one find text; the other field's own signal comes back here unchanged.
    for (QLineEdit *e : {m_findEdit, m_replaceFindEdit})
        if (e->text() != text)
            e->setText(text);
}

void KRTFindAndReplaceDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    event->ignore();
}

KRTSetReportNameDialog::KRTSetReportNameDialog(QWidget *parent, Qt::WindowFlags f) : QDialog(parent, f)
{
    auto *label = new QLabel(tr("Report name:"), this);
    m_nameEdit = new QLineEdit(this);
    label->setBuddy(m_nameEdit);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_nameEdit);
    m_yesButton = new QPushButton(tr("Yes"), this);
    m_closeButton = new QPushButton(tr("Close"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_yesButton);
    buttons->addWidget(m_closeButton);
    buttons->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Report name"));
    connect(m_yesButton, &QPushButton::clicked, this, &KRTSetReportNameDialog::yesClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &KRTSetReportNameDialog::close);
}

KRTSetReportNameDialog::~KRTSetReportNameDialog() = default;

void KRTSetReportNameDialog::yesClicked()
{
    reportName = m_nameEdit->text();
    accept();
}
