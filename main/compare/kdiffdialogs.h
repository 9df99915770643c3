#pragma once
// The small frameless dialogs of the comparison set-up: delete a file, a question with the
// caller's texts, delete a project, move a file to another project, and cancel the calculation.
// Each is a modal tool window that stays on top and is dragged by its title bar; the blue button
// gives 1, the grey one and the close button 0.
#include <QDialog>
#include <QMap>

class IProjDataSource;
class KMoveHandler;
class QListWidgetItem;

namespace Ui {
class KDiffDeleteKTBDlg;
class KDiffDeleteProjDlg;
class KDiffProjItemMoveDlg;
class KDiffMessageDlg;
} // namespace Ui

class KDiffDeleteKTBDlg : public QDialog {
    Q_OBJECT
public:
    KDiffDeleteKTBDlg();
    ~KDiffDeleteKTBDlg() override;

public Q_SLOTS:
    void slot_onOK();
    void slot_onCancel();

protected:
    Ui::KDiffDeleteKTBDlg *m_ui;
    KMoveHandler *m_move;
};

class KDiffQuestionDlg : public KDiffDeleteKTBDlg {
    Q_OBJECT
public:
    KDiffQuestionDlg() = default;
    // Empty button texts keep "确认" and "取消". 1 for the blue button.
    static int ask(QString message, QString okText, QString cancelText);
    // One "确认" button; 1 from it, 0 from the close button.
    static int inform(QString message);
    // What failed, with "重试" (1) and "关闭" (0, as the close button).
    static int retryOrClose(QString message);

private:
    // The message in the box, wrapped within it; what it cannot hold grows the box.
    void fitMessage(const QString &message);
};

class KDiffDeleteProjDlg : public QDialog {
    Q_OBJECT
public:
    KDiffDeleteProjDlg();
    ~KDiffDeleteProjDlg() override;

public Q_SLOTS:
    void slot_onOK();
    void slot_onCancel();

private:
    Ui::KDiffDeleteProjDlg *m_ui;
    KMoveHandler *m_move;
};

class KDiffProjItemMoveDlg : public QDialog {
    Q_OBJECT
public:
    explicit KDiffProjItemMoveDlg(QWidget *parent = nullptr);
    ~KDiffProjItemMoveDlg() override;

    // Lists every project but proj, in project order.
    void setData(IProjDataSource *source, int proj);
    int targetProj() const { return m_target; }

public Q_SLOTS:
    void slot_onOK();
    void slot_onCancel();
    void slot_onItemSelectionChanged();

private:
    Ui::KDiffProjItemMoveDlg *m_ui;
    KMoveHandler *m_move;
    int m_current = -1;
    int m_target = 0;
    QMap<int, QListWidgetItem *> m_rows;
};

class KDiffEndDlg : public QDialog {
    Q_OBJECT
public:
    KDiffEndDlg();
    ~KDiffEndDlg() override;
    // 1 only from the confirm-cancel button (pushButtonCancel); 0 from continue and close.
    static int ask();

public Q_SLOTS:
    void slot_onOK();
    void slot_onCancel();

private:
    Ui::KDiffMessageDlg *m_ui;
    KMoveHandler *m_move;
};
