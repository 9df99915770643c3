#pragma once
// The kit's two themed trees: a tree view over the table-view library's tree view and an
// item-based tree widget. Both put caller-given branch images into the theme's sheet; each has a
// delegate whose cell editors are a little larger than the cell.
#include "kwbuiextendsexport.h"

#include "kvntableview/korvantreeview.h"

#include <QStyledItemDelegate>
#include <QTreeWidget>

class KWBUIEXTENDS_EXPORT KorvanCustomTreeDefaultDelegate : public KVNTreeDefaultDelegaet {
    Q_OBJECT
public:
    explicit KorvanCustomTreeDefaultDelegate(QObject *parent = nullptr);
    ~KorvanCustomTreeDefaultDelegate() override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class KWBUIEXTENDS_EXPORT KorvanTreeWidgetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Child rows' first column is painted and edited childOffset pixels further left.
    explicit KorvanTreeWidgetDelegate(int childOffset = 0, QObject *parent = nullptr);
    ~KorvanTreeWidgetDelegate() override;
    int childOffset() const { return m_childOffset; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_childOffset;
};

class KWBUIEXTENDS_EXPORT KorvanCustomTreeView : public KorvanTreeView {
    Q_OBJECT
public:
    explicit KorvanCustomTreeView(QWidget *parent = nullptr);
    ~KorvanCustomTreeView() override;
    // Dashed branch lines through the sheet's "DashLine" selector.
    void setDashLine(bool on);
    void setIsDefault();
    // The sheet's "openIconPath" and "closeIconPath" become these paths from now on.
    void setIcon(const QString &openIconPath, const QString &closeIconPath);
    QString openIconPath() const { return m_openIcon; }
    QString closeIconPath() const { return m_closeIcon; }

public Q_SLOTS:
    void onThemeChanged();

private:
    void applySheet();
    QString m_closeIcon;
    QString m_openIcon;
};

class KWBUIEXTENDS_EXPORT KorvanCustomTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit KorvanCustomTreeWidget(QWidget *parent = nullptr, int childOffset = 0);
    ~KorvanCustomTreeWidget() override;
    void setIcon(const QString &openIconPath, const QString &closeIconPath);
    QString openIconPath() const { return m_openIcon; }
    QString closeIconPath() const { return m_closeIcon; }

public Q_SLOTS:
    void onThemeChanged();

private:
    void applySheet();
    QString m_closeIcon;
    QString m_openIcon;
};
