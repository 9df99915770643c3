#pragma once
// The script test bench for fee formulas: fee items laid out like a fee summary, whose amounts a
// script engine computes from the user's assignments and one statement per item.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QTableView;
class QTextEdit;

// One fee item: number, cost code, name, calculation base, base description, rate, amount, cost
// category, remark.
using YGZFormulaItem = std::array<QString, 9>;

class YGZFormulaItemList {
public:
    YGZFormulaItemList();
    int count() const { return m_items.size(); }
    QString text(int row, int column) const;
    QString code(int row) const { return text(row, 1); }
    QString base(int row) const { return text(row, 3); }
    QString rate(int row) const { return text(row, 5); }
    void setAmount(int row, const QString &text);
    // For a test bench of other items; the window's list keeps its built-in item.
    void append(const YGZFormulaItem &item) { m_items.append(item); }

private:
    QVector<YGZFormulaItem> m_items;
};

class YGZFormulaEditorPrivateData : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YGZFormulaEditorPrivateData(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void setItems(YGZFormulaItemList *items);
    YGZFormulaItemList *items() const { return m_items; }

private:
    YGZFormulaItemList *m_items = nullptr;
    QStringList m_headers;
};

class IYGZFormulaExecutorDelegate {
public:
    virtual ~IYGZFormulaExecutorDelegate() = default;
    virtual int showOutput(const QString &text) = 0;
};

class YGZFormulaExecutor {
public:
    virtual ~YGZFormulaExecutor() = default;
    void setDelegate(IYGZFormulaExecutorDelegate *delegate) { m_delegate = delegate; }
    IYGZFormulaExecutorDelegate *delegate() const { return m_delegate; }
    // Computes every item; the first script error of the run, with its line, goes to the
    // delegate's showOutput.
    int execute(YGZFormulaItemList *items, const QString &script);
    static QString errorText(const QString &program, const QString &error, int line);
    // What the editor says of an item whose amount came out as no finite number.
    static QString notFiniteText(YGZFormulaItemList *items, int row, double amount);

private:
    IYGZFormulaExecutorDelegate *m_delegate = nullptr;
};

class YGZFormulaEditor : public QWidget, public IYGZFormulaExecutorDelegate {
    Q_OBJECT
public:
    explicit YGZFormulaEditor(QWidget *parent = nullptr);
    ~YGZFormulaEditor() override;
    int showOutput(const QString &text) override;
    YGZFormulaItemList *items() const { return m_items; }

public Q_SLOTS:
    void onExec();

private:
    YGZFormulaItemList *m_items;
    YGZFormulaEditorPrivateData *m_model;
    QTableView *m_table;
    QTextEdit *m_script;
    QTextEdit *m_output;
};
