#include "ygzbeijingrates.h"
#include "confirm/confirmframe.h"
#include <QDebug>
#include <QString>

namespace ygzbeijing {

namespace {

KTBTable beijingTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// The first record whose integer field holds the value, else null.
KTBRecord beijingFirst(const KTBModel &model, const char *table, const char *field, int value)
{
    const KTBTable rows = beijingTable(model, table);
    return rows.isNull() ? KTBRecord() : rows.locate(QString::fromLatin1(field), QVariant(value));
}

bool beijingFlag(const KTBRecord &record, const char *name)
{
    if (record.isNull())
        return false;
    const KTBField field = record.findField(QString::fromLatin1(name));
    return !field.isNull() && field.asBoolean();
}

QString beijingNumber(float value) { return QString::number(double(value), 'g', 6); }

// The rate and its percent text of the first record of the query, when there is one.
bool beijingRate(const KTBModel &model, const QString &query, float *rate, QString *percent)
{
    const KTBTable rows = ygzconfirm::runQuery(model, query);
    if (rows.isNull() || rows.recordCount() < 1)
        return false;
    const KTBRecord first = rows.records(0);
    const KTBField value = first.findField(QStringLiteral("Rate"));
    *rate = value.isNull() ? 0.0f : float(value.asFloat());
    const KTBField text = first.findField(QStringLiteral("PercentRate"));
    *percent = text.isNull() ? QString() : text.asString();
    return true;
}

} // namespace

std::pair<bool, bool> evaluateRowNeeds(const KTBModel &model, const QList<int> &categories)
{
    bool eaves = false;
    bool span = false;
    for (int category : categories) {
        const KTBRecord map = beijingFirst(model, "CategoryGLFMap", "UserCategoryID", category);
        if (map.isNull())
            continue;
        const KTBRecord content =
            beijingFirst(model, "GLFContent", "GLFContentID", map.asInteger(QStringLiteral("GLFContentID")));
        eaves = eaves || beijingFlag(content, "needEaves");
        span = span || beijingFlag(content, "needSpan");
    }
    return {eaves, span};
}

int writeTempRates(const KTBModel &model, const QList<int> &trades, int category, int place, float eaves, float span,
                   float floorArea)
{
    const KTBTable tempRate = beijingTable(model, "TempRate");
    if (tempRate.isNull())
        return 0;
    int appended = 0;
    for (int trade : trades) {
        const KTBRecord condition = beijingFirst(model, "RateCondition", "NormTradeID", trade);
        if (condition.isNull())
            continue;
        const KTBRecord rate = tempRate.newRecord();
        lookupSafetyRate(model, condition, rate, category, place, int(floorArea));
        lookupOverheadRate(model, condition, rate, category, eaves, span);
        tempRate.append(rate);
        ++appended;
    }
    return appended;
}

void lookupSafetyRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category, int place,
                      int area)
{
    const int trade = condition.asInteger(QStringLiteral("NormTradeID"));
    rate.setAsInteger(QStringLiteral("NormTradeID"), trade);
    QString query;
    if (!beijingFlag(condition, "needProjType_Safe")) {
        query = beijingFlag(condition, "needPlace_Safe")
                    ? QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (PlaceID=%2)").arg(trade).arg(place)
                    : QStringLiteral("select * from SafeCostRate where NormTradeID=%1").arg(trade);
    } else {
        // Without the category's map or content there is no band to choose: no rate, rather
        // than one of another category.
        const KTBRecord map = beijingFirst(model, "CategorySaftMap", "UserCategoryID", category);
        if (map.isNull())
            return;
        const int content = map.asInteger(QStringLiteral("SaftSGFContentID"));
        const KTBTable contents = beijingTable(model, "SaftSGFContent");
        const KTBRecord needs = contents.isNull() ? KTBRecord() : contents.findByID(content);
        if (needs.isNull())
            return;
        const bool needArea = beijingFlag(needs, "needArea");
        const bool needPlace = beijingFlag(needs, "needPlace");
        if (needArea && needPlace)
            query = QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                   "((%3>minArea) and (%3<maxArea)) and (PlaceID=%4)")
                        .arg(trade).arg(content).arg(area).arg(place);
        else if (needArea)
            query = QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                   "((%3>minArea) and (%3<maxArea)) ")
                        .arg(trade).arg(content).arg(area);
        else if (needPlace)
            query = QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2) and "
                                   "(PlaceID=%3)")
                        .arg(trade).arg(content).arg(place);
        else
            query = QStringLiteral("select * from SafeCostRate where (NormTradeID=%1) and (SaftSGFContentID=%2)")
                        .arg(trade).arg(content);
    }
    float value = 0;
    QString percent;
    if (!beijingRate(model, query, &value, &percent))
        return;
    rate.setAsFloat(QStringLiteral("SafeRate"), double(value));
    rate.setAsString(QStringLiteral("AQWMSGFFL"), percent);
    qDebug() << "安全文明施工费费率:" << beijingNumber(value);
}

void lookupOverheadRate(const KTBModel &model, const KTBRecord &condition, const KTBRecord &rate, int category,
                        float eaves, float span)
{
    const int trade = condition.asInteger(QStringLiteral("NormTradeID"));
    QString query;
    if (!beijingFlag(condition, "needArea_GLF")) {
        query = QStringLiteral("select * from GLFCostRate where NormTradeID=%1").arg(trade);
    } else {
        const KTBRecord map = beijingFirst(model, "CategoryGLFMap", "UserCategoryID", category);
        if (map.isNull())
            return;
        const int content = map.asInteger(QStringLiteral("GLFContentID"));
        const KTBRecord needs = beijingFirst(model, "GLFContent", "GLFContentID", content);
        if (needs.isNull())
            return;
        const bool needSpan = beijingFlag(needs, "needSpan");
        const bool needEaves = beijingFlag(needs, "needEaves");
        const QString spanQuery = QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and (GLFContentID=%2) "
                                                 "and ((%3> minCFkd) and (%3 <= maxCFkd))")
                                      .arg(trade).arg(content).arg(beijingNumber(span));
        if (needSpan && needEaves)
            query = spanQuery + QStringLiteral(" and ((%1>minYG) and (%1<maxYG))").arg(beijingNumber(eaves));
        else if (needSpan)
            query = spanQuery;
        else if (needEaves)
            query = QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and (GLFContentID=%2) and "
                                   "((%3> minYG) and (%3 <= maxYG))")
                        .arg(trade).arg(content).arg(beijingNumber(eaves));
        else
            query = QStringLiteral("select * from GLFCostRate where (NormTradeID=%1) and (GLFContentID=%2)")
                        .arg(trade).arg(content);
    }
    float value = 0;
    QString percent;
    if (!beijingRate(model, query, &value, &percent))
        return;
    rate.setAsFloat(QStringLiteral("OverheadRate"), double(value));
    rate.setAsString(QStringLiteral("QYGLFFL"), percent);
    qDebug() << "管理费费率:" << beijingNumber(value);
}

} // namespace ygzbeijing
