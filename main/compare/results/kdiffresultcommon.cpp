#include "kdiffresultcommon.h"

#include "ktb/ktbexceptions.h"
#include "kvncommon/kvnfiguretext.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initResultResourceData()
{
    Q_INIT_RESOURCE(kmxcompareresults);
}

namespace kdiffresult {

void initResources()
{
    // The images live in a static library: nothing pulls their initialiser in by itself.
    static std::once_flag once;
    std::call_once(once, initResultResourceData);
}

KTBTable run(const KTBModel &model, const QString &statement)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qWarning().noquote() << "comparison result:" << statement << e.message();
    }
    return KTBTable();
}

void MatchValues::clear()
{
    m_values.clear();
    m_named.clear();
    m_pairs.clear();
    m_seen.clear();
    m_skipped = 0;
}

void MatchValues::load(const KTBModel &model, int modelType, const QString &prefix, const QString &skipMark)
{
    clear();
    if (model.isNull())
        return;
    const KTBTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    if (table.isNull())
        return;
    const QString fProject = QStringLiteral("MciProjPbsElementID"), fCode = QStringLiteral("PbsElementCode"),
                  fName = QStringLiteral("PbsElementName"), fType = QStringLiteral("ZBModelType"), fIndex = QStringLiteral("UnitIndex"),
                  fPercent = QStringLiteral("Percent"), fRemark = QStringLiteral("remark"),
                  fMeasure = QStringLiteral("MeasureValue"), fMeasureCode = QStringLiteral("MeasureCode"),
                  fUnit = QStringLiteral("Unit");
    for (int i = 0, n = table.recordCount(); i < n; ++i) {
        const KTBRecord r = table.records(i);
        if (r.asInteger(fType) != modelType)
            continue;
        const QString code = r.asString(fCode);
        if (!prefix.isEmpty() && !code.startsWith(prefix))
            continue;
        if (!skipMark.isEmpty() && r.asString(fRemark) == skipMark) {
            ++m_skipped;
            continue;
        }
        const QString name = r.asString(fName);
        addPair(name, code);
        const Values values{r.asFloat(fIndex), r.asFloat(fPercent), r.asFloat(fMeasure),
                            r.asString(fMeasureCode).isEmpty() && r.asString(fUnit).isEmpty()};
        const auto key = qMakePair(r.asString(fProject), code);
        if (!m_values.contains(key))
            m_values.insert(key, values);
        const auto named = qMakePair(key.first, qMakePair(code, name));
        if (!m_named.contains(named))
            m_named.insert(named, values);
    }
}

void MatchValues::insert(const QString &project, const QString &code, const Values &values)
{
    const auto key = qMakePair(project, code);
    if (!m_values.contains(key))
        m_values.insert(key, values);
}

void MatchValues::addPair(const QString &name, const QString &code)
{
    const auto pair = qMakePair(code, name);
    if (m_seen.contains(pair))
        return;
    m_seen.insert(pair);
    m_pairs.append(pair);
}

std::vector<std::vector<QString>> MatchValues::children(const QString &code) const
{
    QVector<QPair<QString, QString>> found;
    for (const auto &pair : m_pairs) {
        if (pair.first.size() == code.size() + 3 && pair.first.startsWith(code))
            found.append(pair);
    }
    std::stable_sort(found.begin(), found.end(), [](const QPair<QString, QString> &a, const QPair<QString, QString> &b) { return a.first < b.first; });
    std::vector<std::vector<QString>> out;
    for (const auto &pair : found)
        out.push_back({pair.second, pair.first});
    return out;
}

QString valueText(double value)
{
    // What is no figure still reads as what it is ("nan", "-inf").
    if (!std::isfinite(value))
        return QString::number(value);
    return figureText(value, 3);
}

double barValue(const QVariant &displayText)
{
    // The chart says what the table says: a cell of 0.000 is a bar of 0.000 (a bare foot); only a
    // cell that is no number has no value.
    bool ok = false;
    const double v = displayText.toString().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return -1.0;
    return v;
}

QFont cellFont()
{
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(12);
    return font;
}

QColor cellBackground()
{
    return QColor(234, 245, 255);
}

QColor cellForeground()
{
    return QColor(51, 51, 51);
}

QColor headerBackground()
{
    return QColor(214, 235, 255);
}

QColor headerForeground()
{
    return QColor(102, 102, 102);
}

void fitColumns(QTableView *table, QTableView *header, const QWidget *container, int headerHeight, int lead, int trail)
{
    const QAbstractItemModel *model = table->model();
    const int rows = model ? model->rowCount() : 0;
    if (rows < 1)
        return;
    const int h = container->height(), w = container->width();
    table->resizeColumnsToContents();
    const bool overflow = rows * 30 > h - headerHeight;
    header->setVerticalScrollBarPolicy(overflow ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    header->verticalScrollBar()->setVisible(overflow);
    // The header's rows all show: its band is no bar to drag, and it is blank, so one bar shows
    // beside the tables, not two; it takes the look on itself, whatever its parents' sheets.
    header->verticalScrollBar()->setEnabled(false);
    header->verticalScrollBar()->setStyleSheet(blankBarStyle());
    const int columns = model->columnCount();
    if (columns < lead + trail + 1)
        return;
    int fixed = 0;
    for (int c = 0; c < columns; ++c) {
        if (c < lead || c >= columns - trail) {
            table->setColumnWidth(c, table->columnWidth(c) + 20);
            fixed += table->columnWidth(c);
        }
    }
    int widest = 0;
    for (int c = lead; c < columns - trail; ++c)
        widest = qMax(widest, table->columnWidth(c) + 20);
    const int share = (w - (overflow ? 15 : 0) - fixed) / (columns - lead - trail);
    for (int c = lead; c < columns - trail; ++c)
        table->setColumnWidth(c, qMax(widest, share));
}

namespace {

QString scrollBars(const QString &track, const QString &handle, bool arrows)
{
    QString style = QStringLiteral(
                        "QScrollBar:vertical { width: 15px; background: %1; margin: 20px 0 20px 0; }"
                        "QScrollBar:horizontal { height: 15px; background: %1; margin: 0 20px 0 20px; }"
                        "QScrollBar::handle:vertical { background: %2; min-height: 20px; }"
                        "QScrollBar::handle:horizontal { background: %2; min-width: 20px; }"
                        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 20px; background: rgb(245,245,245); "
                        "subcontrol-origin: margin; }"
                        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 20px; background: rgb(245,245,245); "
                        "subcontrol-origin: margin; }"
                        "QScrollBar::sub-line:vertical { subcontrol-position: top; }"
                        "QScrollBar::add-line:vertical { subcontrol-position: bottom; }"
                        "QScrollBar::sub-line:horizontal { subcontrol-position: left; }"
                        "QScrollBar::add-line:horizontal { subcontrol-position: right; }")
                        .arg(track, handle);
    if (arrows)
        style += QStringLiteral("QScrollBar::up-arrow:vertical { image: url(:/images/Resources/s-top.png); }"
                                "QScrollBar::down-arrow:vertical { image: url(:/images/Resources/s-bottom.png); }"
                                "QScrollBar::left-arrow:horizontal { image: url(:/images/Resources/s-left.png); }"
                                "QScrollBar::right-arrow:horizontal { image: url(:/images/Resources/s-right.png); }");
    return style;
}

} // namespace

QString dataTableStyle()
{
    return QStringLiteral("QTableView { border: none; font: 12px \"微软雅黑\"; color: rgb(51,51,51); selection-background-color: #3399FF; }") +
           scrollBars(QStringLiteral("rgb(245,245,245)"), QStringLiteral("rgb(213,213,213)"), true);
}

QString blankBarStyle()
{
    // The band of the table's bar over the header: no track, handle or arrows, the track's grey.
    return QStringLiteral("QScrollBar:vertical { width: 15px; background: rgb(245,245,245); margin: 0px; border: none; }"
                          "QScrollBar::handle:vertical { background: rgb(245,245,245); border: none; min-height: 0px; }"
                          "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; border: none; background: none; }"
                          "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"
                          "QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical { image: none; width: 0px; height: 0px; }");
}

QString headerTableStyle(bool whiteBar)
{
    return QStringLiteral("QTableView { border: none; font: 12px \"微软雅黑\"; color: rgb(51,51,51); }") +
           (whiteBar ? scrollBars(QStringLiteral("white"), QStringLiteral("white"), false)
                     : scrollBars(QStringLiteral("rgb(245,245,245)"), QStringLiteral("rgb(213,213,213)"), false));
}

QWidget *captionStrip(QWidget *parent, const char *const names[10], int spacerTop, int spacerBottom)
{
    static const char *const kChars[10] = {"指", "标", "项", "对", "比", "柱", "状", "分", "析", "图"};
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("widget"));
    strip->setFixedWidth(60);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("QWidget#widget { background-color: white; border-right: 1px solid rgb(230,233,236); }"
                                        "QLabel { font: 14px \"微软雅黑\"; color: rgb(51,51,51); }"));
    auto *column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    column->addItem(new QSpacerItem(20, spacerTop, QSizePolicy::Minimum, QSizePolicy::Expanding));
    for (int i = 0; i < 10; ++i) {
        auto *label = new QLabel(QString::fromUtf8(kChars[i]), strip);
        label->setObjectName(QString::fromLatin1(names[i]));
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addItem(new QSpacerItem(20, spacerBottom, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return strip;
}

QWidget *infoBar(QWidget *parent, const char *objectName, const char *unitObjectName, const QString &unitText, int top, int bottom)
{
    auto *info = new QWidget(parent);
    info->setObjectName(QString::fromLatin1(objectName));
    info->setFixedHeight(23);
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("QWidget#%1 { background-color: white; border-top: %2px solid rgb(230,233,236); "
                                       "border-bottom: %3px solid rgb(230,233,236); }"
                                       "QLabel { font: 12px \"微软雅黑\"; color: rgb(51,51,51); }")
                            .arg(info->objectName())
                            .arg(top)
                            .arg(bottom));
    auto *row = new QHBoxLayout(info);
    row->setContentsMargins(6, 1, 0, 1);
    row->setSpacing(0);
    auto *base = new QLabel(QStringLiteral("计算基数：各单项工程建筑面积"), info);
    base->setObjectName(QString::fromLatin1(unitObjectName ? "label" : "label_2"));
    row->addWidget(base);
    row->addItem(new QSpacerItem(145, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (unitObjectName) {
        auto *unit = new QLabel(unitText, info);
        unit->setObjectName(QString::fromLatin1(unitObjectName));
        row->addWidget(unit);
    }
    return info;
}

} // namespace kdiffresult
