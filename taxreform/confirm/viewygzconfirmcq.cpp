#include "viewygzconfirmcq.h"
#include "confirm/confirmspecs.h"
#include "ktb/ktbquery.h"
#include "kvncommon/kvnfiguretext.h"
#include <QComboBox>
#include <QLineEdit>

ViewYGZConfirmCQ::ViewYGZConfirmCQ(QWidget *parent)
    : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::chongqingSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setCustomStep([this] { writeRates(); });
}

ViewYGZConfirmCQ::~ViewYGZConfirmCQ() = default;

void ViewYGZConfirmCQ::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_manager.setProject(project);
    m_frame->setProject(project);
    // The page's own loading replaces the frame's.
    loadProjectInfo();
    m_frame->updateLook();
}

void ViewYGZConfirmCQ::loadProjectInfo()
{
    m_manager.refresh();
    QString name;
    QString province;
    double area = 0;
    const KTBModel model = m_frame->model();
    const KTBTable info = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    if (!info.isNull() && info.recordCount() > 0) {
        const KTBRecord first = info.records(0);
        name = first.asString(QStringLiteral("ProjectName"));
        province = first.asString(QStringLiteral("Province"));
        area = first.asFloat(QStringLiteral("FloorArea"));
    }
    m_manager.setProjectName(name);
    m_manager.setFloorArea(figureText(area, 2));
    m_manager.setRegion(province);
    m_frame->nameEdit()->setText(m_manager.projectName());
    m_frame->areaEdit()->setText(m_manager.floorArea());
    m_frame->regionEdit()->setText(m_manager.region());
    m_frame->combo(QStringLiteral("cmb_Gcdd"))->setCurrentIndex(0);
    m_frame->combo(QStringLiteral("comboBox"))->setCurrentIndex(0);
}

bool ViewYGZConfirmCQ::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmCQ::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmCQ::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}

void ViewYGZConfirmCQ::writeRates()
{
    m_manager.setProjectName(m_frame->nameEdit()->text());
    m_manager.setFloorArea(m_frame->areaEdit()->text());
    m_manager.setRegion(m_frame->regionEdit()->text());
    m_manager.setCategory(m_frame->combo(QStringLiteral("comboBox"))->currentText());
    m_manager.setLocation(m_frame->combo(QStringLiteral("cmb_Gcdd"))->currentText());
    const KTBModel model = m_frame->model();
    if (model.isNull())
        return;
    const KTBTable tempRate = model.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
    const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    if (tempRate.isNull() || nodes.isNull())
        return;
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        if (node.asInteger(QStringLiteral("NodeType")) == 1)
            continue;
        const int bidNode = node.asInteger(QStringLiteral("BidNodeID"));
        const int trade = node.asInteger(QStringLiteral("NormTradeID"));
        const int dbid = node.asInteger(QStringLiteral("DBID"));
        const KTBTable mapper = ygzconfirm::runQuery(
            model, QStringLiteral("select * from RateMapper where (DBID=%1) and (NormTradeID=%2)").arg(dbid).arg(trade));
        QString mapperName;
        if (!mapper.isNull() && mapper.recordCount() > 0) {
            mapperName = mapper.records(0).asString(QStringLiteral("MapperName"));
        } else {
            const KTBRecord own = nodes.locate(QStringLiteral("BidNodeID"), QVariant(bidNode));
            mapperName = own.isNull() ? QString() : own.asString(QStringLiteral("TradeSummaryDesc"));
        }
        const double rate = m_manager.overheadRate(mapperName);
        node.setAsFloat(QStringLiteral("GLFRate"), rate);
        const KTBRecord record = tempRate.newRecord();
        record.setAsInteger(QStringLiteral("DBID"), dbid);
        record.setAsInteger(QStringLiteral("NormTradeID"), trade);
        record.setAsFloat(QStringLiteral("OverheadRate"), rate / 100);
        record.setAsString(QStringLiteral("QYGLFFL"), figureText(rate, 2));
        tempRate.append(record);
    }
}
