/*
 * Converts a sub-model configuration between its XML file and the object tree under
 * CKTBSubModelInfo. Loading checks the raw bytes, builds a document tree, reads that into a
 * scratch object and only then into the caller's; saving builds the whole document before the
 * atomic save starts. The read methods each fill one object from one element and pass child
 * collections on, and the write methods mirror them. The stored version is the shared state:
 * readRoot and readTableInfos put the document's version on the objects before descending, nested
 * readers choose element names by it, and both set the current version when done.
 */
#include "ktbsubmodelfile.h"
#include "ksavefile.h"
#include "kdomhelpers.h"
#include "ki18n.h"
#include "ksysfuncs.h"
#include "ktbenums.h"
#include "ktbextprops.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodelrules.h"
#include "ktbsubmodeltables.h"
#include "ktextfuncs.h"
#include "kxmlcheck.h"
#include "kxpinterfaces.h"
#include <QDomNode>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QXmlStreamReader>

namespace {

// Written as the root's Version and, in packed form, set as the version of everything that has
// just been read. A change to the written form needs a new value here and a matching threshold in
// the readers, since they choose between forms by the stored version.
const char *const kCurrentVersionText = "2.0.9";
const char *const kFileUnreadable = "SubModelInfo configuration file %s cannot be read";
const char *const kFileMalformed = "SubModelInfo configuration file %s is not a well-formed XML document";
const char *const kFileUnwritable = "SubModelInfo configuration file %s cannot be written";

// Legitimate files nest about six levels deep; far deeper input only risks the stack of the
// recursive document tree.
const int kMaxElementDepth = 256;

int32_t versionOf(const char *text)
{
    return evaluateVersion(QString::fromLatin1(text));
}

// Thresholds for the readers' comparisons, each evaluated on its first call and then kept. The
// comparisons work on packed numbers because plain text order would put 2.0.10 before 2.0.9.
int32_t version203() { static const int32_t v = versionOf("2.0.3"); return v; }
int32_t version206() { static const int32_t v = versionOf("2.0.6"); return v; }
int32_t version208() { static const int32_t v = versionOf("2.0.8"); return v; }
int32_t version209() { static const int32_t v = versionOf("2.0.9"); return v; }

QString s(const char *latin1) { return QString::fromLatin1(latin1); }

QString attrOrEmpty(const QDomElement &element, const char *name)
{
    return readStrFromXMLAttr(element, s(name), QString());
}

// The version stored in the configuration that owns a collection; the current one when the
// collection stands alone.
int32_t documentVersionOf(CKTBSubModelInfo *info)
{
    return info ? info->version() : subModelCfgCurrentVersion();
}

// A table's own elements follow the version of the whole configuration, two owners up, and not the
// one stored on the table collection, which governs the field descriptions. If either owner is
// missing, the table counts as current.
int32_t documentVersionOf(KTBSubModelTableInfo *table)
{
    KTBSubModelTableInfos *tables = table ? table->owner() : nullptr;
    return documentVersionOf(tables ? tables->owner() : nullptr);
}

// "SubModelCfgVersion" of the element, else its "Version", else its parent's "Version".
int32_t tableCollectionVersion(const QDomElement &element)
{
    // The first attribute found wins. With Version 2.0.9 on the root and 2.0.5 on the collection
    // the result is 2.0.5; a collection with neither attribute takes the root's 2.0.9. With no
    // attribute anywhere the result is 0, not the current version.
    if (element.hasAttribute(s("SubModelCfgVersion")))
        return evaluateVersion(element.attribute(s("SubModelCfgVersion")));
    if (element.hasAttribute(s("Version")))
        return evaluateVersion(element.attribute(s("Version")));
    const QDomElement parent = element.parentNode().toElement();
    if (!parent.isNull() && parent.hasAttribute(s("Version")))
        return evaluateVersion(parent.attribute(s("Version")));
    return 0;
}

QString joinList(const QStringList &items, const QString &separator) { return items.join(separator); }

void setElementText(const QDomElement &element, const QString &text)
{
    // A QDomElement is a handle to a shared node, so the non-const copy changes the document
    // itself. The text is appended, so text that the element already has stays in front of it.
    QDomElement e = element;
    e.appendChild(e.ownerDocument().createTextNode(text));
}

void readRuleItems(const QDomElement &element, KTBSubModelRuleDef *rule)
{
    // Shared by the ordinary and the read-only rules; readReadonlyRuleDefs adds the field
    // constraint afterwards. All four properties are assigned, with an empty string as the default
    // for a missing element, so nothing from an earlier read remains.
    rule->setName(readStrFromXMLNode(element, s("a:Name"), QString()));
    rule->setConstraint(readStrFromXMLNode(element, s("a:Constraint"), QString()));
    rule->setConstraintErrMsg(readStrFromXMLNode(element, s("a:ConstraintErrMsg"), QString()));
    rule->setRemark(readStrFromXMLNode(element, s("a:Remark"), QString()));
}

QDomElement writeRuleItems(const QDomElement &element, KTBSubModelRuleDef *rule)
{
    // The new element is returned so that writeReadonlyRuleDefs can put its extra property into
    // the same o:RuleDef.
    const QDomElement item = addChild(element, s("o:RuleDef"));
    writeStrToXMLNode(item, s("a:Name"), rule->name(), QString());
    writeStrToXMLNode(item, s("a:Constraint"), rule->constraint(), QString());
    writeStrToXMLNode(item, s("a:ConstraintErrMsg"), rule->constraintErrMsg(), QString());
    writeStrToXMLNode(item, s("a:Remark"), rule->remark(), QString());
    return item;
}

// Every version text the read would evaluate, checked before the configuration is emptied.
void checkVersions(const QDomElement &root)
{
    // The results are dropped: the calls only give a bad version text the chance to raise here.
    // Going through tableCollectionVersion makes sure that the attribute tested is the very one
    // readTableInfos will evaluate later.
    if (root.hasAttribute(s("Version")))
        evaluateVersion(root.attribute(s("Version")));
    const QDomElement tables = findChildNode(root, s("c:TableInfos"));
    if (!tables.isNull())
        tableCollectionVersion(tables);
}

// Rejects text the stream reader finds malformed or nested beyond reason.
bool isAcceptableXML(const QByteArray &bytes)
{
    // Walks the tokens one at a time with nothing but a counter, so deep nesting costs no stack
    // here, unlike in the document tree that is built afterwards.
    QXmlStreamReader reader(bytes);
    reader.setNamespaceProcessing(false); // the prefixes are plain parts of the names
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root counts as level 1: an element at level 256 passes, and one at level 257
            // ends the check at once.
            if (++depth > kMaxElementDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // atEnd() also becomes true after a parse error, so leaving the loop does not yet mean that
    // the text was well-formed.
    return !reader.hasError();
}

} // namespace

int32_t subModelCfgCurrentVersion()
{
    static const int32_t version = versionOf(kCurrentVersionText);
    return version;
}

// ---- file ----

void KTBSubModelCfgXML::loadFromFile(const QString &path, CKTBSubModelInfo *info)
{
    if (!fileExists(path))
        ktbErrorFmt(getKTBi18nStr(KTBMsg::SubModelInfoFileMissing), path, -1);
    // Reading needs no write access: a read-only configuration file is still a configuration.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ktbErrorFmt(getKTBi18nStr(kFileUnreadable), path, -1);
    const QByteArray bytes = file.readAll();
    file.close();
    QDomDocument document;
    // The order of the two tests matters: the stream check has to reject deep nesting before
    // setContent builds the tree. Passing false turns namespace processing off, so names keep
    // their prefix, as in c:TableInfos, and match the lookups below.
    if (!isAcceptableXML(bytes) || !document.setContent(withWideCharReferencesResolved(bytes), false))
        ktbErrorFmt(getKTBi18nStr(kFileMalformed), path, -1);
    readDocument(document, info);
}

void KTBSubModelCfgXML::saveToFile(const QString &path, CKTBSubModelInfo *info)
{
    // Only an existing file is tested for write access; a path with no file yet goes straight on
    // to the save.
    const QFileInfo fileInfo(path);
    if (fileInfo.exists() && !fileInfo.isWritable())
        ktbErrorFmt(getKTBi18nStr(KTBMsg::FileReadOnly), path, -1);
    // The document is complete before the save begins, so an error raised while it is being built
    // leaves an existing file alone.
    QDomDocument document = createXMLDocument();
    writeDocument(document, info);
    saveFileAtomically(path, [&](QIODevice *file) {
        QTextStream stream(file);
        stream.setCodec("UTF-8");
        document.save(stream, 4);
        // QTextStream buffers its output. Without the flush a failed write might not show in the
        // status yet, and the check below would come too early.
        stream.flush();
        if (stream.status() != QTextStream::Ok)
            ktbErrorFmt(getKTBi18nStr(kFileUnwritable), path, -1);
    });
}

// ---- document and root ----

void KTBSubModelCfgXML::readDocument(const QDomDocument &document, CKTBSubModelInfo *info)
{
    const QDomElement root = document.documentElement();
    // A document without a root has nothing to try out; readRoot below then just empties the
    // configuration.
    if (!root.isNull()) {
        // A trial read into a scratch object finds whatever the content raises, so that a bad
        // document leaves the configuration as it was.
        auto *trial = new CKTBSubModelInfo(info->engine());
        // This reference holds the scratch object for the length of the read. It is given back
        // exactly once on either way out, and an exception still travels on to the caller.
        trial->AddRef();
        try {
            readRoot(root, trial);
        } catch (...) {
            trial->Release();
            throw;
        }
        trial->Release();
    }
    // The same element is read a second time, now into the caller's object; nothing is copied over
    // from the scratch object.
    readRoot(root, info);
}

void KTBSubModelCfgXML::writeDocument(QDomDocument &document, CKTBSubModelInfo *info)
{
    // A root that is already there is reused under whatever name it has; o:SubModelInfo is created
    // only for a document that has none.
    QDomElement root = document.documentElement();
    if (root.isNull()) {
        root = document.createElement(s("o:SubModelInfo"));
        document.appendChild(root);
    }
    writeRoot(root, info);
}

void KTBSubModelCfgXML::readRoot(const QDomElement &root, CKTBSubModelInfo *info)
{
    if (!root.isNull())
        checkVersions(root);

    // Everything is emptied first because the steps below fill only what the document contains; an
    // ID or a collection missing from it would otherwise keep its old content. With a null root
    // the method ends after this and leaves the version as it was.
    info->setID(QString());
    info->extPropDefs()->clear();
    info->parameters()->clear();
    info->preSQLInfos()->clear();
    info->tableInfos()->clear();
    info->postSQLInfos()->clear();
    if (root.isNull())
        return;

    // A missing Version gives 0. The value goes onto the object before any collection is read,
    // because readParameters and readTableInfo fetch it from there through documentVersionOf; set
    // later, they would choose their element names by a stale version.
    const int32_t version = root.hasAttribute(s("Version")) ? evaluateVersion(root.attribute(s("Version"))) : 0;
    info->setVersion(version);
    if (root.hasAttribute(s("ID")))
        info->setID(root.attribute(s("ID")));

    QDomElement element = findChildNode(root, s("c:Parameters"));
    if (!element.isNull())
        readParameters(element, info->parameters());
    // A document of version 0 keeps these statements under c:SQLInfos; with any other version the
    // name is c:PreSQLInfos.
    element = findChildNode(root, version != 0 ? s("c:PreSQLInfos") : s("c:SQLInfos"));
    if (!element.isNull())
        readSQLInfos(element, info->preSQLInfos());
    element = findChildNode(root, s("c:TableInfos"));
    if (!element.isNull())
        readTableInfos(element, info->tableInfos());
    element = findChildNode(root, s("c:PostSQLInfos"));
    if (!element.isNull())
        readSQLInfos(element, info->postSQLInfos());
    element = findChildNode(root, s("c:ExtPropDefs"));
    if (!element.isNull())
        readExtPropDefs(element, info->extPropDefs());
    // Once everything is read the objects no longer depend on the document's form, so the
    // configuration is marked current. This has to stay the last step, as the readers above still
    // need the old value.
    info->setVersion(subModelCfgCurrentVersion());
}

void KTBSubModelCfgXML::writeRoot(const QDomElement &root, CKTBSubModelInfo *info)
{
    // The old content goes first so that writing into a reused root does not add a second copy of
    // each collection. Empty collections get no element, and readRoot leaves a collection empty
    // when its element is missing.
    clearNodes(root);
    QDomElement r = root;
    r.setAttribute(s("Version"), s(kCurrentVersionText));
    writeStrToXMLAttr(root, s("ID"), info->ID(), QString());
    if (info->parameters()->count() > 0)
        writeParameters(addChild(root, s("c:Parameters")), info->parameters());
    if (info->preSQLInfos()->count() > 0)
        writeSQLInfos(addChild(root, s("c:PreSQLInfos")), info->preSQLInfos());
    if (info->tableInfos()->count() > 0)
        writeTableInfos(addChild(root, s("c:TableInfos")), info->tableInfos());
    if (info->postSQLInfos()->count() > 0)
        writeSQLInfos(addChild(root, s("c:PostSQLInfos")), info->postSQLInfos());
    if (info->extPropDefs()->count() > 0)
        writeExtPropDefs(addChild(root, s("c:ExtPropDefs")), info->extPropDefs());
}

// ---- parameters ----

void KTBSubModelCfgXML::readParameters(const QDomElement &element, KTBSubModelParameters *parameters)
{
    parameters->clear();
    // From 2.0.3 on the values are attributes such as Code, before that child elements such as
    // a:Code. A SubModelCfgVersion attribute on the collection selects the attribute form whatever
    // the configuration's version is, by its presence alone; its value is not looked at here.
    const bool attributeForm = documentVersionOf(parameters->owner()) >= version203()
                               || element.hasAttribute(s("SubModelCfgVersion"));
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement member = node.toElement();
        if (member.isNull())
            continue;
        const QString code = attributeForm ? attrOrEmpty(member, "Code")
                                           : readStrFromXMLNode(member, s("a:Code"), QString());
        // A parameter without a code is dropped before an object is made for it, and the remaining
        // ones still load.
        if (code.isEmpty())
            continue;
        const QString typeName = attributeForm ? attrOrEmpty(member, "DataType")
                                               : readStrFromXMLNode(member, s("a:DataType"), QString());
        auto *parameter = new KTBSubModelParameter(parameters, code, strToExprDataType(typeName));
        parameters->add(parameter);
        // A missing value and an empty one are kept apart: a missing one leaves the new
        // parameter's value untouched, while an empty one is assigned as an empty string.
        bool hasValue = false;
        QString value;
        if (attributeForm) {
            hasValue = member.hasAttribute(s("Value"));
            value = member.attribute(s("Value"));
        } else {
            const QDomElement child = findChildNode(member, s("a:Value"));
            hasValue = !child.isNull();
            value = child.text();
        }
        if (hasValue && parameter->value())
            parameter->value()->setAsString(value);
    }
}

void KTBSubModelCfgXML::writeParameters(const QDomElement &element, KTBSubModelParameters *parameters)
{
    clearNodes(element);
    for (int32_t i = 0; i < parameters->count(); ++i) {
        KTBSubModelParameter *parameter = parameters->item(i);
        const QDomElement member = addChild(element, s("o:Parameter"));
        writeStrToXMLAttr(member, s("Code"), parameter->code(), QString());
        writeStrToXMLAttr(member, s("DataType"), exprDataTypeToStr(parameter->dataType()), QString());
        // A null value gets no Value attribute, so that readParameters does not turn it into an
        // empty string.
        IKXPData *value = parameter->value();
        if (value && !value->isNull())
            writeStrToXMLAttr(member, s("Value"), value->asString(), QString());
    }
}

// ---- SQL statements ----

void KTBSubModelCfgXML::readSQLInfos(const QDomElement &element, KTBSubModelSQLInfos *list)
{
    list->clear();
    // Child elements are taken in document order whatever their tag is, so each one yields an
    // entry even if it is not named o:SQLInfo.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        readSQLInfo(child, list->add());
}

void KTBSubModelCfgXML::writeSQLInfos(const QDomElement &element, KTBSubModelSQLInfos *list)
{
    clearNodes(element);
    for (int32_t i = 0; i < list->count(); ++i)
        writeSQLInfo(addChild(element, s("o:SQLInfo")), list->item(i));
}

void KTBSubModelCfgXML::readSQLInfo(const QDomElement &element, KTBSubModelSQLInfo *sqlInfo)
{
    if (element.hasAttribute(s("Description")))
        sqlInfo->setDescription(element.attribute(s("Description")));
    // The statement may sit in a nested a:SelectSQLText or directly in the element. The nested
    // form is recognised by its presence, not by the version; writeSQLInfo produces the direct
    // form.
    const QDomElement select = findChildNode(element, s("a:SelectSQLText"));
    sqlInfo->setSQLText(select.isNull() ? element.text() : select.text());
}

void KTBSubModelCfgXML::writeSQLInfo(const QDomElement &element, KTBSubModelSQLInfo *sqlInfo)
{
    clearNodes(element);
    writeStrToXMLAttr(element, s("Description"), sqlInfo->description(), QString());
    setElementText(element, sqlInfo->SQLText());
}

// ---- extended property definitions ----

void KTBSubModelCfgXML::readExtPropDefs(const QDomElement &element, CKTBExtPropDefs *defs)
{
    defs->clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        // The qualified call selects the base class's insert even if the derived class has one of
        // its own. Inserting at count() appends, and the code is set only afterwards, so
        // buildCodeCache has to wait until the loop has finished.
        CKVNExtPropDef *def = defs->CKVNExtPropDefs::insert(defs->count());
        def->setCode(attrOrEmpty(child, "Code"));
        def->setValue(attrOrEmpty(child, "Value"));
    }
    defs->buildCodeCache();
}

void KTBSubModelCfgXML::writeExtPropDefs(const QDomElement &element, CKTBExtPropDefs *defs)
{
    // Appends without clearing, so the element should arrive empty, like the one writeRoot has
    // just added.
    for (int32_t i = 0; i < defs->count(); ++i) {
        CKVNExtPropDef *def = defs->itemAt(i);
        const QDomElement member = addChild(element, s("o:ExtPropDef"));
        writeStrToXMLAttr(member, s("Code"), def->code(), QString());
        writeStrToXMLAttr(member, s("Value"), def->value(), QString());
    }
}

// ---- table descriptions ----

void KTBSubModelCfgXML::readTableInfos(const QDomElement &element, KTBSubModelTableInfos *tables)
{
    tables->clear();
    // The version must be set before the loop: readFieldInfo asks this collection for it through
    // subModelFieldFormVersion, while readTableInfo goes by the configuration's version. The two
    // can differ when the collection carries an attribute of its own.
    tables->setVersion(tableCollectionVersion(element));
    if (element.hasAttribute(s("ForceForeignKey")))
        tables->setForceForeignKey(readBoolFromXMLAttr(element, s("ForceForeignKey"), false));
    // Tables are added with empty names first, because readTableInfo finds the version through the
    // table's owner; it then fills in the names itself.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        readTableInfo(child, tables->add(QString(), QString()));
    tables->setVersion(subModelCfgCurrentVersion());
}

void KTBSubModelCfgXML::writeTableInfos(const QDomElement &element, KTBSubModelTableInfos *tables)
{
    // No version is written on the collection. On reading, tableCollectionVersion falls back to
    // the one that writeRoot puts on the root.
    clearNodes(element);
    if (tables->forceForeignKey())
        writeBoolToXMLAttr(element, s("ForceForeignKey"), true, false);
    for (int i = 0; i < tables->count(); ++i)
        writeTableInfo(addChild(element, s("o:TableInfo")), tables->item(i));
}

void KTBSubModelCfgXML::readTableInfo(const QDomElement &element, KTBSubModelTableInfo *table)
{
    const int32_t version = documentVersionOf(table);
    // Lists are stored as one string joined with the table's own separator, so reading and writing
    // both have to take it from listSeparator().
    const QString separator = table->listSeparator();
    auto text = [&element](const char *name) { return readStrFromXMLNode(element, s(name), QString()); };
    auto list = [&](const char *name) { return splitString(text(name), separator); };

    // From 2.0.6 on one source name and one result name replace the separate database and table
    // elements. a:ResultTableName occurs in both forms but goes to a different setter in each.
    if (version >= version206()) {
        table->setSourceTableName(text("a:SourceTableName"));
        table->setResultTableName(text("a:ResultTableName"));
    } else {
        table->setDatabaseName(text("a:DatabaseName"));
        table->setResultDatabaseName(text("a:ResultDatabaseName"));
        table->setTableName(text("a:TableName"));
        table->setStoredResultTableName(text("a:ResultTableName"));
    }

    // From 2.0.8 on the names lose their Table prefix, so a:TableCatalog becomes a:Catalog, and
    // the extended properties move from a:GetSubModelExtProps to a:ExtPropDefs. The smallest key
    // is read as 64 bits in the newer form and as an int in the older; both default to 1, the
    // value writeTableInfo also uses.
    if (version >= version208()) {
        table->setDisplayName(text("a:DisplayName"));
        table->setAliasName(text("a:AliasName"));
        table->setCatalog(text("a:Catalog"));
        table->setPrimaryKeyMinVal(QVariant(readInt64FromXMLNode(element, s("a:PrimaryKeyMinVal"), 1)));
        table->setExtData(text("a:ExtData"));
        table->extPropDefs()->setText(text("a:ExtPropDefs"));
    } else {
        table->setDisplayName(text("a:TableDisplayName"));
        table->setAliasName(text("a:TableAliasName"));
        table->setCatalog(text("a:TableCatalog"));
        table->setPrimaryKeyMinVal(QVariant(readIntFromXMLNode(element, s("a:TablePrimaryKeyMinVal"), 1)));
        table->setExtData(text("a:TableExtData"));
        table->extPropDefs()->setText(text("a:GetSubModelExtProps"));
    }

    table->setFromSelect(text("a:FromSelect"));
    // The flag defaults here must equal those in writeTableInfo, true for the first two and false
    // for the others. Changing one side alone would alter the meaning of documents in which the
    // element is absent.
    table->setCommandEnable(readBoolFromXMLNode(element, s("a:CommandEnable"), true));
    table->setApplyUpdateEnable(readBoolFromXMLNode(element, s("a:ApplyUpdateEnable"), true));
    table->setIsPropTable(readBoolFromXMLNode(element, s("a:IsPropTable"), false));
    table->setSortFieldNames(list("a:SortFieldNames"));
    table->setDiscardMacroDefs(readBoolFromXMLNode(element, s("a:DiscardMacroDefs"), false));
    table->setIsIntersectionSet(readBoolFromXMLNode(element, s("a:IsIntersectionSet"), false));
    // tableName() depends on the names set above, so this test cannot move further up. A
    // description without a table name takes no filter settings, and writeTableInfo applies the
    // same test.
    if (!table->tableName().isEmpty()) {
        table->setFilter(text("a:Filter"));
        table->setFilterByMasterFieldNames(list("a:FilterByMasterFieldNames"));
        // The element was renamed at 2.0.9: a 2.0.8 document supplies the same property through
        // a:FilterByDetailFieldNames.
        table->setFilterMasterFieldNames(
            list(version >= version209() ? "a:FilterMasterFieldNames" : "a:FilterByDetailFieldNames"));
    }

    // A missing collection is cleared rather than skipped, so a table that already held fields
    // ends up with just what the document describes. The rule lists below follow the same pattern.
    const QDomElement fields = findChildNode(element, s("c:FieldInfos"));
    if (fields.isNull())
        table->fieldInfos()->clear();
    else
        readFieldInfos(fields, table->fieldInfos());

    struct RuleList {
        const char *name;
        KTBSubModelRuleDefs *rules;
    };
    // These four lists share one type and one element layout, so a small table of names drives the
    // loop. Read-only rules carry a further field constraint and have a collection type of their
    // own, and are therefore handled separately.
    const RuleList ruleLists[] = {{"c:InsertRuleDefs", table->insertRuleDefs()},
                                  {"c:DeleteRuleDefs", table->deleteRuleDefs()},
                                  {"c:MoveRuleDefs", table->moveRuleDefs()},
                                  {"c:ModifyRuleDefs", table->modifyRuleDefs()}};
    for (const RuleList &ruleList : ruleLists) {
        const QDomElement rules = findChildNode(element, s(ruleList.name));
        if (rules.isNull())
            ruleList.rules->clear();
        else
            readRuleDefs(rules, ruleList.rules);
    }
    const QDomElement readonlyRules = findChildNode(element, s("c:ReadonlyRuleDefs"));
    if (readonlyRules.isNull())
        table->readonlyRuleDefs()->clear();
    else
        readReadonlyRuleDefs(readonlyRules, table->readonlyRuleDefs());
}

void KTBSubModelCfgXML::writeTableInfo(const QDomElement &element, KTBSubModelTableInfo *table)
{
    const QString separator = table->listSeparator();
    auto text = [&element](const char *name, const QString &value) {
        writeStrToXMLNode(element, s(name), value, QString());
    };
    auto flag = [&element](const char *name, bool value, bool defaultValue) {
        writeBoolToXMLNode(element, s(name), value, defaultValue);
    };

    const QString sourceName = table->sourceTableName();
    text("a:SourceTableName", sourceName);
    // The default passed here is the source name, where the other texts pass an empty string.
    writeStrToXMLNode(element, s("a:ResultTableName"), table->resultFullName(), sourceName);
    text("a:FromSelect", table->fromSelect());
    text("a:DisplayName", table->displayName());
    text("a:AliasName", table->aliasName());
    text("a:Catalog", table->catalog());
    writeInt64ToXMLNode(element, s("a:PrimaryKeyMinVal"), table->primaryKeyMinVal().toLongLong(), 1);
    text("a:ExtData", table->extData());
    text("a:ExtPropDefs", table->extPropDefs()->text());
    flag("a:CommandEnable", table->commandEnable(), true);
    flag("a:ApplyUpdateEnable", table->applyUpdateEnable(), true);
    flag("a:IsPropTable", table->isPropTable(), false);
    text("a:SortFieldNames", joinList(table->sortFieldNames(), separator));
    flag("a:DiscardMacroDefs", table->discardMacroDefs(), false);
    flag("a:IsIntersectionSet", table->isIntersectionSet(), false);
    // The same condition as in readTableInfo: filter settings written without a table name would
    // be ignored on reading.
    if (!table->tableName().isEmpty()) {
        text("a:Filter", table->filter());
        const QStringList byMaster = table->filterByMasterFieldNames();
        if (!byMaster.isEmpty())
            text("a:FilterByMasterFieldNames", joinList(byMaster, separator));
        const QStringList master = table->filterMasterFieldNames();
        if (!master.isEmpty())
            text("a:FilterMasterFieldNames", joinList(master, separator));
    }

    if (table->fieldInfos()->count() > 0)
        writeFieldInfos(addChild(element, s("c:FieldInfos")), table->fieldInfos());

    struct RuleList {
        const char *name;
        KTBSubModelRuleDefs *rules;
    };
    // The names must match the list in readTableInfo. Only a list with entries gets an element,
    // since a missing one is read back as empty.
    const RuleList ruleLists[] = {{"c:InsertRuleDefs", table->insertRuleDefs()},
                                  {"c:DeleteRuleDefs", table->deleteRuleDefs()},
                                  {"c:MoveRuleDefs", table->moveRuleDefs()},
                                  {"c:ModifyRuleDefs", table->modifyRuleDefs()}};
    for (const RuleList &ruleList : ruleLists) {
        if (ruleList.rules->count() > 0)
            writeRuleDefs(addChild(element, s(ruleList.name)), ruleList.rules);
    }
    if (table->readonlyRuleDefs()->count() > 0)
        writeReadonlyRuleDefs(addChild(element, s("c:ReadonlyRuleDefs")), table->readonlyRuleDefs());
}

// ---- rule definitions ----

void KTBSubModelCfgXML::readRuleDefs(const QDomElement &element, KTBSubModelRuleDefs *rules)
{
    rules->clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        readRuleItems(child, rules->add());
}

void KTBSubModelCfgXML::writeRuleDefs(const QDomElement &element, KTBSubModelRuleDefs *rules)
{
    // Appends without clearing, like writeExtPropDefs; writeTableInfo passes an element it has
    // just added.
    for (int i = 0; i < rules->count(); ++i)
        writeRuleItems(element, rules->item(i));
}

void KTBSubModelCfgXML::readReadonlyRuleDefs(const QDomElement &element, KTBSubModelReadonlyRuleDefs *rules)
{
    rules->clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        KTBSubModelReadonlyRuleDef *rule = rules->add();
        // The shared reader treats the rule as a plain KTBSubModelRuleDef; the field constraint is
        // the one property it does not know and is read on its own.
        readRuleItems(child, rule);
        rule->setFieldConstraint(readStrFromXMLNode(child, s("a:FieldConstraint"), QString()));
    }
}

void KTBSubModelCfgXML::writeReadonlyRuleDefs(const QDomElement &element, KTBSubModelReadonlyRuleDefs *rules)
{
    for (int i = 0; i < rules->count(); ++i) {
        KTBSubModelReadonlyRuleDef *rule = rules->item(i);
        const QDomElement item = writeRuleItems(element, rule);
        writeStrToXMLNode(item, s("a:FieldConstraint"), rule->fieldConstraint(), QString());
    }
}
