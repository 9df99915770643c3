#pragma once
// The kit's window combo box, the plain-text button edit, the combo box's pop-up window, the
// tool-box and dock title buttons, and the shell tree over the file system with its model.
// Callers include "kvnwidget/kvnkitcontainers.h".
#include "kvnwidgetexport.h"

#include <QComboBox>
#include <QDialog>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// An editable combo box whose text is its own: writing the text selects no item.
class KVNWIDGET_EXPORT KVNWindowComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit KVNWindowComboBox(QWidget *parent = nullptr);
    ~KVNWindowComboBox() override;

    QLineEdit *getLineEdit() const;
    QString text() const;
    void setText(const QString &text);
    bool isReadOnly() const;
    void setReadOnly(bool on);
    // 0: no drop-down button; any other value shows the arrow.
    int buttonType() const { return m_buttonType; }
    void setButtonType(int type);

private:
    int m_buttonType = 1;
};

// A plain-text editor with an ellipsis button at its right.
class KVNWIDGET_EXPORT KVNPlainButtonEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ isReadOnly WRITE setReadOnly)
public:
    explicit KVNPlainButtonEdit(QWidget *parent = nullptr);
    ~KVNPlainButtonEdit() override;

    QString text() const;
    void setText(const QString &text);
    bool isReadOnly() const;
    void setReadOnly(bool on);
    QPlainTextEdit *editor() const { return m_edit; }

Q_SIGNALS:
    void buttonClicked();

private:
    QPlainTextEdit *m_edit;
    QToolButton *m_button;
};

// The window a combo box of the kit drops down.
class KVNWIDGET_EXPORT KVNComboBoxPopup : public QDialog {
    Q_OBJECT
public:
    explicit KVNComboBoxPopup(QWidget *parent = nullptr);
    ~KVNComboBoxPopup() override;
};

// The page buttons of a tool box.
class KVNWIDGET_EXPORT KVNToolBoxButton : public QToolButton {
    Q_OBJECT
public:
    explicit KVNToolBoxButton(QWidget *parent = nullptr);
    ~KVNToolBoxButton() override;
};

// The close and float buttons in the title of a dock container.
class KVNWIDGET_EXPORT KVNDockContainerTitleButton : public QToolButton {
    Q_OBJECT
public:
    explicit KVNDockContainerTitleButton(QWidget *parent = nullptr);
    ~KVNDockContainerTitleButton() override;
};

// The file-system model of the shell tree: the folder as the one top row, its folders and files
// below it, read when the folder is set (folders first, each level by name). pathIndex answers
// the invalid index for a path that names no node of the model.
class KVNWIDGET_EXPORT KVNFileSystemModel : public QStandardItemModel {
    Q_OBJECT
public:
    explicit KVNFileSystemModel(QObject *parent = nullptr);
    ~KVNFileSystemModel() override;

    // Reads the folder again; deeper levels than maxDepth are left out.
    void setRootFolder(const QString &path, int maxDepth = 6);
    QString rootFolder() const { return m_root; }
    // An absolute path, or one relative to the folder ("" or "." is the folder itself).
    QModelIndex pathIndex(const QString &path, int column = 0) const;
    QString filePath(const QModelIndex &index) const;

private:
    void addEntries(QStandardItem *parent, const QString &folder, int depth, int maxDepth);

    QString m_root;
};

namespace innerKVN {

// The tree inside the shell tree view.
class KVNWIDGET_EXPORT innerShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit innerShellTreeView(QWidget *parent = nullptr);
    ~innerShellTreeView() override;
};

} // namespace innerKVN

// A tree of a folder: the folder itself is the first row, its contents below it.
class KVNWIDGET_EXPORT KVNShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit KVNShellTreeView(QWidget *parent = nullptr);
    ~KVNShellTreeView() override;

    // Shows the folder (as the first row) and its contents.
    void setRootFolder(const QString &path);
    QString rootFolder() const { return m_model->rootFolder(); }
    KVNFileSystemModel *fileSystemModel() const { return m_model; }

private:
    KVNFileSystemModel *m_model;
};
