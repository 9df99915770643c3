#pragma once
// A project card of the comparison set-up: name, floor area and the project's files, with an
// editing face (0) and a progress face (1). It changes no data: every action goes out as a
// signal carrying the card and, for a file, the file's index; the host carries it out.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class KCompareEditHandle;
class QPushButton;

namespace Ui {
class KCompareProjItem;
class KCompareProjItemKtb;
} // namespace Ui

// One file row of a card.
class KCompareProjItemKtbView : public QWidget {
    Q_OBJECT
public:
    explicit KCompareProjItemKtbView(QWidget *parent = nullptr);
    ~KCompareProjItemKtbView() override;

    void setText(const QString &text);
    QString text() const { return m_text; }
    Ui::KCompareProjItemKtb *form() const { return m_form; }

Q_SIGNALS:
    void itemTextChanged(QString strText);

public Q_SLOTS:
    void slot_onEdit();
    void slot_onEditTextChanged(QString strText);

private:
    Ui::KCompareProjItemKtb *m_form;
    QString m_before;
    QString m_text;
    KCompareEditHandle *m_edit;
};

class KCompareProjItem : public QWidget {
    Q_OBJECT
public:
    KCompareProjItem(QWidget *parent, int face);
    ~KCompareProjItem() override;

    void setProjName(const QString &name);
    QString projName() const { return m_name; }
    // Appends one row per name; the host clears the list first.
    void setFileNames(const QStringList &names);
    KCompareProjItemKtbView *fileRow(int index) const { return m_rows.value(index, nullptr); }
    // Why the floor area typed is refused; empty for a figure or an empty field.
    QString floorAreaRefusal() const;

    // The host reads and writes the floor area, the list and the progress widgets directly.
    Ui::KCompareProjItem *ui;

Q_SIGNALS:
    void itemClicked(KCompareProjItem *item);
    void itemDeleted(KCompareProjItem *item, int itemId);
    void itemMoved(KCompareProjItem *item, int itemId);
    void itemTextChanged(KCompareProjItem *item, int itemId, QString strText);
    void projDeleted(KCompareProjItem *item);
    void projNameChanged(KCompareProjItem *item, QString strText);
    void projFloorAreaChanged(KCompareProjItem *item, double dFloorArea);

public Q_SLOTS:
    void setSelected(bool bSelected);
    void slot_onDelete();
    void slot_onMove();
    void slot_onProjDelete();
    void slot_onProjNameChanged(QString text);
    void slot_onProjFloorAreaChanged(QString text);
    void slot_onKtbTextChanged(QString text);
    void slot_onEditClosed(QString text);
    void slot_onEditProjName();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int indexOfButton(QObject *button, bool move) const;

    KCompareEditHandle *m_edit;
    QString m_before;
    QString m_name;
    QString m_headerStyle;
    QMap<int, KCompareProjItemKtbView *> m_rows;
};

namespace Ui {
class KCompareProjNew;
}

// The tile after the last card that adds a project.
class KCompareProjNew : public QWidget {
    Q_OBJECT
public:
    explicit KCompareProjNew(QWidget *parent = nullptr);
    ~KCompareProjNew() override;
    QPushButton *addButton() const;

private:
    Ui::KCompareProjNew *m_form;
};

// The card's rule for a floor-area text: the figure it names (full-width digits read as theirs),
// else 0.0: "-3", "1e3" and "1,000" name none.
double kcompareFloorArea(const QString &text);
// Why the card refuses a floor-area text ("建筑面积“1e3”是带指数的写法，..."); empty for a
// figure or an empty field.
QString kcompareFloorAreaRefusal(const QString &text);
