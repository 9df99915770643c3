/*
 * Declares the text edit with its completion list, the highlighter and the window that combines
 * them. The window creates its widgets in the constructor, and initialize then loads the data and
 * fills the completion list through the editor. From there on, slots that insert something go
 * through setEditText, and editText is what OK hands to the model.
 */
#pragma once
// The expression editor: the report expression language's building blocks as buttons and
// lists that insert their text at the caret, an editor whose dot opens a completion list of
// tables, fields and functions, and a highlighter. OK writes the plain text into the edited
// index with the edit role; the receiving model validates it.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QVector>

class QComboBox;
class QLabel;
class QListView;
class QListWidget;
class QListWidgetItem;
class QStandardItemModel;
class QPushButton;
class KColorList;
class KFontList;

// A text edit with a floating list of completions. The key handler notes what was pressed, and the
// caret slot acts on it, so the two have to be changed together.
class KRTCOMMON_EXPORT KTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit KTextEdit(QWidget *parent = nullptr);
    ~KTextEdit() override;

    // Entries are added from outside as a kind or catalog, a blank and the name; only the part
    // after the last blank is inserted.
    QListWidget *completionList() const { return m_list; }
    bool isListShown() const { return m_listShown; }
    void closeList();
    // The text of an entry after its last blank.
    static QString namePart(const QString &entry);

public Q_SLOTS:
    void textCursorChanged();
    void doClickListWidget(QListWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refresh();
    void filter(const QString &prefix);
    void complete(QListWidgetItem *item);
    void stepCurrent(int direction);
    int visibleCount() const;

    // A separate top-level window whose rows are hidden, not removed, while filtering.
    QListWidget *m_list = nullptr;
    // The wanted state; the widget follows only when refresh runs.
    bool m_listShown = false;
    // Set by a dot key and cleared by the next key or mouse press. While it is set, a caret move
    // opens the list instead of filtering it.
    bool m_dotTyped = false;
};

class KRTCOMMON_EXPORT KHighLighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit KHighLighter(QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    struct Rule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    // Applied in this order, with later rules painting over earlier ones.
    QVector<Rule> m_rules;
};

class KRTCOMMON_EXPORT KRTExprDesignWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit KRTExprDesignWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~KRTExprDesignWindow() override;

    // Call this before showing the window, as the tables, fields, parameters and their completions
    // come from here.
    void initialize(const QString &text, const KRTDataStore &dataStore, const KRTParameters &parameters,
                    const QModelIndex &index);
    void setEditText(const QString &text);
    QString editText() const;

    // The parts a caller or test drives.
    KTextEdit *editor() const { return m_editor; }
    QListView *parameterView() const { return m_paraView; }
    QListView *dataSetView() const { return m_dataSetView; }
    QListView *fieldView() const { return m_fieldView; }
    QListView *macroView() const { return m_macroView; }
    QListView *functionView() const { return m_funcView; }
    QComboBox *categoryBox() const { return m_category; }
    KColorList *colorList() const { return m_colorList; }
    KFontList *fontList() const { return m_fontList; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

private Q_SLOTS:
    void doClicked(const QString &text);
    void onOkBtnClicked();
    void onCancelBtnClicked();
    void onViewListClicked(const QModelIndex &index);
    void onViewListDoubleClicked(const QModelIndex &index);
    void onMarcoListDoubleClicked(const QModelIndex &index);
    void onComboBoxIndexChanged(const QString &category);
    void onParaViewClicked(const QModelIndex &index);
    void onDataSetViewClicked(const QModelIndex &index);
    void onFontListChanged();
    void onColorListChanged();
    void onFieldViewDoubleClicked(const QModelIndex &index);
    void onFuncViewDoubleClicked(const QModelIndex &index);
    void onDataSetViewDoubleClicked(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Plain copy of an engine function's data, so the engine's objects can be released right after
    // fetching.
    struct Function {
        QString name;
        QString catalog;
        // Only functions with the value 3 are listed and offered for completion.
        int type;
    };
    void setDataStore(const KRTDataStore &dataStore);
    void setParameters(const KRTParameters &parameters);
    void registerDataStoreIdent();
    void registerFunction();
    void fetchFunctions();

    // Kept after loading because each click on a table reads its fields from here.
    KRTDataStore m_dataStore;
    KRTParameters m_parameters;
    QVector<Function> m_functions;
    // Persistent, so it follows its cell when rows are inserted or removed while the window is
    // open, and turns invalid if the cell goes away.
    QPersistentModelIndex m_index;
    // This and the widget pointers below do not own their targets; Qt's parent chain deletes them
    // with the window.
    KTextEdit *m_editor = nullptr;
    QListView *m_paraView = nullptr;
    QListView *m_dataSetView = nullptr;
    QListView *m_fieldView = nullptr;
    QListView *m_macroView = nullptr;
    QListView *m_funcView = nullptr;
    QComboBox *m_category = nullptr;
    KColorList *m_colorList = nullptr;
    KFontList *m_fontList = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
