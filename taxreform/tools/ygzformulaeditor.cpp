/*
 * Turns a table of fee rows and a user's script into amounts, and shows both in one window. The
 * calculate button hands the item list and the script text to a short-lived executor, which
 * appends one generated assignment per row, runs the result in a sandbox and writes the figures
 * back into the list. The table model only reads that same list, so the view has to be reset after
 * a run. Errors travel the other way, through the delegate call that the window implements.
 */
#include "ygzformulaeditor.h"
#include "core/ygzscriptsandbox.h"
#include "global/kreasons.h"
#include "modal/kmodal.h"
#include "kvncommon/kvnfiguretext.h"
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

#include <QRegularExpression>

#include <cmath>

namespace {

// A figure written with thousands separators outside any call or list ("FBFXHJ = 1,000;"): the
// script language reads it as 1 followed by another expression, so the base would be 1 in
// silence. The figure and its line (from 1); none: empty. Strings and comments are skipped,
// and commas inside brackets separate arguments.
QString groupedFigure(const QString &script, int *line)
{
    // The look-arounds demand a complete figure: 1,000 and 12,345.67 match, while 1,00 and
    // 1234,567 do not, nor does a figure attached to a name.
    static const QRegularExpression grouped(QStringLiteral("(?<![\\w.])\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?(?![\\w.])"));
    const QStringList lines = script.split(QLatin1Char('\n'));
    // Block comments and brackets may span lines, so both states outlive the line loop; a quote
    // starts afresh on each line, so an unclosed one cannot hide the lines after it.
    bool inBlockComment = false;
    int depth = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString &source = lines.at(n);
        // The line with strings, comments and bracketed text blanked out.
        QString open = source;
        QChar quote;
        for (int i = 0; i < source.size(); ++i) {
            const QChar c = source.at(i);
            const QChar next = i + 1 < source.size() ? source.at(i + 1) : QChar();
            if (inBlockComment) {
                open[i] = QLatin1Char(' ');
                if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                    // Blanking replaces characters one for one and steps over the closing slash,
                    // which could otherwise be taken for the start of another comment.
                    open[++i] = QLatin1Char(' ');
                    inBlockComment = false;
                }
            } else if (!quote.isNull()) {
                open[i] = QLatin1Char(' ');
                // An escaped character is skipped together with its backslash, so \" does not end
                // the string.
                if (c == QLatin1Char('\\') && i + 1 < source.size())
                    open[++i] = QLatin1Char(' ');
                else if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
                open[i] = QLatin1Char(' ');
            } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                for (int k = i; k < source.size(); ++k)
                    open[k] = QLatin1Char(' ');
                break;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                open[i] = open[i + 1] = QLatin1Char(' ');
                ++i;
                inBlockComment = true;
            } else if (c == QLatin1Char('(') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']')) {
                // Held at zero, because a stray closing bracket would otherwise cancel the next
                // opening one and expose its arguments to the search.
                depth = qMax(0, depth - 1);
            } else if (depth > 0) {
                open[i] = QLatin1Char(' ');
            }
        }
        // f(1,000) has been reduced to brackets around blanks by now and cannot match, whereas X =
        // 1,000; is still whole.
        const QRegularExpressionMatch m = grouped.match(open);
        if (m.hasMatch()) {
            *line = n + 1;
            return m.captured(0);
        }
    }
    return QString();
}

} // namespace

YGZFormulaItemList::YGZFormulaItemList()
{
    // The nine cells follow the order of the model's headers; the seventh, the amount, stays empty
    // until a run fills it.
    m_items.append({QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("分部分项工程费"), QStringLiteral("FBFXHJ"),
                    QStringLiteral("分部分项合计"), QStringLiteral("0.2"), QString(), QString(), QString()});
}

QString YGZFormulaItemList::text(int row, int column) const
{
    if (row < 0 || row >= m_items.size() || column < 0 || column > 8)
        return QString();
    return m_items.at(row)[size_t(column)];
}

// Column 6 is the amount. No model signal goes out from here, so whoever changes amounts must
// refresh the view.
void YGZFormulaItemList::setAmount(int row, const QString &text)
{
    if (row >= 0 && row < m_items.size())
        m_items[row][6] = text;
}

YGZFormulaEditorPrivateData::YGZFormulaEditorPrivateData(QObject *parent) : QAbstractTableModel(parent)
{
    for (const char *h : {"序号", "费用代号", "名称", "计算基数", "基数说明", "费率", "金额", "费用类别", "备注"})
        m_headers << QCoreApplication::translate("YGZFormulaEditor", h);
}

int YGZFormulaEditorPrivateData::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell and has no children. Without a list there are no
    // rows.
    return parent.isValid() || !m_items ? 0 : m_items->count();
}

int YGZFormulaEditorPrivateData::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant YGZFormulaEditorPrivateData::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_items)
        return QVariant();
    return m_items->text(index.row(), index.column());
}

QVariant YGZFormulaEditorPrivateData::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

// The list is borrowed, not owned, and must outlive its use here. The reset pair makes attached
// views drop indexes that belong to the previous list.
void YGZFormulaEditorPrivateData::setItems(YGZFormulaItemList *items)
{
    beginResetModel();
    m_items = items;
    endResetModel();
}

// Returns 0 on success and failure alike; problems are reported only through the delegate, and are
// dropped if none is set.
int YGZFormulaExecutor::execute(YGZFormulaItemList *items, const QString &script)
{
    if (!items)
        return 0;
    // A fresh engine per run, with the sandbox's time limit, so an endless loop in the user's
    // script ends instead of freezing the window; the language's own built-ins are there, files,
    // network and processes are not.
    YGZ::ScriptSandbox sandbox(0, YGZ::ScriptSandbox::StandardBuiltIns);
    int groupedLine = 0;
    const QString grouped = groupedFigure(script, &groupedLine);
    if (!grouped.isEmpty()) {
        // Nothing is computed from a base the script does not hold as written.
        for (int row = 0; row < items->count(); ++row)
            if (!items->code(row).isEmpty())
                items->setAmount(row, QString());
        // For 1,000 the message names 1,000, the 1 the script would read, and 1000 as the way to
        // write it. The strings go into one arg call, so a percent marker inside the user's line
        // is not replaced in turn.
        if (m_delegate)
            m_delegate->showOutput(QStringLiteral("计算出错（第 %1 行）：数字 %2 中有逗号，脚本会把它读成 %3 和另一个数\n"
                                                  "数字请不带千位分隔符书写（写作 %4）\n%5")
                                       .arg(groupedLine)
                                       .arg(grouped, grouped.section(QLatin1Char(','), 0, 0), QString(grouped).remove(QLatin1Char(',')),
                                            script.split(QLatin1Char('\n')).value(groupedLine - 1).trimmed()));
        return 0;
    }
    QString program = script;
    // A last line without its line feed (a // comment above all) would swallow the first
    // generated statement.
    if (!program.isEmpty() && !program.endsWith(QLatin1Char('\n')))
        program += QLatin1Char('\n');
    QString firstError;
    // The program grows by one statement per row and is run from the top each time, in the same
    // engine. A base can therefore use the codes of rows above it, and the user's own assignments
    // are repeated before every row. Rows without a code are skipped and keep their amount.
    for (int row = 0; row < items->count(); ++row) {
        const QString code = items->code(row);
        if (code.isEmpty())
            continue;
        const QString rate = items->rate(row);
        // Code A, base FBFXHJ and rate 0.2 give "A = FBFXHJ * 0.2;", which is 20 when the script
        // sets the base to 100. An empty rate leaves the factor out, since a missing operand would
        // be a syntax error.
        const QString statement = rate.isEmpty() ? QStringLiteral("%1 = %2;").arg(code, items->base(row))
                                                 : QStringLiteral("%1 = %2 * %3;").arg(code, items->base(row), rate);
        program += statement + QLatin1Char('\n');
        // Errors leave the variable as the script left it; the bench shows what is there, and
        // the first error (every later pass repeats it) goes to the delegate.
        QString error;
        int line = 0;
        if (!sandbox.evaluate(program, nullptr, &error, &line) && firstError.isEmpty())
            firstError = errorText(program, error, line);
        const QScriptValue value = sandbox.engine()->globalObject().property(code);
        if (value.isNumber()) {
            const double amount = value.toNumber();
            // A figure that is no finite number is never shown as one: the amount stays empty and
            // the editor says why.
            if (!std::isfinite(amount)) {
                items->setAmount(row, QString());
                if (firstError.isEmpty())
                    firstError = notFiniteText(items, row, amount);
                continue;
            }
            items->setAmount(row, plainFigureText(amount));
            continue;
        }
        // Other results, such as a string, are shown as text; a variable that was never set leaves
        // the amount empty.
        items->setAmount(row, value.isValid() && !value.isUndefined() ? value.toString() : QString());
    }
    // Reported once after the loop, so that a failure repeated in every pass does not bring up a
    // message for each row.
    if (!firstError.isEmpty() && m_delegate)
        m_delegate->showOutput(firstError);
    return 0;
}

// Expects an amount already known not to be finite: what is not NaN, as from 0/0, is taken for an
// overflow, as from 1e308 * 10.
QString YGZFormulaExecutor::notFiniteText(YGZFormulaItemList *items, int row, double amount)
{
    const QString item = QStringLiteral("%1（%2）").arg(items->code(row), items->text(row, 2));
    if (std::isnan(amount))
        return QStringLiteral("计算出错：%1的金额不是数字\n请检查计算基数 %2 和费率").arg(item, items->base(row));
    return QStringLiteral("计算出错：%1的金额超出数值范围（计算溢出）\n请检查计算基数 %2 和费率").arg(item, items->base(row));
}

QString YGZFormulaExecutor::errorText(const QString &program, const QString &error, int line)
{
    // The sandbox writes "line:N error:TEXT"; the user reads the reason in Chinese and the line
    // itself.
    const int at = error.indexOf(QLatin1String(" error:"));
    // The marker " error:" is seven characters long, so "line:2 error:X" yields X; without the
    // marker the whole text is passed on.
    const QString text = kreason::scriptReason(at < 0 ? error : error.mid(at + 7));
    if (line <= 0)
        return QStringLiteral("计算出错：%1").arg(text);
    const QString source = program.split(QLatin1Char('\n')).value(line - 1).trimmed();
    return QStringLiteral("计算出错（第 %1 行）：%2\n%3").arg(line).arg(text, source);
}

YGZFormulaEditor::YGZFormulaEditor(QWidget *parent) : QWidget(parent)
{
    // Hides the inherited tr so that every caption is looked up under this one context, the same
    // one the model uses for its headers.
    auto tr = [](const char *text) { return QCoreApplication::translate("YGZFormulaEditor", text); };
    setObjectName(QStringLiteral("YGZFormulaEditor"));
    setWindowTitle(tr("YGZFormulaEditor"));
    resize(1022, 670);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("widget"));
    header->setFixedHeight(80);
    header->setStyleSheet(QStringLiteral("background-color: rgb(60, 157, 246);"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(10);
    // The labels clear of the window's left edge, as the window's own margins are.
    headerRow->setContentsMargins(11, 0, 11, 0);
    const char *names[] = {"label", "label_2", "label_3"};
    const char *texts[] = {"土建", "装饰", "安装"};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(tr(texts[i]), header);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
        headerRow->addWidget(label);
    }
    headerRow->addStretch();
    layout->addWidget(header);

    auto *tablePanel = new QWidget(this);
    tablePanel->setObjectName(QStringLiteral("widget_2"));
    tablePanel->setFixedHeight(300);
    auto *tableLayout = new QVBoxLayout(tablePanel);
    tableLayout->setSpacing(0);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    m_table = new QTableView(tablePanel);
    m_table->setObjectName(QStringLiteral("tableView"));
    tableLayout->addWidget(m_table);
    layout->addWidget(tablePanel);

    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("widget_3"));
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setSpacing(0);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    auto *calc = new QPushButton(tr("计算"), lower);
    calc->setObjectName(QStringLiteral("pushButton"));
    auto *add = new QPushButton(tr("添加"), lower);
    add->setObjectName(QStringLiteral("pushButton_2"));
    buttons->addWidget(calc);
    buttons->addWidget(add);
    lowerLayout->addLayout(buttons);
    auto *boxes = new QHBoxLayout;
    boxes->setSpacing(6);
    auto *sideTable = new QTableView(lower);
    sideTable->setObjectName(QStringLiteral("tableView_2"));
    sideTable->setFixedWidth(200);
    auto *sideText = new QTextEdit(lower);
    sideText->setObjectName(QStringLiteral("textEdit_3"));
    sideText->setFixedWidth(100);
    m_script = new QTextEdit(lower);
    m_script->setObjectName(QStringLiteral("textEdit"));
    m_output = new QTextEdit(lower);
    m_output->setObjectName(QStringLiteral("textEdit_2"));
    m_output->setMaximumWidth(200);
    m_output->setMinimumHeight(200);
    boxes->addWidget(sideTable);
    boxes->addWidget(sideText);
    // Only the script box has a stretch factor, so it takes the width that the fixed and limited
    // boxes leave.
    boxes->addWidget(m_script, 1);
    boxes->addWidget(m_output);
    lowerLayout->addLayout(boxes);
    layout->addWidget(lower);

    // Neither object gets a parent and setModel does not take ownership, so the destructor has to
    // delete both.
    m_items = new YGZFormulaItemList;
    m_model = new YGZFormulaEditorPrivateData;
    m_model->setItems(m_items);
    m_table->setModel(m_model);
    m_table->horizontalHeader()->setVisible(true);
    connect(calc, &QPushButton::clicked, this, &YGZFormulaEditor::onExec);
    // Defines the base that the list's starting row refers to, so the first calculation works
    // without any typing.
    m_script->setPlainText(QStringLiteral("FBFXHJ = 100;\n"));
}

YGZFormulaEditor::~YGZFormulaEditor()
{
    // The table is a child widget and is destroyed only after this body, so it must let go of the
    // model first. The model goes before the list it points to.
    m_table->setModel(nullptr);
    delete m_model;
    delete m_items;
}

// Called by the executor while a run is still in progress, before the table is refreshed.
int YGZFormulaEditor::showOutput(const QString &text)
{
    m_output->setPlainText(text);
    kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("公式编辑器"), text);
    return 0;
}

void YGZFormulaEditor::onExec()
{
    // Clears the previous message, so the output box stays empty after a run without errors.
    m_output->clear();
    YGZFormulaExecutor executor;
    // Must precede execute, which reports only to a delegate that is already set.
    executor.setDelegate(this);
    executor.execute(m_items, m_script->toPlainText());
    // Amounts were written straight into the list, behind the model's back; the reset makes the
    // view read them again.
    m_table->reset();
}
