/*
 * Edits one report item, held in m_item, in a window that is hidden and reused between cells.
 * setCell collects the cost codes of one unit project, fills the two code boxes and then loads the
 * cell's JSON into the inputs. The chosen radio button sets the item's type, and on saving only
 * the input of that type is read back. The finished item goes to the delegate, which stores it;
 * the report model is only read here.
 */
#include "ygzviewreportitem.h"
#include "result/reportitemdata.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <algorithm>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QTextEdit>

namespace {

QString itemTr(const char *text) { return QCoreApplication::translate("YGZViewReportItem", text); }

// Turns a refused statement into a null table, the same result as for a null model. Callers handle
// both with one isNull test, and the engine's exception does not travel up into a Qt slot.
KTBTable itemQuery(const KTBModel &model, const QString &statement)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qDebug().noquote() << "report item: the query was refused:" << e.message();
        return KTBTable();
    }
}

const char *const kEditorStyle = R"(QLabel { margin-right: 5px; }
QLabel, QLineEdit, QComboBox, QComboBox QAbstractItemView { font: 14px "宋体"; color: rgb(102, 102, 102); }
QLineEdit, QComboBox { border: 1px solid rgb(203, 203, 203); padding: 0px 10px; }
QLineEdit:hover, QComboBox:hover { border: 1px solid rgb(60, 157, 246); }
QComboBox QAbstractItemView::item { height: 30px; }
QComboBox QAbstractItemView::item:hover { color: rgb(60, 157, 246); }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 28px; border: none; }
QComboBox::down-arrow { image: url(:/images/Resources/combobox-xia.png); }
QComboBox::down-arrow:hover { image: url(:/images/Resources/combobox-hover.png); }
QAbstractScrollArea { background: white; })";

} // namespace

YGZViewReportItem::YGZViewReportItem(QWidget *parent) : QWidget(parent), m_item(new ReportItemData)
{
    setObjectName(QStringLiteral("YGZViewReportItem"));
    setWindowTitle(itemTr("YGZViewReportItem"));
    resize(474, 411);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    // The style names its font in Chinese characters, so it has to be decoded as UTF-8; Latin-1
    // would garble the name.
    body->setStyleSheet(QString::fromUtf8(kEditorStyle));
    auto *cells = new QGridLayout(body);
    cells->setObjectName(QStringLiteral("gridLayout_2"));
    cells->setSpacing(6);
    // The position in these arrays is the grid row, the button id and the item type at once: 0
    // expression, 1 and 2 cost codes, 3 invalid value, 4 text. The type is stored with the item,
    // so a new order would give existing items another meaning.
    const char *radioNames[] = {"radioButton_expr", "radioButton_zzs", "radioButton_yys", "radioButton_invaldate", "radioButton_text"};
    const char *radioTexts[] = {"表达式", "增值税", "营业税", "无效值", "文本"};
    m_types = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        m_radios[i] = new QRadioButton(itemTr(radioTexts[i]), body);
        m_radios[i]->setObjectName(QString::fromLatin1(radioNames[i]));
        m_types->addButton(m_radios[i], i);
        cells->addWidget(m_radios[i], i, 0);
    }
    m_expr = new QTextEdit(body);
    m_expr->setObjectName(QStringLiteral("textEdit_expr"));
    m_zzs = new QComboBox(body);
    m_zzs->setObjectName(QStringLiteral("comboBox_zzs"));
    m_zzs->setFixedHeight(30);
    m_yys = new QComboBox(body);
    m_yys->setObjectName(QStringLiteral("comboBox_yys"));
    m_yys->setMinimumHeight(30);
    m_invalid = new QLineEdit(QStringLiteral("----"), body);
    m_invalid->setObjectName(QStringLiteral("lineEdit_invalidate"));
    m_text = new QLineEdit(body);
    m_text->setObjectName(QStringLiteral("lineEdit_text"));
    m_align = new QComboBox(body);
    m_align->setObjectName(QStringLiteral("comboBox_align"));
    m_format = new QLineEdit(QStringLiteral("%1%"), body);
    m_format->setObjectName(QStringLiteral("lineEdit_format"));
    for (QWidget *w : std::initializer_list<QWidget *>{m_invalid, m_text, m_align, m_format})
        w->setMinimumHeight(30);
    cells->addWidget(m_expr, 0, 1);
    cells->addWidget(m_zzs, 1, 1);
    cells->addWidget(m_yys, 2, 1);
    cells->addWidget(m_invalid, 3, 1);
    cells->addWidget(m_text, 4, 1);
    auto *alignLabel = new QLabel(itemTr("对齐方式"), body);
    alignLabel->setObjectName(QStringLiteral("label"));
    cells->addWidget(alignLabel, 5, 0);
    cells->addWidget(m_align, 5, 1);
    auto *formatLabel = new QLabel(itemTr("显示格式"), body);
    formatLabel->setObjectName(QStringLiteral("label_2"));
    cells->addWidget(formatLabel, 6, 0);
    cells->addWidget(m_format, 6, 1);
    grid->addWidget(body, 0, 0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedHeight(100);
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    bar->setStyleSheet(QStringLiteral("\nbackground-color: rgb(170, 255, 255);"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(11, 11, 11, 11);
    barLayout->addItem(new QSpacerItem(445, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *save = new QPushButton(itemTr("保存"), bar);
    save->setObjectName(QStringLiteral("pushButton_save"));
    auto *cancel = new QPushButton(itemTr("取消"), bar);
    cancel->setObjectName(QStringLiteral("pushButton_cancel"));
    barLayout->addWidget(save);
    barLayout->addWidget(cancel);
    grid->addWidget(bar, 1, 0);

    // The index of the entry is what the item stores as nAlign: 0 is left, 1 is right.
    m_align->addItem(itemTr("左对齐"));
    m_align->addItem(itemTr("右对齐"));
    // The group emits buttonClicked for clicks but not for setChecked, so loadItem can check a
    // button without writing to the item's type.
    connect(m_types, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this, &YGZViewReportItem::on_buttonClicked);
    connect(save, &QPushButton::clicked, this, &YGZViewReportItem::on_save);
    connect(cancel, &QPushButton::clicked, this, &YGZViewReportItem::on_cancel);
    m_item->clear();
    m_radios[0]->setChecked(true);
}

// The item is a plain struct outside Qt's ownership; the widgets go with their parents.
YGZViewReportItem::~YGZViewReportItem() { delete m_item; }

// The code boxes are filled before the item is loaded, because selectCode can only find a code its
// box already holds. The row counts the grid's title row, so row 1 is record 0.
void YGZViewReportItem::setCell(const KTBModel &ygzModel, const KTBModel &reportModel, const QString &table, int row, int column)
{
    m_row = row;
    m_column = column;
    m_ygzModel = ygzModel;
    m_reportModel = reportModel;
    const int bidNodeId = firstUnitBidNodeId(m_ygzModel);
    if (bidNodeId == -1)
        return;
    // loadCostCodes appends, so without clearing, the codes gathered for the previous cell would
    // be offered again.
    m_yysCodes.clear();
    m_zzsCodes.clear();
    // Rate type 0 fills the yys list and rate type 1 the zzs list, both from the same unit
    // project.
    loadCostCodes(m_ygzModel, bidNodeId, 0, m_yysCodes);
    loadCostCodes(m_ygzModel, bidNodeId, 1, m_zzsCodes);
    // By UTF-16 code units: B, A10, A2 are offered as A10, A2, B.
    std::sort(m_yysCodes.begin(), m_yysCodes.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    std::sort(m_zzsCodes.begin(), m_zzsCodes.end(), [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    m_yys->clear();
    m_yys->addItems(m_yysCodes);
    m_zzs->clear();
    m_zzs->addItems(m_zzsCodes);
    if (m_reportModel.isNull())
        return;
    const KTBTable t = m_reportModel.findTable(QStringLiteral("DB"), table);
    if (t.isNull() || row < 1 || row - 1 >= t.recordCount())
        return;
    const KTBRecord record = t.records(row - 1);
    if (column < 0 || column >= record.fieldCount())
        return;
    loadItem(record.asString(record.fields(column).fieldName()));
}

// Unit projects are the BidNode records with NodeType 2, and the first one returned supplies the
// codes on offer. The result is -1 for a null model, a refused query or no such record.
int YGZViewReportItem::firstUnitBidNodeId(const KTBModel &model) const
{
    const KTBTable nodes = itemQuery(model, QStringLiteral("select * from BidNode where NodeType=2"));
    if (nodes.isNull() || nodes.recordCount() == 0)
        return -1;
    return nodes.records(0).asInteger(QStringLiteral("BidNodeID"));
}

void YGZViewReportItem::loadCostCodes(const KTBModel &model, int bidNodeId, int rateType, QStringList &codes) const
{
    const KTBTable lines = itemQuery(model, ktbStatement(QStringLiteral("select * from Summary where (BidNodeID=%1) and (RateType=%2)"),
                                                     {bidNodeId, rateType}));
    // The null test sits in the loop condition, so a refused query simply adds no codes. Repeated
    // codes are kept, and sorting is left to setCell.
    for (int i = 0; !lines.isNull() && i < lines.recordCount(); ++i)
        codes << lines.records(i).asString(QStringLiteral("CostCode"));
}

// findText gives -1 when nothing matches, and index -1 clears the selection. With A1 and A2 in the
// box, a1 selects neither, since case counts.
void YGZViewReportItem::selectCode(QComboBox *box, const QString &text)
{
    // A code the list does not hold shows no selection, so saving cannot store another code.
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void YGZViewReportItem::loadItem(const QString &text)
{
    // Cleared first, so that nothing of the previous cell remains where the text describes less
    // than a whole item.
    m_item->clear();
    m_item->fromJson(text);
    m_expr->clear();
    m_text->clear();
    const int type = m_item->eType;
    // Type 3 has no input to fill, as its text is fixed on saving.
    switch (type) {
    case 0:
        m_expr->setPlainText(m_item->strText);
        break;
    case 1:
        selectCode(m_zzs, m_item->strText);
        break;
    case 2:
        selectCode(m_yys, m_item->strText);
        break;
    case 4:
        m_text->setText(m_item->strText);
        break;
    default:
        break;
    }
    // The type comes from stored text and indexes an array of five buttons, hence the range check.
    if (type >= 0 && type <= 4) {
        m_radios[type]->setChecked(true);
    } else {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for a moment. An item of type 7, say, then shows no button checked, and on_save
        // leaves its text alone unless the user picks a type.
        m_types->setExclusive(false);
        for (QRadioButton *radio : m_radios)
            radio->setChecked(false);
        m_types->setExclusive(true);
    }
    m_format->setText(m_item->strFormat);
    m_align->setCurrentIndex(m_item->nAlign);
}

// The type goes into the item at once, while the texts are read only on saving. A button outside
// the group has id -1 and changes nothing.
void YGZViewReportItem::on_buttonClicked(QAbstractButton *button)
{
    const int id = m_types->id(button);
    if (id >= 0)
        m_item->eType = id;
}

void YGZViewReportItem::on_save()
{
    if (m_delegate) {
        // Only the input belonging to the type is read; what was typed into the others is dropped.
        switch (m_item->eType) {
        case 0:
            m_item->strText = m_expr->toPlainText();
            break;
        case 1:
            // With no selection (a loaded code the list lacks), the item keeps its own code.
            if (m_zzs->currentIndex() >= 0)
                m_item->strText = m_zzs->currentText();
            break;
        case 2:
            if (m_yys->currentIndex() >= 0)
                m_item->strText = m_yys->currentText();
            break;
        case 3:
            m_item->strText = QStringLiteral("----");
            break;
        case 4:
            m_item->strText = m_text->text();
            break;
        default:
            break;
        }
        // Alignment and format belong to items of any type, so they are read outside the switch.
        m_item->nAlign = m_align->currentIndex();
        m_item->strFormat = m_format->text();
        // A direct call: the delegate has taken what it needs by the time this returns, because
        // the next load overwrites the same object. The window hides whether or not the item was
        // accepted.
        m_delegate->onItemSaved(m_row, m_column, m_item);
    }
    hide();
}

// A type clicked before cancelling stays in m_item, but the report is untouched, since only
// on_save calls the delegate.
void YGZViewReportItem::on_cancel() { hide(); }
