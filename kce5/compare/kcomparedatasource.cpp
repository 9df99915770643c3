/*
 * Creates and frees the records of one project. The three fixed records last as long as the
 * object, while template tables come from outside, one per kind, and belong to it once added.
 */
#include "compare/kcomparedatasource.h"

#include "global/kglobalfuncs.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QSet>

KKCEDataSource::~KKCEDataSource() = default;

KCompareDataSource::KCompareDataSource()
    : m_strProjID(setUuid())
    , m_pFileData(new KKCEFileData)
    , m_pQueryData(new KQueryKCEData)
    , m_pMatchResult(new KMatchResult)
{
}

KCompareDataSource::~KCompareDataSource()
{
    delete m_pFileData;
    delete m_pQueryData;
    delete m_pMatchResult;
    for (TemplateMap *templates : qAsConst(m_mapTemplates))
        freeTemplates(templates);
}

void KCompareDataSource::freeTemplates(TemplateMap *templates)
{
    if (!templates)
        return;
    // One record may sit under two keys; free each once.
    QSet<KSingleTemplateData *> seen;
    for (KSingleTemplateData *record : qAsConst(*templates))
        if (record && !seen.contains(record)) {
            seen.insert(record);
            delete record;
        }
    delete templates;
}

void KCompareDataSource::addTemplate(int kind, TemplateMap *templates)
{
    // Taking the entry out first means a null table simply removes the kind, and a table that is
    // already stored is put back without being freed.
    TemplateMap *old = m_mapTemplates.take(kind);
    if (old != templates)
        freeTemplates(old);
    if (templates)
        m_mapTemplates.insert(kind, templates);
}
