#pragma once
// The sub-model configuration file: an XML document rooted at "o:SubModelInfo" whose element
// names carry the prefixes "o:" (object), "c:" (collection) and "a:" (property). The reader
// accepts every older form of the document; the writer always produces the current one.
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVariant>
#include <cstdint>

class CKTBSubModelInfo;
class CKTBExtPropDefs;
class KTBSubModelParameters;
class KTBSubModelSQLInfos;
class KTBSubModelSQLInfo;
class KTBSubModelTableInfos;
class KTBSubModelTableInfo;
class KTBSubModelFieldInfos;
class KTBSubModelFieldInfo;
class KTBSubModelRuleDefs;
class KTBSubModelReadonlyRuleDefs;

// The version the writer produces, "2.0.9" packed.
int32_t subModelCfgCurrentVersion();

// Stateless: every operation is called on a temporary instance. Read operations accept a null
// element where the element is optional.
class KTBSubModelCfgXML {
public:
    // Raises (code -1, naming the path) for a missing, unreadable or malformed file; the
    // configuration is untouched then.
    void loadFromFile(const QString &path, CKTBSubModelInfo *info);
    // Raises for an existing file that cannot be written; a file that cannot be created is
    // skipped silently.
    void saveToFile(const QString &path, CKTBSubModelInfo *info);

    void readDocument(const QDomDocument &document, CKTBSubModelInfo *info);
    void writeDocument(QDomDocument &document, CKTBSubModelInfo *info);

    void readRoot(const QDomElement &root, CKTBSubModelInfo *info);
    void writeRoot(const QDomElement &root, CKTBSubModelInfo *info);

    void readParameters(const QDomElement &element, KTBSubModelParameters *parameters);
    void writeParameters(const QDomElement &element, KTBSubModelParameters *parameters);

    void readSQLInfos(const QDomElement &element, KTBSubModelSQLInfos *list);
    void writeSQLInfos(const QDomElement &element, KTBSubModelSQLInfos *list);
    void readSQLInfo(const QDomElement &element, KTBSubModelSQLInfo *sqlInfo);
    void writeSQLInfo(const QDomElement &element, KTBSubModelSQLInfo *sqlInfo);

    void readExtPropDefs(const QDomElement &element, CKTBExtPropDefs *defs);
    void writeExtPropDefs(const QDomElement &element, CKTBExtPropDefs *defs);

    void readTableInfos(const QDomElement &element, KTBSubModelTableInfos *tables);
    void writeTableInfos(const QDomElement &element, KTBSubModelTableInfos *tables);
    void readTableInfo(const QDomElement &element, KTBSubModelTableInfo *table);
    void writeTableInfo(const QDomElement &element, KTBSubModelTableInfo *table);

    // Field descriptions (ktbsubmodelfilefields.cpp).
    void readFieldInfos(const QDomElement &element, KTBSubModelFieldInfos *fields);
    void writeFieldInfos(const QDomElement &element, KTBSubModelFieldInfos *fields);
    void readFieldInfo(const QDomElement &element, KTBSubModelFieldInfo *field);
    void writeFieldInfo(const QDomElement &element, KTBSubModelFieldInfo *field);

    void readRuleDefs(const QDomElement &element, KTBSubModelRuleDefs *rules);
    void writeRuleDefs(const QDomElement &element, KTBSubModelRuleDefs *rules);
    void readReadonlyRuleDefs(const QDomElement &element, KTBSubModelReadonlyRuleDefs *rules);
    void writeReadonlyRuleDefs(const QDomElement &element, KTBSubModelReadonlyRuleDefs *rules);
};
