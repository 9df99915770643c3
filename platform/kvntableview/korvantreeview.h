#pragma once
// The maker's plain tree view and its default delegate. The view is Qt's tree view; the delegate
// paints cells without the dotted focus frame, so a themed sheet's selection look is all there is.
// Callers include "kvntableview/korvantreeview.h".
#include "kvntableviewexport.h"

#include <QStyledItemDelegate>
#include <QTreeView>

class KVNTABLEVIEW_EXPORT KorvanTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit KorvanTreeView(QWidget *parent = nullptr);
    ~KorvanTreeView() override;
};

// (The class name's spelling is the one callers use.)
class KVNTABLEVIEW_EXPORT KVNTreeDefaultDelegaet : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit KVNTreeDefaultDelegaet(QObject *parent = nullptr);
    ~KVNTreeDefaultDelegaet() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
