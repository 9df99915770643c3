#pragma once
// Virtual controls over Qt widgets: parts of a widget that have no object of their own (a cell of
// a table, the drop-down arrow of a tool button). They never own their host and cache nothing.
#include "katadapters.h"

#include <QRect>
#include <QString>

class QWidget;

class KATQtVirtualControl : public KATVirtualControl {
    Q_OBJECT
public:
    explicit KATQtVirtualControl(QWidget *widget);
    bool isEnabled() override;
    bool isVisible() override;
    // Screen coordinates; the invalid rectangle when the part has none.
    virtual QRect rect();
    virtual QString text();
    QWidget *widget() const { return m_widget; }
    static QRect invalidRect();

private:
    QWidget *m_widget;
};

// A cell of an item view; only table-view cells know where they are.
class KATQVirtualCell : public KATQtVirtualControl {
    Q_OBJECT
public:
    KATQVirtualCell(QWidget *view, int row, int column);
    bool isVisible() override;
    QRect rect() override;
    QString text() override;
    // The cell in the coordinates of the view widget.
    virtual QRect viewRect();
    int row() const { return m_row; }
    int column() const { return m_column; }

private:
    int m_row;
    int m_column;
};

class KATQTableViewCell : public KATQVirtualCell {
    Q_OBJECT
public:
    KATQTableViewCell(QWidget *view, int row, int column);
    bool isVisible() override;
    QRect rect() override;
    QString text() override;
    QRect viewRect() override;
};

// The drop-down arrow at the right edge of a tool button.
class KATDropdownButton : public KATQtVirtualControl {
    Q_OBJECT
public:
    explicit KATDropdownButton(QWidget *button);
    QRect rect() override;
    bool clickArrow();

private:
    QWidget *m_button;
};
