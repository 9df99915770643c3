#include "korvantreeview.h"

KorvanTreeView::KorvanTreeView(QWidget *parent)
    : QTreeView(parent)
{
}

KorvanTreeView::~KorvanTreeView() = default;

KVNTreeDefaultDelegaet::KVNTreeDefaultDelegaet(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

KVNTreeDefaultDelegaet::~KVNTreeDefaultDelegaet() = default;

void KVNTreeDefaultDelegaet::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}
