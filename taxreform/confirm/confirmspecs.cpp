#include "confirmspecs.h"

namespace ygzconfirm {

const char *const kRateFileQuery =
    "select flbid, flbpid+0 as flbpid,Description, fydm, value, ~flbpid.zydm as zydm  ,~flbpid.description as zymc "
    "from flb  WHERE FLB.FLBID[FLBPID=?FLBID].count=0   order by zydm";
const char *const kXinjiangCategoryQuery =
    "select  * FROM ( SELECT FLBID,FLBPID+0 as FLBPID,FYDM,Value ,description,~FLBPID.Description as GCLB, "
    "FLB.ZYDM[IsParentRecord(FLBPID,?FLBID) and (FLBPID = null)] as ZYDM FROM FLB WHERE "
    "FLB.FLBID[FLBPID=?FLBID].count=0) WHERE GCLB='%1'   order by ZYDM";
const char *const kXinjiangPlainQuery =
    "select  * FROM ( SELECT FLBID,FLBPID+0 as FLBPID,FYDM,Value ,description,~FLBPID.Description as GCLB, "
    "FLB.ZYDM[IsParentRecord(FLBPID,?FLBID) and (FLBPID = null)] as ZYDM FROM FLB WHERE "
    "FLB.FLBID[FLBPID=?FLBID].count=0) where (zydm='5002') OR (zydm='1065')  order by zydm ";

namespace {

const char *const kGansuQyglfQuery =
    "select * \tFROM ( \tselect  \tflbid \t, FYDM \t, Value \t, flbpid+0 as flbpid \t, ~flbpid.description  as GCLB "
    "\t, ~flbpid.ZYDM as ZYDM \t,  description from flb  \tWHERE (FLB.FLBID[FLBPID=?FLBID].count=0) \t)    where "
    "GCLB='%1'  order by zydm;";
const char *const kGansuCsxmfQuery =
    "select flbid, flbpid+0 as flbpid, fydm, value, ~flbpid.zydm as zydm  ,~flbpid.description as zymc from flb  "
    "WHERE FLB.FLBID[FLBPID=?FLBID].count=0";
const char *const kGansuTsdqzjfQuery =
    "select * \tFROM ( \tselect flbid, flbpid+0 as flbpid, fydm, value, Description  \t, ~FLBPID.Description as "
    "GCLB \t, FLB.ZYDM[IsParentRecord(FLBPID,?FLBID) and (FLBPID = null)] as ZYDM \tfrom flb \tWHERE "
    "FLB.FLBID[FLBPID=?FLBID].count=0 \t) where gclb='%1' ";

QString confirmText(const char *text) { return QString::fromUtf8(text); }

QVector<FactSpec> frameFacts()
{
    return {{confirmText("工程名称"), Source::Name, QString()},
            {confirmText("地区"), Source::Region, QString()},
            {confirmText("建筑面积"), Source::Area, QString()}};
}

PageSpec frameSpec(const char *className, const char *region, QSize size)
{
    PageSpec spec;
    spec.className = QString::fromLatin1(className);
    spec.region = confirmText(region);
    spec.size = size;
    spec.facts = frameFacts();
    spec.steps = {Step::Facts, Step::ProjectInfo};
    return spec;
}

void addUnique(QStringList &list, const QStringList &items)
{
    for (const QString &item : items)
        if (!list.contains(item))
            list << item;
}

QString confirmSpecsText(const KTBRecord &record, const char *name)
{
    const KTBField field = record.findField(QString::fromLatin1(name));
    return field.isNull() ? QString() : field.asString();
}

} // namespace

PageSpec commonSpec() { return frameSpec("ViewYGZConfirmCommon", "全国", QSize(876, 667)); }

PageSpec shanxiSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmSX", "山西", QSize(911, 652));
    spec.fixedBands = true;
    return spec;
}

PageSpec heilongjiangSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirm_HLJ", "全国", QSize(767, 558));
    spec.rateFiles = {{QStringLiteral("Rate.KTB"), QString::fromLatin1(kRateFileQuery), QString()}};
    spec.steps = {Step::RateFiles, Step::Facts, Step::ProjectInfo};
    return spec;
}

QStringList gansuCategories(const QList<int> &trades)
{
    QStringList out;
    for (int trade : trades) {
        if (trade == 5002 || trade == 5003)
            addUnique(out, {confirmText("一类工程"), confirmText("二类工程")});
        else
            addUnique(out, {confirmText("一类工程"), confirmText("二类工程"), confirmText("三类工程")});
    }
    return out;
}

PageSpec gansuSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmGS", "甘肃", QSize(689, 586));
    spec.outerTopMargin = 9;
    spec.labelObjects[0] = QStringLiteral("label_gcmc");
    spec.labelObjects[1] = QStringLiteral("label_dq");
    spec.labelObjects[2] = QStringLiteral("label_jzmj");
    spec.rows = {{QStringLiteral("label_2"), confirmText("工程类别："), QStringLiteral("comboBox_gclb"), {}},
                 {QStringLiteral("label_7"), confirmText("工程所在地："), QStringLiteral("comboBox_gcszd"),
                  {confirmText("沙漠及边缘地区"), confirmText("高原2000~3000m"), confirmText("高原3001~4000m")}}};
    spec.checkedCombos = QStringList{QStringLiteral("comboBox_gclb"), QStringLiteral("comboBox_gcszd")};
    spec.categories = [](const KTBModel &model) { return gansuCategories(tradeSummaryIds(model)); };
    spec.facts << FactSpec{confirmText("工程类别"), Source::Combo, QStringLiteral("comboBox_gclb")}
               << FactSpec{confirmText("工程所在地"), Source::Combo, QStringLiteral("comboBox_gcszd")};
    spec.rateFiles = {
        {QStringLiteral("Rate_QYGLF.KTB"), QString::fromLatin1(kGansuQyglfQuery), QStringLiteral("comboBox_gclb")},
        {QStringLiteral("Rate_csxmf.KTB"), QString::fromLatin1(kGansuCsxmfQuery), QString()},
        {QStringLiteral("Rate_tsdqzjf.KTB"), QString::fromLatin1(kGansuTsdqzjfQuery), QStringLiteral("comboBox_gcszd")}};
    spec.steps = {Step::RateFiles, Step::Facts, Step::RegionalFacts, Step::ProjectInfo};
    return spec;
}

int hubeiJsfs(const QString &place)
{
    for (const char *zero : {"武汉地区", "鄂州地区", "黄石地区", "其他地区"})
        if (place == confirmText(zero))
            return 0;
    return 1;
}

PageSpec hubeiSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmHUB", "全国", QSize(994, 724));
    spec.rows = {{QStringLiteral("label_5"), confirmText("工程地点："), QStringLiteral("comboBox_gcdd"),
                  {confirmText("武汉地区"), confirmText("宜昌地区"), confirmText("鄂州地区"), confirmText("襄阳地区"), confirmText("黄石地区"), confirmText("其他地区")}, true, true},
                 {QStringLiteral("label_6"), confirmText("工程类型："), QStringLiteral("comboBox_gclx"),
                  {confirmText("12层以下檐高≤40m"), confirmText("12层以上檐高>40m"), confirmText("工业厂房"), confirmText("无")}, true, true}};
    spec.combosRecheck = true;
    spec.facts << FactSpec{confirmText("工程地点"), Source::Combo, QStringLiteral("comboBox_gcdd")}
               << FactSpec{confirmText("工程类型"), Source::Combo, QStringLiteral("comboBox_gclx")};
    spec.rateFiles = {{QStringLiteral("Rate.KTB"), QString::fromLatin1(kRateFileQuery), QString()}};
    spec.steps = {Step::Facts, Step::Custom, Step::RateFiles, Step::ProjectInfo};
    return spec;
}

QStringList xinjiangCategories(const QList<int> &trades)
{
    const QStringList all = {confirmText("一类工程"), confirmText("二类工程"), confirmText("三类工程"), confirmText("四类工程")};
    QStringList out;
    for (int trade : trades) {
        int allowed = 0;
        switch (trade) {
        case 1000: case 1002: case 2000: case 3000:
            allowed = 4;
            break;
        case 4003: case 4004: case 4021: case 4030: case 5003:
            allowed = 3;
            break;
        case 4031:
            allowed = 2;
            break;
        default:
            break;
        }
        addUnique(out, all.mid(0, allowed));
    }
    // Every row allows a leading part of the names, so the union keeps their order.
    QStringList ordered;
    for (const QString &name : all)
        if (out.contains(name))
            ordered << name;
    return ordered;
}

PageSpec xinjiangSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmXJ", "全国", QSize(883, 692));
    spec.labelObjects[0] = QStringLiteral("label_gcmc");
    spec.labelObjects[1] = QStringLiteral("label_dq");
    spec.labelObjects[2] = QStringLiteral("label_jzmj");
    spec.rows = {{QStringLiteral("label_2"), confirmText("工程类别："), QStringLiteral("comboBox_gclb"), {}},
                 {QStringLiteral("label_7"), confirmText("模板类别："), QStringLiteral("comboBox_mblb"), {confirmText("市场价组价及取费")}}};
    spec.checkedCombos = QStringList{QStringLiteral("comboBox_gclb"), QStringLiteral("comboBox_mblb")};
    spec.categories = [](const KTBModel &model) { return xinjiangCategories(tradeSummaryIds(model)); };
    spec.hideEmptyCategory = true;
    spec.facts << FactSpec{confirmText("工程类别"), Source::Combo, QStringLiteral("comboBox_gclb"), true}
               << FactSpec{confirmText("模板类别"), Source::Combo, QStringLiteral("comboBox_mblb")};
    spec.steps = {Step::Custom, Step::Facts, Step::RegionalFacts, Step::ProjectInfo};
    return spec;
}

QString scrollBarSheet()
{
    return QStringLiteral(
        "QScrollBar:vertical{width:12px;background:rgba(0,0,0,0%);margin:0px,0px,0px,0px;padding-top:0px;"
        "padding-bottom:0px;}"
        "QScrollBar::handle:vertical{margin-right:5px;height:190px;width:7px;background-color:rgb(204,204,204);"
        "border-radius:2px;}"
        "QScrollBar::handle:vertical:hover{width:7px;height:190px;background-color:rgb(204,204,204);border-radius:2px;}"
        "QScrollBar::add-line:vertical, QScrollBar::add-line:vertical:hover{height:0px;width:0px;"
        "border-image:url(:/images/Resources/progressbg.png);subcontrol-position:bottom;}"
        "QScrollBar::sub-line:vertical, QScrollBar::sub-line:vertical:hover{height:0px;width:0px;"
        "border-image:url(:/images/Resources/progressbg.png);subcontrol-position:top;}"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{"
        "border-image:url(:/images/Resources/progressbg.png);margin-left:3px;margin-right:8px;}");
}

PageSpec chongqingSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmCQ", "重庆", QSize(1094, 813));
    spec.rows = {{QStringLiteral("label_5"), confirmText("工程类别："), QStringLiteral("comboBox"),
                  {confirmText("一类"), confirmText("二类"), confirmText("三类"), confirmText("四类")}, true},
                 {QStringLiteral("label_6"), confirmText("工程地点："), QStringLiteral("cmb_Gcdd"),
                  {confirmText("市、区"), confirmText("县城、镇"), confirmText("不在市区、县城镇")}, true}};
    spec.combosRecheck = true;
    spec.noCurrentItems = true;
    spec.areaValidator = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gcdd"), QStringLiteral("comboBox")};
    spec.facts << FactSpec{confirmText("工程类别"), Source::Combo, QStringLiteral("comboBox")}
               << FactSpec{confirmText("工程地点"), Source::Combo, QStringLiteral("cmb_Gcdd")};
    spec.scrollBarSheet = scrollBarSheet();
    // The rates of the bid nodes come before the facts.
    spec.steps = {Step::Custom, Step::Facts, Step::ProjectInfo};
    return spec;
}

PageSpec beijingSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirm", "北京", QSize(1129, 850));
    spec.rows = {{QStringLiteral("label_6"), confirmText("工程地点："), QStringLiteral("cmb_Gcdd"), {}, true}};
    spec.noCurrentItems = true;
    spec.areaValidator = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gcdd")};
    spec.scrollBarSheet = scrollBarSheet();
    spec.steps.clear(); // the page writes itself
    return spec;
}

namespace {

RowSpec catalogueRow(const char *label, const char *text, const char *combo, const QString &query)
{
    RowSpec row{QString::fromLatin1(label), confirmText(text), QString::fromLatin1(combo), {}, true};
    row.catalogueQuery = query;
    return row;
}

QString groupQuery(int group) { return QStringLiteral("select * from RatioCatalog where Group=%1").arg(group); }

FactSpec comboFact(const char *caption, const char *combo)
{
    return FactSpec{confirmText(caption), Source::Combo, QString::fromLatin1(combo)};
}

} // namespace

PageSpec guangdongSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmGD", "", QSize(911, 652));
    spec.fixedBands = true;
    spec.rows = {catalogueRow("label_6", "工程类别：", "cmb_Gclb", groupQuery(0))};
    // Only the floor area and the category re-run the check; the category is not required.
    spec.onlyAreaEdit = true;
    spec.recheckCombos = QStringList{QStringLiteral("cmb_Gclb")};
    spec.noCurrentItems = true;
    spec.facts << comboFact("工程类别", "cmb_Gclb");
    spec.steps = {Step::Facts, Step::ProjectInfo, Step::Ratios};
    return spec;
}

PageSpec hebeiSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmHB", "河北", QSize(911, 652));
    spec.fixedBands = true;
    spec.rows = {catalogueRow("label_6", "工程地点：", "cmb_Gcdd",
                              QStringLiteral("select RatioCatalogID,Description FROM RatioCatalog where Group=1"))};
    spec.combosRecheck = true;
    spec.noCurrentItems = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gcdd")};
    spec.facts << comboFact("工程地点", "cmb_Gcdd");
    spec.steps = {Step::Facts, Step::ProjectInfo, Step::Ratios};
    return spec;
}

PageSpec liaoningSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmLN", "", QSize(911, 652));
    spec.rows = {catalogueRow("label_6", "工程地点：", "cmb_Gcdd", groupQuery(0)),
                 catalogueRow("label_7", "项目划分：", "cmb_Xmhf", groupQuery(1)),
                 catalogueRow("label_8", "工程类别：", "cmb_Gclb", groupQuery(2))};
    spec.combosRecheck = true;
    spec.noCurrentItems = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gcdd")};
    spec.facts << comboFact("工程地点", "cmb_Gcdd") << comboFact("项目划分", "cmb_Xmhf") << comboFact("工程类别", "cmb_Gclb");
    // The bid nodes take the location first; the getter's rows come last.
    spec.steps = {Step::Custom, Step::Facts, Step::ProjectInfo, Step::Ratios};
    return spec;
}

PageSpec yunnanSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmYN", "", QSize(911, 652));
    spec.rows = {catalogueRow("label_6", "工程地点：", "cmb_Gcdd",
                              QStringLiteral("select * from RatioCatalog where Group=0 order by RatioCatalogID"))};
    spec.combosRecheck = true;
    spec.noCurrentItems = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gcdd")};
    spec.facts << comboFact("工程地点", "cmb_Gcdd");
    // The getter's rates come before the facts.
    spec.steps = {Step::Ratios, Step::Facts, Step::ProjectInfo};
    return spec;
}

PageSpec shandongSpec()
{
    PageSpec spec = frameSpec("ViewYGZConfirmSD", "", QSize(911, 652));
    spec.rows = {catalogueRow("label_6", "工程类别：", "cmb_Gclb", groupQuery(0)),
                 catalogueRow("label_7", "工程地点：", "cmb_Gcdd", groupQuery(1))};
    spec.recheckCombos = QStringList{QStringLiteral("cmb_Gclb")};
    spec.noCurrentItems = true;
    spec.checkedCombos = QStringList{QStringLiteral("cmb_Gclb")};
    spec.facts << comboFact("工程类别", "cmb_Gclb") << comboFact("工程地点", "cmb_Gcdd");
    spec.steps = {Step::Facts, Step::ProjectInfo, Step::Ratios};
    return spec;
}

QList<int> xinjiangRateItemIds(const KTBModel &rateModel, int trade, const QString &category)
{
    QList<int> out;
    const KTBTable flb =
        rateModel.isNull() ? KTBTable() : rateModel.findTable(QStringLiteral("DB"), QStringLiteral("FLB"));
    if (flb.isNull())
        return out;
    const QString key = QString::number(trade);
    const int count = flb.recordCount();
    auto parentOf = [&flb](int i, bool *has) {
        const KTBField field = flb.records(i).findField(QStringLiteral("FLBPID"));
        *has = !field.isNull();
        return *has ? field.asInteger() : 0;
    };
    int top = -1;
    for (int i = 0; i < count && top < 0; ++i) {
        const KTBField zydm = flb.records(i).findField(QStringLiteral("ZYDM"));
        if (!zydm.isNull() && zydm.asString() == key)
            top = flb.records(i).asInteger(QStringLiteral("FLBID"));
    }
    if (top < 0)
        return out;
    int parent = top;
    if (!category.isEmpty()) {
        parent = -1;
        for (int i = 0; i < count && parent < 0; ++i) {
            bool has = false;
            if (parentOf(i, &has) == top && has &&
                confirmSpecsText(flb.records(i), "Description") == category)
                parent = flb.records(i).asInteger(QStringLiteral("FLBID"));
        }
        if (parent < 0)
            return out;
    }
    for (int i = 0; i < count; ++i) {
        bool has = false;
        if (parentOf(i, &has) == parent && has)
            out << flb.records(i).asInteger(QStringLiteral("FLBID"));
    }
    return out;
}

int xinjiangProjectRates(const KTBModel &rateModel, const KTBModel &ygzModel, const KTBTable &projectRate,
                         const QString &category)
{
    if (projectRate.isNull() || rateModel.isNull())
        return 0;
    const KTBTable flb = rateModel.findTable(QStringLiteral("DB"), QStringLiteral("FLB"));
    const KTBTable nodes = runQuery(ygzModel, QStringLiteral("select * from BidNode where NodeType=2"));
    if (flb.isNull() || nodes.isNull())
        return 0;
    int appended = 0;
    for (int n = 0; n < nodes.recordCount(); ++n) {
        const KTBRecord node = nodes.records(n);
        const int bidNode = node.asInteger(QStringLiteral("BidNodeID"));
        for (int id : xinjiangRateItemIds(rateModel, node.asInteger(QStringLiteral("TradeSummaryID")), category)) {
            const KTBRecord item = flb.locate(QStringLiteral("FLBID"), QVariant(id));
            const KTBRecord rate = projectRate.newRecord();
            rate.setAsInteger(QStringLiteral("BidNodeID"), bidNode);
            rate.setAsString(QStringLiteral("RateCode"), item.isNull() ? QString() : confirmSpecsText(item, "FYDM"));
            rate.setAsFloat(QStringLiteral("RateZZS"),
                            item.isNull() || item.findField(QStringLiteral("Value")).isNull()
                                ? 0.0
                                : item.asFloat(QStringLiteral("Value")));
            projectRate.append(rate);
            ++appended;
        }
    }
    return appended;
}

int xinjiangTradeRates(const KTBModel &regionalModel, const QString &category)
{
    if (regionalModel.isNull())
        return 0;
    const KTBTable tradeRate = regionalModel.findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
    const QString query = category.isEmpty() ? QString::fromLatin1(kXinjiangPlainQuery)
                                             : QString::fromLatin1(kXinjiangCategoryQuery).arg(category, 0, QLatin1Char(' '));
    return appendTradeRates(runQuery(regionalModel, query), tradeRate);
}

} // namespace ygzconfirm
