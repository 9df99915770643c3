/*
 * On each project change, finds and loads the project's demonstration model and records whether
 * the load succeeded; the column titles are then read from that model on request.
 */
#include "ygzdemodata.h"
#include "lib/kfilecase.h"
#include <QFileInfo>

YGZDemoData::YGZDemoData() = default;
YGZDemoData::~YGZDemoData() = default;

void YGZDemoData::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    // Cleared before the early returns, so they leave no earlier tables behind.
    m_hasData = false;
    m_model = KTBModel();
    if (!project)
        return;
    const QString folder = project->provinceConfigFolder();
    if (folder.isEmpty())
        return;
    const QString path = klib::findFileIgnoringCase(folder, QStringLiteral("Data.KTB"));
    if (!QFileInfo(path).isFile())
        return;
    m_hasData = loadModelFile(m_model, path, false);
}

QStringList YGZDemoData::zjbfColumnTitles() const
{
    QStringList titles;
    const KTBTable table = m_model.isNull() ? KTBTable() : m_model.findTable(QStringLiteral("DB"), QStringLiteral("ZJBF"));
    if (table.isNull() || table.recordCount() == 0)
        return titles;
    const KTBRecord record = table.records(0);
    const KTBFieldSchemas schemas = table.tableSchema().fieldSchemas();
    // With five fields, indexes 3 and 4 give two titles; with three or fewer the list is empty.
    for (int i = 3; i < schemas.count(); ++i)
        titles << record.asString(schemas.items(i).fieldName());
    return titles;
}
