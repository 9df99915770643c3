/*
 * Shows the summary lines of one unit project at a time, lets the user edit four of their fields,
 * and saves the edits to the conversion model and to the unit's fee file. The view picks the unit
 * and gives the table a new KTBDataSource for it. The source keeps the lines as text, and an edit
 * passes through setData, which checks it, updates the dependent cells, writes each cell to the
 * in-memory model and marks it as changed. The marks decide what applyChangesToFeeFile carries
 * over, and they last until the fee file is written or the source is replaced. Saving writes the
 * conversion model first and the fee file second.
 */
#include "ygzviewktbtable.h"
#include "core/ygzscriptsandbox.h"
#include "modal/kmodal.h"
#include "result/ygzmodelreaders.h"
#include "kvncommon/kvnfiguretext.h"
#include "global/kreasons.h"
#include <QColor>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QFont>
#include <QFontMetrics>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Free functions and KTBDataSource translate through here as well, so all texts of this file share
// the one context "YGZViewKTBTable". A text moved to another context would lose its translation.
QString tableTr(const char *text) { return QCoreApplication::translate("YGZViewKTBTable", text); }

double summaryNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0;
}

// False, with the reason in Chinese, when the model is not written to the file.
bool saveSummaryModel(const KTBModel &model, const QString &path, QString *reason)
{
    if (model.isNull()) {
        *reason = tableTr("没有读到要保存的模型");
        return false;
    }
    if (path.isEmpty()) {
        *reason = tableTr("没有文件名");
        return false;
    }
    // The engine reports a failed save by throwing. The exception ends here, so callers need only
    // the result and the reason.
    try {
        KTBModelPersistent(model).saveAs(path, 4);
    } catch (const KVNException &e) {
        // The log gets the engine's own message with the path. The reason for the box loses a file
        // name on its last line: with the path C:/a/b, "denied\nC:/a/b" becomes "denied", the
        // extra 1 in the chop being the line break. Both slash styles are tried.
        qDebug().noquote() << "table view: saving" << path << "failed:" << e.message();
        *reason = kreason::engineReason(e);
        // The box names the file already.
        for (const QString &named : {path, QDir::toNativeSeparators(path)})
            if (reason->endsWith(QLatin1Char('\n') + named))
                reason->chop(named.size() + 1);
        return false;
    }
    // A save can end without an exception and still leave no file, so success is reported only
    // when the file is there.
    if (!QFileInfo(path).isFile()) {
        *reason = tableTr("文件没有写成（文件夹 %1 可能不存在或不能写入）").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return false;
    }
    return true;
}

// What the box says of a conversion model that was not saved: the file and the reason.
QString modelSaveFailure(const QString &file, const QString &reason)
{
    return tableTr("保存失败") + QStringLiteral("：") + tableTr("转换模型 %1").arg(QDir::toNativeSeparators(file)) + QLatin1Char('\n') +
           reason;
}

} // namespace

KTBDataSource::KTBDataSource(QObject *parent) : QAbstractTableModel(parent) {}

// Takes a text copy of the lines that belong to one unit and one rate type, with every field of
// the table as a column. A null model or a missing table leaves no columns and no lines, but the
// heading row still counts in rowCount.
void KTBDataSource::loadLines(const KTBModel &model, const QString &table, int rateType, int bidNodeId)
{
    // The reset encloses the whole load, because rows, columns and headings all change and an
    // attached view must drop its old indexes.
    beginResetModel();
    m_model = model;
    m_tableName = table;
    m_rateType = rateType;
    m_bidNodeId = bidNodeId;
    m_headers.clear();
    m_lines.clear();
    m_columnCount = 0;
    const KTBTable t = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), table);
    if (!t.isNull()) {
        const KTBFieldSchemas schemas = t.schema().fieldSchemas();
        for (int i = 0; i < schemas.count(); ++i)
            m_headers << schemas.items(i).fieldName();
        for (int r = 0; r < t.recordCount(); ++r) {
            const KTBRecord record = t.records(r);
            // One table holds the lines of all units and rate types, so both keys must match. A
            // line's position in m_lines is therefore not its record number, and writeCell has to
            // find the record by its SummaryID.
            if (record.asInteger(QStringLiteral("RateType")) != rateType || record.asInteger(QStringLiteral("BidNodeID")) != bidNodeId)
                continue;
            QStringList line;
            for (const QString &name : qAsConst(m_headers))
                line << record.asString(name);
            m_lines << line;
        }
        m_columnCount = m_headers.size();
    }
    // By field name, so a template with another field order still edits the right fields.
    m_id = columnOf(QStringLiteral("SummaryID"));
    m_code = columnOf(QStringLiteral("CostCode"));
    m_description = columnOf(QStringLiteral("Description"));
    m_base = columnOf(QStringLiteral("BaseAmount"));
    m_ratio = columnOf(QStringLiteral("CostRatio"));
    m_amount = columnOf(QStringLiteral("Amount"));
    m_feeId = columnOf(QStringLiteral("SummaryID_YF"));
    endResetModel();
}

// Row 0 is the heading row, made of the field names, so model row r shows m_lines[r - 1]. Three
// lines give four rows. Methods that take an index or a marked cell subtract 1, and those that
// build an index from a line add 1.
int KTBDataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_lines.size() + 1; }

int KTBDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columnCount; }

QString KTBDataSource::lineText(int line, int column) const
{
    // Out-of-range positions give an empty text. Callers rely on this when a field is absent and
    // its column number is negative.
    if (line < 0 || line >= m_lines.size() || column < 0 || column >= m_lines.at(line).size())
        return QString();
    return m_lines.at(line).at(column);
}

bool KTBDataSource::isEditable(int column) const
{
    // A field the table lacks has a negative column number, so the first test keeps a negative
    // column from matching an absent field.
    return column >= 0 && (column == m_code || column == m_description || column == m_base || column == m_ratio);
}

bool KTBDataSource::isChanged(int row, int column) const
{
    // Takes the model row, heading row included, as markChanged stores it.
    for (const ChangedCell &cell : m_changes)
        if (cell.row == row && cell.column == column)
            return true;
    return false;
}

QVariant KTBDataSource::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::TextAlignmentRole:
        // Free text is set left and the amount right; codes, ratios and the other fields are
        // centred.
        if (column == m_description || column == columnOf(QStringLiteral("Remark")))
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (column == m_amount)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The heading colour is tested before the change mark, so row 0 has one colour in every
        // column.
        if (index.row() == 0)
            return QColor(170, 255, 255);
        if (isChanged(index.row(), column))
            return QColor(255, 85, 127);
        return QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Fields outside the four editable ones give no edit value, though flags lets an editor
        // open on them; setData then refuses what is typed.
        if (role == Qt::EditRole && !isEditable(column))
            return QVariant();
        if (index.row() == 0)
            return m_headers.value(column);
        return lineText(index.row() - 1, column);
    default:
        return QVariant();
    }
}

Qt::ItemFlags KTBDataSource::flags(const QModelIndex &index) const
{
    // The heading row keeps the base class's flags, which do not include editing.
    if (!index.isValid() || index.row() == 0)
        return QAbstractTableModel::flags(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// An edit goes through in a fixed order: the checks, the dependent cells, the edited cell itself,
// then the model, the mark and the signal. A refused edit returns false before anything is
// altered.
bool KTBDataSource::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return QAbstractTableModel::setData(index, value, role);
    if (!index.isValid() || index.row() == 0 || index.row() - 1 >= m_lines.size())
        return false;
    const int column = index.column();
    if (!isEditable(column))
        return false;
    if (column == m_code && !checkCostCode(index, value))
        return false;
    if (column == m_base && !checkBaseAmount(value))
        return false;
    const QString text = value.toString();
    // Leaving an editor without altering the text must not mark the cell, or the user would be
    // asked to save nothing.
    if (text == lineText(index.row() - 1, column))
        return false;
    // Both calls come before the new text is stored. renameCostCode reads the old code from
    // m_lines, and would find the new one there if the line were updated first. recalcAmount gets
    // the new base as its argument.
    if (column == m_code)
        renameCostCode(index, value);
    else if (column == m_base)
        recalcAmount(index, value);
    // The text is stored before writeCell, which takes what it writes from m_lines.
    m_lines[index.row() - 1][column] = text;
    writeCell(index);
    markChanged(index);
    Q_EMIT dataChanged(index, index);
    return true;
}

bool KTBDataSource::checkCostCode(const QModelIndex &index, const QVariant &value) const
{
    const QString code = value.toString();
    const int line = index.row() - 1;
    // The unchanged code passes without a message; setData then drops the edit as no change.
    if (code == lineText(line, m_code))
        return true;
    if (code.isEmpty())
        return false;
    // Codes must be unique within the lines shown, since bases refer to lines by code and the
    // script binds one amount to each name. The edited line is left out of the comparison.
    for (int i = 0; i < m_lines.size(); ++i) {
        if (i != line && lineText(i, m_code) == code) {
            kmodal::messageBox(nullptr, QMessageBox::Warning, QStringLiteral("KMX"), tableTr("变量不能重复"));
            return false;
        }
    }
    return true;
}

bool KTBDataSource::checkBaseAmount(const QVariant &value) const
{
    // Each run in the base must consist of number characters or be the cost code of a shown line.
    // With the codes F1 and F2, a run F9 refuses the edit. The refusal shows no box; the cell
    // keeps its old text.
    const QStringList runs = splitIdentifiers(value.toString());
    for (const QString &run : runs) {
        bool numeric = true;
        for (QChar c : run)
            numeric = numeric && c.isNumber();
        if (numeric)
            continue;
        bool known = false;
        for (int i = 0; i < m_lines.size() && !known; ++i)
            known = lineText(i, m_code) == run;
        if (!known)
            return false;
    }
    return true;
}

// Carries a new cost code into the bases that name the old one, so that they still point to the
// same line. Renaming F1 to A1 turns another line's base F1*2 into A1*2. No amount is recomputed,
// as a rename changes no figure.
void KTBDataSource::renameCostCode(const QModelIndex &index, const QVariant &value)
{
    const QString renamed = value.toString();
    const int line = index.row() - 1;
    const QString old = lineText(line, m_code);
    // A line that had no code cannot be named in a base, so there is nothing to replace.
    if (m_base < 0 || old.isEmpty())
        return;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (i == line)
            continue;
        const QString base = lineText(i, m_base);
        // contains compares whole runs, so a run F10 is not taken for F1.
        if (!splitIdentifiers(base).contains(old))
            continue;
        m_lines[i][m_base] = replaceIdentifier(base, old, renamed);
        const QModelIndex cell = this->index(i + 1, m_base);
        // The changed base is treated like a typed one: written to the model and marked, so it
        // also reaches the fee file.
        writeCell(cell);
        markChanged(cell);
        Q_EMIT dataChanged(cell, cell);
    }
}

// Works out the edited line's amount as base times ratio in per cent. With F1 at 200, F2 at 100,
// the base F1+F2 and the ratio 50, line F3 runs "F3=(F1+F2) * 50/100" and gets 150.
void KTBDataSource::recalcAmount(const QModelIndex &index, const QVariant &value)
{
    if (m_amount < 0)
        return;
    const QString base = value.toString();
    const int line = index.row() - 1;
    // The result starts at 0 and is stored in every case, so an empty base or a failed statement
    // gives the amount 0, not the previous one.
    double result = 0;
    if (!base.isEmpty()) {
        // The cost codes are the only names the statement sees.
        YGZ::ScriptSandbox sandbox;
        for (int i = 0; i < m_lines.size(); ++i) {
            // A code that is no identifier cannot be a script variable, so it is not bound, and a
            // base naming it does not find an amount.
            const QString code = lineText(i, m_code);
            if (YGZ::ScriptSandbox::isIdentifier(code))
                sandbox.bind(code, summaryNumber(lineText(i, m_amount)));
        }
        const QString code = lineText(line, m_code);
        const QString ratioText = lineText(line, m_ratio);
        // An empty ratio means the whole base, 100 per cent. A ratio text that is no number counts
        // as 0 and makes the amount 0.
        const double ratio = ratioText.isEmpty() ? 100 : summaryNumber(ratioText);
        // The ratio whole: cut to six digits, 12.345678 would compute the amount at 12.3457.
        const QString ratioFigure = QString::number(ratio, 'g', QLocale::FloatingPointShortest);
        // The brackets apply the ratio to the whole base and not just to its last term. The three
        // texts are filled in by one arg call, so a place mark such as %3 inside the base is not
        // replaced in turn.
        const QString statement = QStringLiteral("%1=(%2) * %3/100").arg(code, base, ratioFigure);
        QScriptValue value;
        QString error;
        // The line's own code is the target of the assignment, so it has to be an identifier too;
        // otherwise the statement is not run and only the log says why.
        if (!YGZ::ScriptSandbox::isIdentifier(code)) {
            qDebug().noquote() << "line:" << 0 << " error:" << "the cost code is no identifier:" << code.left(200);
        } else if (sandbox.evaluate(statement, &value, &error)) {
            result = value.toNumber();
        } else {
            qDebug().noquote() << error;
        }
    }
    m_lines[line][m_amount] = figureText(result, 2);
    const QModelIndex cell = this->index(index.row(), m_amount);
    writeCell(cell);
    markChanged(cell);
    Q_EMIT dataChanged(cell, cell);
}

// Copies one cell from m_lines to its record in the model, so m_lines must already hold the new
// text. Without a SummaryID column, table or matching record it does nothing.
void KTBDataSource::writeCell(const QModelIndex &index)
{
    if (m_model.isNull() || m_id < 0)
        return;
    const int line = index.row() - 1;
    const KTBTable t = m_model.findTable(QStringLiteral("DB"), m_tableName);
    if (t.isNull())
        return;
    const KTBRecord record = t.locate(QStringLiteral("SummaryID"), lineText(line, m_id).toInt());
    if (record.isNull())
        return;
    record.setAsString(m_headers.value(index.column()), lineText(line, index.column()));
}

void KTBDataSource::markChanged(const QModelIndex &index)
{
    // Each cell is listed once, however often it is edited. Only its place is kept; the text is
    // read from m_lines when the changes are carried over.
    if (!isChanged(index.row(), index.column()))
        m_changes.append({index.row(), index.column()});
}

// Carries the marked cells into the unit's fee file. Everything that can be tested beforehand is
// tested first: file, table, fields and records. Any failure returns false with a text for the
// user and leaves the marks in place. The failure pointer may be null.
bool KTBDataSource::applyChangesToFeeFile(QString *failure)
{
    QString ignored;
    QString &said = failure ? *failure : ignored;
    // The unit by its name, as the list shows it; its id where it has none.
    const KTBTable nodes = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const KTBRecord node = nodes.isNull() ? KTBRecord() : nodes.locate(QStringLiteral("BidNodeID"), m_bidNodeId);
    QString unit = node.isNull() ? QString() : node.asString(QStringLiteral("NodeName"));
    if (unit.isEmpty())
        unit = QStringLiteral("（BidNodeID %1）").arg(m_bidNodeId);
    const QString path = readFeeFileName(m_model, m_bidNodeId, m_rateType);
    // Puts the same first line, with unit and file, before each reason, so the messages differ
    // only in what went wrong.
    const auto feeFailure = [&](const QString &reason) {
        return tableTr("保存失败") + QStringLiteral("：") +
               tableTr("单位工程 %1 的费用文件 %2").arg(unit, QDir::toNativeSeparators(path)) + QLatin1Char('\n') + reason;
    };
    if (path.isEmpty()) {
        said = tableTr("保存失败") + QStringLiteral("：") + tableTr("单位工程 %1 没有记录费用文件").arg(unit);
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        said = feeFailure(tableTr("文件不存在"));
        return false;
    }
    KTBModel fee;
    QString why;
    if (!loadModelFile(fee, path, false, &why)) {
        said = feeFailure(tableTr("文件未能读取：") + kreason::engineReason(why));
        return false;
    }
    // Every changed line is carried over or none: a fee file with only some of them would hold
    // bases naming a cost code that a renamed line no longer has.
    const KTBTable lines = fee.isNull() ? KTBTable() : fee.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    if (lines.isNull()) {
        said = feeFailure(tableTr("文件中没有费用汇总表 BusinessDB.Summary") + QLatin1Char('\n') + tableTr("一行修改也没有写入费用文件"));
        return false;
    }
    // The fee file's field each carried column goes to; none for the others (the Amount).
    const auto feeField = [this](int column) {
        // A negative column would match a field the summary table lacks, so it is turned away
        // first.
        if (column < 0)
            return QString();
        if (column == m_code)
            return QStringLiteral("CostCode");
        if (column == m_description)
            return QStringLiteral("Description");
        if (column == m_base)
            return QStringLiteral("BaseAmount");
        if (column == m_ratio)
            return QStringLiteral("CostRatio");
        return QString();
    };
    QStringList feeFields;
    const KTBFieldSchemas schemas = lines.schema().fieldSchemas();
    for (int i = 0; i < schemas.count(); ++i)
        feeFields << schemas.items(i).fieldName();
    // SummaryID is always needed, as the records are found by it. Edits to a code and a base make
    // the list SummaryID, CostCode and BaseAmount; a marked Amount adds nothing.
    QStringList needed{QStringLiteral("SummaryID")};
    for (const ChangedCell &cell : qAsConst(m_changes))
        if (!feeField(cell.column).isEmpty() && !needed.contains(feeField(cell.column)))
            needed << feeField(cell.column);
    QStringList missingFields;
    for (const QString &field : qAsConst(needed))
        if (!feeFields.contains(field))
            missingFields << field;
    if (!missingFields.isEmpty()) {
        said = feeFailure(tableTr("文件的费用汇总表 BusinessDB.Summary 没有字段 %1").arg(missingFields.join(QStringLiteral("、"))) +
                          QLatin1Char('\n') + tableTr("一行修改也没有写入费用文件"));
        return false;
    }
    QVector<int> checked;
    QStringList lacking;
    for (const ChangedCell &cell : qAsConst(m_changes)) {
        const int line = cell.row - 1;
        // A line with several marked cells is tested once, and so is named at most once in the
        // message.
        if (feeField(cell.column).isEmpty() || checked.contains(line))
            continue;
        checked << line;
        const QString feeId = lineText(line, m_feeId).trimmed();
        bool isId = false;
        const int id = feeId.toInt(&isId);
        // SummaryID_YF holds the line's SummaryID in the fee file, which is a different number
        // from its SummaryID here. An absent column, an empty or non-numeric text and an id
        // without a record all count as lacking.
        if (m_feeId >= 0 && isId && !lines.locate(QStringLiteral("SummaryID"), id).isNull())
            continue;
        const QString code = lineText(line, m_code);
        // The message names the line by its cost code, which the user sees in the table, and by
        // its SummaryID only where the code is empty.
        const QString name = code.isEmpty() ? QStringLiteral("SummaryID %1").arg(lineText(line, m_id)) : tableTr("费用代号 %1").arg(code);
        lacking << (feeId.isEmpty() ? tableTr("%1（没有 SummaryID_YF）").arg(name) : tableTr("%1（SummaryID_YF %2）").arg(name, feeId));
    }
    if (!lacking.isEmpty()) {
        // A box of reasonable height however many lines lack their record.
        constexpr int named = 5;
        QString which = lacking.mid(0, named).join(QStringLiteral("、"));
        // The number given is the total, not the rest: with eight lacking lines, five are named
        // and the text ends with 8.
        if (lacking.size() > named)
            which += tableTr(" 等 %1 行").arg(lacking.size());
        said = feeFailure(tableTr("文件的费用汇总表中没有这些修改行的记录：") + which + QLatin1Char('\n') +
                          tableTr("一行修改也没有写入费用文件"));
        return false;
    }
    // The recomputed Amount stays in the conversion model; the fee file computes its own. The
    // fee model is written to its file only once every cell is in it.
    try {
        // The edits go into a fee model that is local to this call. If a cell throws, that model
        // is dropped with the cells already set, and the file stays as it was.
        for (const ChangedCell &cell : qAsConst(m_changes)) {
            const QString field = feeField(cell.column);
            if (field.isEmpty())
                continue;
            const int line = cell.row - 1;
            const KTBRecord record = lines.locate(QStringLiteral("SummaryID"), lineText(line, m_feeId).trimmed().toInt());
            const QString text = lineText(line, cell.column);
            if (cell.column == m_ratio)
                record.setAsFloat(field, summaryNumber(text));
            else
                record.setAsString(field, text);
        }
    } catch (const KVNException &e) {
        qDebug().noquote() << "table view: carrying the changes into" << path << "failed:" << e.message();
        said = feeFailure(tableTr("修改未能写入：") + kreason::engineReason(e) + QLatin1Char('\n') + tableTr("一行修改也没有写入费用文件"));
        return false;
    }
    // The marks go only once the fee file holds the changes.
    if (!saveSummaryModel(fee, path, &why)) {
        said = feeFailure(why);
        return false;
    }
    m_changes.clear();
    // The marks colour cells anywhere in the table, so the whole range is repainted. The heading
    // row keeps the last row at 0 or above, and qMax does the same for a table without columns.
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, qMax(0, m_columnCount - 1)));
    return true;
}

YGZViewKTBTable::YGZViewKTBTable(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YGZViewKTBTable"));
    setWindowTitle(tableTr("YGZViewKTBTable"));
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/ygz-select.png")));
    resize(668, 468);
    setStyleSheet(QStringLiteral(
        "QTableView { font: 12px \"宋体\"; color: rgb(102, 102, 102); border: 1px solid rgb(221, 221, 221); }"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFixedWidth(200);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tableView"));
    top->addWidget(m_list);
    top->addWidget(m_view);
    layout->addLayout(top);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedHeight(100);
    bar->setStyleSheet(QStringLiteral("\nbackground-color: rgb(170, 255, 255);"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(11, 11, 11, 11);
    auto *save = new QPushButton(tableTr("保存"), bar);
    save->setObjectName(QStringLiteral("pushButton_save"));
    auto *refresh = new QPushButton(tableTr("刷新"), bar);
    refresh->setObjectName(QStringLiteral("pushButton_refresh"));
    m_tradeSummary = new QLineEdit(bar);
    m_tradeSummary->setObjectName(QStringLiteral("lineEdit_tradeSummary"));
    m_tradeSummary->setFixedWidth(200);
    m_tradeSummaryId = new QLineEdit(bar);
    m_tradeSummaryId->setObjectName(QStringLiteral("lineEdit_tradeSummaryId"));
    m_feeFile = new QTextEdit(bar);
    m_feeFile->setObjectName(QStringLiteral("textEdit"));
    // The fee file's path reads whole: the id takes the room of its digits, the path the rest of
    // the bar before the spacer, in the tables' 12-pixel size and in full lines broken anywhere
    // (at its slashes it left one folder a line).
    m_tradeSummaryId->setFixedWidth(QFontMetrics(m_tradeSummaryId->font()).horizontalAdvance(QStringLiteral("000000")) + 12);
    QFont pathFont = m_feeFile->font();
    pathFont.setPixelSize(12);
    m_feeFile->setFont(pathFont);
    m_feeFile->document()->setDocumentMargin(2);
    m_feeFile->setWordWrapMode(QTextOption::WrapAnywhere);
    m_feeFile->setMinimumWidth(QFontMetrics(pathFont).averageCharWidth() * 28);
    barLayout->addWidget(save);
    barLayout->addWidget(refresh);
    barLayout->addItem(new QSpacerItem(445, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    barLayout->addWidget(m_tradeSummary);
    barLayout->addWidget(m_tradeSummaryId);
    barLayout->addWidget(m_feeFile);
    layout->addWidget(bar);

    // Closing the widget deletes it, so it must be created with new and not used after it is
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    connect(m_list, &QListWidget::clicked, this, &YGZViewKTBTable::on_clicked);
    connect(save, &QPushButton::clicked, this, &YGZViewKTBTable::on_save);
    connect(refresh, &QPushButton::clicked, this, &YGZViewKTBTable::on_refresh);
}

// The members go before the child widgets do, so the source would be destroyed while the view
// still used it. The view lets go of it first.
YGZViewKTBTable::~YGZViewKTBTable() { m_view->setModel(nullptr); }

// Lists the unit projects of the conversion model and opens the first one for the given rate type.
// Without a project it changes nothing.
void YGZViewKTBTable::showTemplate(int rateType)
{
    if (!project())
        return;
    m_rateType = rateType;
    m_list->clear();
    m_units.clear();
    const KTBModel model = project()->ygzModel();
    KTBTable nodes;
    // A failed query leaves the table null, so the list stays empty and no unit is opened.
    try {
        if (!model.isNull())
            nodes = model.executeSQL(QStringLiteral("select * from BidNode where (NodeType=2);"), false);
    } catch (const KVNException &e) {
        qDebug().noquote() << "table view: the unit projects could not be read:" << e.message();
    }
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        // m_units and the list are filled in step: row n of the list is m_units[n], which
        // on_clicked relies on.
        m_units.append({node.asString(QStringLiteral("NodeName")), node.asInteger(QStringLiteral("BidNodeID"))});
        m_list->addItem(m_units.last().name);
    }
    if (!m_units.isEmpty())
        showBidNode(rateType, m_units.first().id);
}

void YGZViewKTBTable::on_clicked(const QModelIndex &index)
{
    if (index.row() < 0 || index.row() >= m_units.size())
        return;
    const int id = m_units.at(index.row()).id;
    // A click on the unit already shown must not reload it, as a new source would lose the marks.
    if (id == m_bidNodeId)
        return;
    // Changing units replaces the source and its marks, so the question comes first. With No, the
    // fee file is left alone and the marks are dropped.
    if (m_source && m_source->hasChanges()) {
        const int answer = kmodal::messageBox(nullptr, QMessageBox::Question, QStringLiteral("KMX"), tableTr("是否保存修改?"),
                                              QMessageBox::Yes | QMessageBox::No);
        QString failure;
        if (answer == QMessageBox::Yes && !m_source->applyChangesToFeeFile(&failure)) {
            // The unit with the changes that did not go stays, marks and all, to be saved again.
            kmodal::messageBox(nullptr, QMessageBox::Warning, QStringLiteral("KMX"), failure);
            // The click has already moved the selection, so it is set back to the unit still
            // shown. setCurrentRow does not emit clicked, so this slot is not entered again.
            for (int row = 0; row < m_units.size(); ++row)
                if (m_units.at(row).id == m_bidNodeId)
                    m_list->setCurrentRow(row);
            return;
        }
    }
    showBidNode(m_rateType, id);
}

void YGZViewKTBTable::showBidNode(int rateType, int bidNodeId)
{
    // Each unit gets its own source, which starts without marks.
    auto source = std::make_unique<KTBDataSource>();
    m_bidNodeId = bidNodeId;
    KTBModel model = project() ? project()->ygzModel() : KTBModel();
    source->loadLines(model, QStringLiteral("Summary"), rateType, bidNodeId);
    // The view is moved to the new source before m_source takes it over, because that assignment
    // destroys the old one, which the view would otherwise still be using.
    m_view->setModel(source.get());
    m_source = std::move(source);
    m_feeFile->setPlainText(readFeeFileName(model, bidNodeId, rateType));
    const KTBTable nodes = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    if (nodes.isNull() || nodes.recordCount() == 0)
        return;
    const KTBRecord node = nodes.locate(QStringLiteral("BidNodeID"), bidNodeId);
    if (node.isNull())
        return;
    m_tradeSummary->setText(node.asString(QStringLiteral("TradeSummaryDesc")));
    m_tradeSummaryId->setText(QString::number(node.asInteger(QStringLiteral("TradeSummaryID"))));
}

// Saves both files, the conversion model first. If that fails, the fee file is not touched; if
// only the fee file fails, the message adds that the model is saved. An empty failure text means
// both went well.
void YGZViewKTBTable::on_save()
{
    if (!m_source || !m_source->hasChanges() || !project())
        return;
    // A failed save says which file and why, and keeps the marks, so the user can try again.
    QString reason, failure;
    if (!saveSummaryModel(project()->ygzModel(), project()->ygzModelPath(), &reason))
        failure = modelSaveFailure(project()->ygzModelPath(), reason);
    else if (!m_source->applyChangesToFeeFile(&failure))
        failure += QLatin1Char('\n') + tableTr("（转换模型已保存）");
    if (!failure.isEmpty())
        kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("KMX"), failure);
}

// Makes the view start afresh on the source it has, which ends open editors and clears the
// selection. The lines are not read again and the marks stay.
void YGZViewKTBTable::on_refresh() { m_view->reset(); }
