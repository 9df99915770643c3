/*
 * Builds a frameless line edit with a "..." button beside it and passes the line's text changes
 * and the button's clicks on as signals of the outer widget. The flags set by closeCopy and
 * closePaste take effect in the event filter installed on the line, which catches the matching
 * keys before the line can act on them. The derived editors only pass their parent on.
 */
#include "kvnbuttonedit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolButton>

KVNAbstractButtonEdit::KVNAbstractButtonEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_edit->setObjectName(QStringLiteral("buttonEditLine"));
    m_edit->setFrame(false);
    m_button->setObjectName(QStringLiteral("ellipsisButton"));
    m_button->setText(QStringLiteral("..."));
    // A click on the button leaves the focus where it is, so the line keeps its cursor and
    // selection meanwhile.
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setCursor(Qt::ArrowCursor);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    setAutoFillBackground(true);
    m_edit->installEventFilter(this);
    // m_index is read at the time of the click. Being persistent, it follows its cell when rows
    // move and is invalid once that row is removed.
    connect(m_button, &QToolButton::clicked, this, [this] { Q_EMIT ellipsisButtonClicked(m_index); });
    connect(m_edit, &QLineEdit::textChanged, this, &KVNAbstractButtonEdit::textChanged);
}

KVNAbstractButtonEdit::~KVNAbstractButtonEdit() = default;

QString KVNAbstractButtonEdit::text() const { return m_edit->text(); }
void KVNAbstractButtonEdit::setText(const QString &text) { m_edit->setText(text); }
QLineEdit *KVNAbstractButtonEdit::lineEdit() const { return m_edit; }
QToolButton *KVNAbstractButtonEdit::ellipsisButton() const { return m_button; }
QModelIndex KVNAbstractButtonEdit::index() const { return m_index; }
void KVNAbstractButtonEdit::setIndex(const QModelIndex &index) { m_index = index; }

void KVNAbstractButtonEdit::closeCopy()
{
    m_copyClosed = true;
    // The line has one menu for both operations, so closing either one removes the whole menu,
    // while the other's keys still work.
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
}

void KVNAbstractButtonEdit::closePaste()
{
    m_pasteClosed = true;
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
}

void KVNAbstractButtonEdit::copy() { m_edit->copy(); }
void KVNAbstractButtonEdit::paste() { m_edit->paste(); }
void KVNAbstractButtonEdit::del() { m_edit->del(); }

bool KVNAbstractButtonEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends ShortcutOverride ahead of the key press. If the line accepted it, the key would not
    // be tried as a shortcut, so both events are caught.
    if (watched == m_edit && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool copying = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut);
        const bool pasting = key->matches(QKeySequence::Paste);
        if ((copying && m_copyClosed) || (pasting && m_pasteClosed)) {
            // Not the line's: shortcuts of the window may take it, and a key press goes to this
            // editor, where the grid's own clipboard filters it.
            event->ignore();
            if (event->type() == QEvent::KeyPress)
                QCoreApplication::sendEvent(this, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

KVNLineButtonEdit::KVNLineButtonEdit(QWidget *parent)
    : KVNAbstractButtonEdit(parent)
{
}

KVNLineButtonEditEx::KVNLineButtonEditEx(QWidget *parent)
    : KVNLineButtonEdit(parent)
{
}
