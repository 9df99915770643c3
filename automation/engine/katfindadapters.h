#pragma once
// The find adapters: what the locator asks of each candidate object (caption, name, type, place
// on screen) and which objects lie below it.
#include "katadapters.h"

#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

// Every find adapter's general rules, for any QObject.
class KATQFindAdapter : public IFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQFindAdapter(QObject *pControl);
    ~KATQFindAdapter() override;

    QObject *object() const override { return m_object; }
    QString caption() override;
    QRect rect() override;
    QString className() override { return typeName(); }
    bool match(QString &text, bool partial) override;
    QString name() override;
    void setName(const QString &name) override { m_storedName = name; }
    bool isVisible() override { return false; }
    bool isEnabled() override { return false; }
    QObject *control() override { return m_object; }
    int children(ILocator *list) override;
    QString property(const QString &name) override;
    bool isVirtual() override { return false; }
    void setOwnsObject(bool owns) override { m_ownsObject = owns; }

    virtual QString typeName();
    // The name as "|"-separated segments: the text is the whole name or a leading run of segments.
    static bool nameMatches(const QString &name, const QString &text);

protected:
    QString storedName() const { return m_storedName; }

private:
    bool m_ownsObject = false;
    QObject *m_object;
    QString m_storedName;
};

class KATQWidgetFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQWidgetFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    bool isVisible() override;
    bool isEnabled() override;
    // Every visible descendant, depth first; plain containers are walked but not listed.
    int children(ILocator *list) override;
    QWidget *widget() const;
};

class KATQAbstractItemViewFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQAbstractItemViewFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATQHeaderViewFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQHeaderViewFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

// A table: named by its shown column captions, its children the widgets of its visible cells.
class KATQVirtualGridFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    using KATQWidgetFindAdapter::KATQWidgetFindAdapter;
    QString name() override;
    int children(ILocator *list) override;

    virtual QString headerText(int column) = 0;
    virtual int columnCount() = 0;
    virtual void visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow) = 0;
    virtual QObject *makeCell(int column, int row) = 0;
    virtual bool isColumnShown(int column) = 0;
    virtual bool isRowShown(int row) = 0;
    // Orientation 1: the column at a display position; anything else: the row.
    virtual int logicalIndex(int position, int orientation) = 0;
};

class KATQTableViewFindAdapter : public KATQVirtualGridFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTableViewFindAdapter(QObject *pControl) : KATQVirtualGridFindAdapter(pControl) {}
    QString headerText(int column) override;
    int columnCount() override;
    void visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow) override;
    QObject *makeCell(int column, int row) override;
    bool isColumnShown(int column) override;
    bool isRowShown(int row) override;
    int logicalIndex(int position, int orientation) override;
};

class KATQTableWidgetFindAdapter : public KATQTableViewFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTableWidgetFindAdapter(QObject *pControl) : KATQTableViewFindAdapter(pControl) {}
    QString headerText(int column) override;
    int columnCount() override;
    void visibleRange(int &firstColumn, int &firstRow, int &lastColumn, int &lastRow) override;
};

// A grid layout is no table view: no name, no children.
class KATQGridLayoutFindAdapter : public KATQTableViewFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGridLayoutFindAdapter(QObject *pControl) : KATQTableViewFindAdapter(pControl) {}
};

class KATQListViewFindAdapter : public KATQAbstractItemViewFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQListViewFindAdapter(QObject *pControl) : KATQAbstractItemViewFindAdapter(pControl) {}
    QString name() override;
};

class KATQListWidgetFindAdapter : public KATQAbstractItemViewFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQListWidgetFindAdapter(QObject *pControl) : KATQAbstractItemViewFindAdapter(pControl) {}
    QString name() override;
};

class KATQTreeViewFindAdapter : public KATQAbstractItemViewFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTreeViewFindAdapter(QObject *pControl) : KATQAbstractItemViewFindAdapter(pControl) {}
    QString name() override;
};

// Virtual controls: the adapter owns the control it was made for.
class KATVirtualControlFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    explicit KATVirtualControlFindAdapter(QObject *pControl);
    bool isVisible() override;
    bool isEnabled() override;
    bool isVirtual() override { return true; }
};

class KATQtVirtualControlFindAdapter : public KATVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQtVirtualControlFindAdapter(QObject *pControl) : KATVirtualControlFindAdapter(pControl) {}
    QString caption() override;
    QRect rect() override;
};

class KATQCellFindAdapter : public KATQtVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQCellFindAdapter(QObject *pControl) : KATQtVirtualControlFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Cell"); }
    // "column,row", both counted from 1 over the shown ones.
    QString name() override;
    int children(ILocator *list) override;
};

// The root of every search: the open pop-up, else the program's visible windows.
class KATQAppFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQAppFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    int children(ILocator *list) override;

private:
    QList<QPointer<QObject>> m_windows;
};

class KATQCalendarWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQCalendarWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString name() override;
};

class KATQGraphicsViewFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGraphicsViewFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The focused text items and the tagging text items; not the view's widgets.
    int children(ILocator *list) override;
};

class KATQGraphicsTextItemFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGraphicsTextItemFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override { return list->count(); }
};

class KATKWBDynLineEditFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBDynLineEditFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString caption() override { return QStringLiteral("KWBDynLineEdit"); }
};

class KATKHBBarPainterWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBBarPainterWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

// Declared but never registered: group boxes and status bars are found as plain widgets.
class KATQGroupBoxFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGroupBoxFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString caption() override;
};

class KATQStatusBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQStatusBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString caption() override;
};

namespace kat {

// The open pop-ups, oldest first. Until the pop-up tracker runs, the application's active pop-up.
using PopupSource = QList<QWidget *> (*)();
void setPopupSource(PopupSource source);
QList<QWidget *> openPopups();

} // namespace kat
