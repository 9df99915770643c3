/*
 * Runs the project card, its file rows and the tile that adds a project. Names of projects and
 * files are edited the same way: the full text replaces the shortened one, a KCompareEditHandle
 * takes the mouse, and its editClosed signal leads to a comparison with the text kept at the
 * start, a change signal if they differ, and a new shortening. The floor area has no such closing
 * step: each change of its text is checked and sent out at once. Signals from file rows are turned
 * into file indexes through m_rows before they leave the card.
 */
#include "kcompareprojitem.h"

#include "kcompareedithandle.h"
#include "kcompareresources.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojitemktb.h"
#include "ui_kcompareprojnew.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidgetItem>

#include "kvncommon/kvnfigureentry.h"

namespace {
// Zero is a figure the card stores; the page's check refuses it as any floor area of 0.
const kfigureentry::Rule kCardRule = kfigureentry::areaRule(true);
} // namespace

// An empty field, a refused text and a typed zero all come out as 0.0; of these only the refused
// text also gets a sentence from kcompareFloorAreaRefusal.
double kcompareFloorArea(const QString &text)
{
    const kfigureentry::Entry entry = kfigureentry::read(text, kCardRule);
    return entry.accepted() ? entry.value : 0.0;
}

QString kcompareFloorAreaRefusal(const QString &text)
{
    const kfigureentry::Entry entry = kfigureentry::read(text, kCardRule);
    if (entry.accepted() || entry.fault == kfigureentry::Fault::Empty)
        return QString();
    return kfigureentry::faultText(entry, QStringLiteral("建筑面积"), kCardRule, QStringLiteral("m2"));
}

KCompareProjItemKtbView::KCompareProjItemKtbView(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::KCompareProjItemKtb)
    , m_edit(new KCompareEditHandle)
{
    kcompare::initResources();
    setAttribute(Qt::WA_DeleteOnClose);
    m_form->setupUi(this);
    m_form->widgetText->hide();
    connect(m_form->pushButtonEdit, &QPushButton::clicked, this, &KCompareProjItemKtbView::slot_onEdit);
    connect(m_edit, &KCompareEditHandle::editClosed, this, &KCompareProjItemKtbView::slot_onEditTextChanged);
}

KCompareProjItemKtbView::~KCompareProjItemKtbView()
{
    // The edit handle is created without a parent, so nothing else would free it. The form's
    // widgets go later, with the QWidget base.
    delete m_edit;
    delete m_form;
}

// m_text keeps the whole name while the field may show one cut with an ellipsis, so the name has
// to be read from text(), not from the field.
void KCompareProjItemKtbView::setText(const QString &text)
{
    m_text = text;
    const QFontMetrics metrics(m_form->lineEdit->font());
    // A field 200 pixels wide leaves 182 for the text.
    m_form->lineEdit->setText(metrics.elidedText(text, Qt::ElideRight, m_form->lineEdit->width() - 18));
    m_form->lineEdit->setCursorPosition(0);
}

void KCompareProjItemKtbView::slot_onEdit()
{
    m_before = m_text;
    // The whole name must be back before the edit begins: closing hands on whatever the field
    // holds, and a shortened name would pass for a change.
    m_form->lineEdit->setText(m_text);
    m_form->pushButtonEdit->clearFocus();
    m_form->pushButtonEdit->hide();
    m_edit->beginEdit(m_form->lineEdit);
    // Override cursors form a stack for the whole application. The restore in
    // slot_onEditTextChanged takes this one off, so the two calls must stay paired.
    QApplication::setOverrideCursor(Qt::IBeamCursor);
}

void KCompareProjItemKtbView::slot_onEditTextChanged(QString strText)
{
    m_form->lineEdit_2->setText(strText);
    // The row still holds the old name while this signal runs: text() changes only with the
    // setText below.
    if (strText != m_before)
        Q_EMIT itemTextChanged(strText);
    m_form->pushButtonEdit->show();
    setText(strText);
    QApplication::restoreOverrideCursor();
}

KCompareProjItem::KCompareProjItem(QWidget *parent, int face)
    : QWidget(parent)
    , ui(new Ui::KCompareProjItem)
{
    kcompare::initResources();
    ui->setupUi(this);
    if (face == 0)
        ui->widget_8->hide();
    else
        ui->widget_9->hide();
    ui->lineEditFloorArea->setContextMenuPolicy(Qt::NoContextMenu);
    ui->lineEditProjName->setContextMenuPolicy(Qt::NoContextMenu);
    // Kept from the start, so that setSelected(false) on a card never selected puts back the
    // header's own style.
    m_headerStyle = ui->widget->styleSheet();
    ui->pushButtonDelete->setCursor(Qt::PointingHandCursor);
    connect(ui->pushButtonDelete, &QPushButton::clicked, this, &KCompareProjItem::slot_onProjDelete);
    // The refusal shows on the field first: the page's check, run by the change, reads it.
    connect(ui->lineEditFloorArea, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString refusal = kcompareFloorAreaRefusal(text);
        QLineEdit *area = ui->lineEditFloorArea;
        area->setToolTip(refusal);
        area->setStyleSheet(refusal.isEmpty() ? QString() : QStringLiteral("QLineEdit{color: rgb(255,51,51);}"));
    });
    // Slots run in the order they were connected, so this connection has to stay below the one
    // that marks the field.
    connect(ui->lineEditFloorArea, &QLineEdit::textChanged, this, &KCompareProjItem::slot_onProjFloorAreaChanged);
    // The area field grows with its figure, which is shown whole (1234567.8 is wider than the
    // field's 53 pixels), up to the room the header leaves.
    connect(ui->lineEditFloorArea, &QLineEdit::textChanged, this, [this](const QString &text) {
        QLineEdit *area = ui->lineEditFloorArea;
        // A text 30 pixels wide asks for 42 and gets the minimum of 53; one of 70 gets 82; one of
        // 200 asks for 212 and is held at 160.
        area->setFixedWidth(qBound(53, area->fontMetrics().horizontalAdvance(text) + 12, 160));
    });
    connect(ui->pushButton, &QPushButton::clicked, this, &KCompareProjItem::slot_onEditProjName);
    m_edit = new KCompareEditHandle;
    connect(m_edit, &KCompareEditHandle::editClosed, this, &KCompareProjItem::slot_onEditClosed);
    ui->lineEditProjName->installEventFilter(this);
    ui->lineEditProjName->setCursor(Qt::IBeamCursor);
    ui->lineEditFloorArea->setCursor(Qt::IBeamCursor);
}

KCompareProjItem::~KCompareProjItem()
{
    delete m_edit;
    delete ui;
}

void KCompareProjItem::setProjName(const QString &name)
{
    m_name = name;
    const QFontMetrics metrics(ui->lineEditProjName->font());
    // Shortened to the field's width at this moment; a later resize does not shorten it anew. The
    // second name field takes the same text, whatever its own width.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, ui->lineEditProjName->width() - 1);
    ui->lineEditProjName->setText(shown);
    ui->lineEditProjName->setCursorPosition(0);
    ui->lineEditProjName_2->setText(shown);
    ui->lineEditProjName_2->setCursorPosition(0);
}

void KCompareProjItem::setFileNames(const QStringList &names)
{
    // Only the map is emptied here, not the list widget. Keys restart at 0, so they match the
    // list's positions only when the list was cleared before.
    m_rows.clear();
    for (int i = 0; i < names.size(); ++i) {
        auto *item = new QListWidgetItem(ui->listWidget);
        auto *row = new KCompareProjItemKtbView(nullptr);
        row->setFixedSize(463, 34);
        row->setText(names.at(i));
        // The row was created without a parent; from here the list widget owns it.
        ui->listWidget->setItemWidget(item, row);
        m_rows.insert(i, row);
        connect(row->form()->pushButtonDelete, &QPushButton::clicked, this, &KCompareProjItem::slot_onDelete);
        connect(row->form()->pushMove, &QPushButton::clicked, this, &KCompareProjItem::slot_onMove);
        connect(row, &KCompareProjItemKtbView::itemTextChanged, this, &KCompareProjItem::slot_onKtbTextChanged);
    }
}

// Finds a file's index by comparing button pointers, since a click tells only which button sent
// it. A button of no row gives -1, and the calling slots then emit nothing.
int KCompareProjItem::indexOfButton(QObject *button, bool move) const
{
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        QObject *own = move ? static_cast<QObject *>(it.value()->form()->pushMove)
                            : static_cast<QObject *>(it.value()->form()->pushButtonDelete);
        if (own == button)
            return it.key();
    }
    return -1;
}

void KCompareProjItem::setSelected(bool bSelected)
{
    if (bSelected) {
        m_headerStyle = ui->widget->styleSheet();
        // The name selector keeps the colour on the header itself; a bare rule would spread to the
        // widgets inside it.
        ui->widget->setStyleSheet(QStringLiteral("QWidget#widget {background-color: rgb(85, 255, 0);}"));
    } else {
        ui->widget->setStyleSheet(m_headerStyle);
    }
}

void KCompareProjItem::slot_onDelete()
{
    // Null when the slot is called directly and not through a signal: the row is then unknown.
    QObject *from = sender();
    if (!from)
        return;
    const int index = indexOfButton(from, false);
    if (index >= 0)
        Q_EMIT itemDeleted(this, index);
}

void KCompareProjItem::slot_onMove()
{
    QObject *from = sender();
    if (!from)
        return;
    const int index = indexOfButton(from, true);
    if (index >= 0)
        Q_EMIT itemMoved(this, index);
}

void KCompareProjItem::slot_onProjDelete() { Q_EMIT projDeleted(this); }

void KCompareProjItem::slot_onProjNameChanged(QString text) { Q_EMIT projNameChanged(this, text); }

QString KCompareProjItem::floorAreaRefusal() const { return kcompareFloorAreaRefusal(ui->lineEditFloorArea->text()); }

// Runs for text set by code as well as typed. A refused text such as "1e3" is sent too, as 0.0,
// and floorAreaRefusal gives the reason.
void KCompareProjItem::slot_onProjFloorAreaChanged(QString text) { Q_EMIT projFloorAreaChanged(this, kcompareFloorArea(text)); }

void KCompareProjItem::slot_onKtbTextChanged(QString text)
{
    // Here the sender is the row widget itself, not one of its buttons, so it is compared with the
    // map's values directly.
    QObject *from = sender();
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (it.value() == from) {
            Q_EMIT itemTextChanged(this, it.key(), text);
            return;
        }
}

void KCompareProjItem::slot_onEditClosed(QString text)
{
    // projName() still returns the old name during this signal; setProjName below stores the new
    // one.
    if (text != m_before)
        Q_EMIT projNameChanged(this, text);
    ui->lineEditProjName->setReadOnly(true);
    setProjName(text);
    QApplication::restoreOverrideCursor();
    ui->lineEditProjName->setMinimumWidth(200);
    ui->pushButton->show();
}

void KCompareProjItem::slot_onEditProjName()
{
    ui->pushButton->hide();
    // 12 pixels more while the edit button is hidden; slot_onEditClosed goes back to 200.
    ui->lineEditProjName->setMinimumWidth(212);
    QApplication::setOverrideCursor(Qt::IBeamCursor);
    // beginEdit enables the field but does not lift read-only: without this line the edit would
    // hold the mouse and accept no typing.
    ui->lineEditProjName->setReadOnly(false);
    m_before = m_name;
    ui->lineEditProjName->setText(m_name);
    m_edit->beginEdit(ui->lineEditProjName);
}

bool KCompareProjItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEditProjName && event->type() == QEvent::MouseButtonDblClick) {
        slot_onEditProjName();
        // The event stops here: the line edit would answer the double click by selecting a single
        // word, undoing the selection of the whole name.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KCompareProjItem::mousePressEvent(QMouseEvent *event) { QWidget::mousePressEvent(event); }

KCompareProjNew::KCompareProjNew(QWidget *parent)
    : QWidget(parent)
    , m_form(new Ui::KCompareProjNew)
{
    kcompare::initResources();
    m_form->setupUi(this);
}

KCompareProjNew::~KCompareProjNew() { delete m_form; }

// The tile has no signal of its own, so a click on it is heard by connecting to this button.
QPushButton *KCompareProjNew::addButton() const { return m_form->pushButton; }
