#pragma once
// The binary model stream of layout 2, the random-access form of a model file: one compressed
// schema block per database, one data block per table, and at the end an enciphered model
// schema block whose directory holds the file position of every block, so that chosen
// databases and tables can be loaded alone.
#include "kinterfaceobject.h"
#include <QHash>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class QIODevice;
class CKTBModel;
class CKTBDatabase;
class CKTBTable;

// Positions of one table: inside its database schema record, and in the file.
struct KTBTableDirEntry {
    QString name;
    qint64 schemaBegin = 0;
    qint64 schemaEnd = 0;
    qint32 recordCount = 0;
    qint64 dataBegin = 0;
    qint64 dataEnd = 0;
};

struct KTBDatabaseDirEntry {
    QString name;
    qint64 schemaBlockBegin = 0;
    qint64 schemaBlockEnd = 0;
    // Inside the database schema record: where its closing end byte stands.
    qint64 tableSectionEnd = 0;
    QVector<KTBTableDirEntry> tables;
    // Exact names, the last of equal names wins.
    const KTBTableDirEntry *findTable(const QString &name) const;
};

class CKTBModelStreamBuilder2;

// Writes and reads the directory records of the model schema record.
class CKTBTableInfoStreamBuilder2 {
public:
    explicit CKTBTableInfoStreamBuilder2(bool unicode) : m_unicode(unicode) {}
    void saveToDevice(QIODevice *device, const KTBTableDirEntry &entry);
    KTBTableDirEntry loadFromDevice(QIODevice *device);

private:
    bool m_unicode;
};

class CKTBDBInfoStreamBuilder2 {
public:
    explicit CKTBDBInfoStreamBuilder2(bool unicode) : m_unicode(unicode) {}
    void saveToDevice(QIODevice *device, const KTBDatabaseDirEntry &entry);
    KTBDatabaseDirEntry loadFromDevice(QIODevice *device);

private:
    bool m_unicode;
};

class CKTBDatabaseStreamBuilder2 : public KInterfaceObject {
public:
    CKTBDatabaseStreamBuilder2(bool unicode, CKTBModelStreamBuilder2 *owner) : m_unicode(unicode ? 1 : 0), m_owner(owner) {}
    bool unicode() const { return m_unicode != 0; }

    // The database schema record; entry receives the table positions inside it.
    void saveSchema(QIODevice *device, CKTBDatabase *database, KTBDatabaseDirEntry &entry);
    // selection: null reads every table, else the listed ones through the directory entry.
    void loadSchema(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf,
                    const KTBDatabaseDirEntry *entry = nullptr, const QStringList *selection = nullptr);
    void saveTableData(QIODevice *device, CKTBDatabase *database, CKTBTable *table, bool saveCalcValues,
                       bool useBlocks);
    // The names the block stores must be the database's and the table's.
    void loadTableData(QIODevice *device, CKTBTable *table, bool simpleDataIntf, const QString &databaseName);

private:
    quint8 m_unicode;
    CKTBModelStreamBuilder2 *m_owner;
};

class CKTBModelStreamBuilder2 : public KInterfaceObject {
public:
    explicit CKTBModelStreamBuilder2(bool unicode = true) : m_unicode(unicode ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }

    // The device must be able to seek back.
    void saveToDevice(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks);
    void saveFile(const QString &path, CKTBModel *model, bool saveCalcValues, bool useBlocks);
    // requestedMode -1 keeps the stored mode.
    void loadFromDevice(QIODevice *device, CKTBModel *model, bool simpleDataIntf, int requestedMode,
                        bool delayBuildParser);
    // Database name to table names (empty: the schema of every table and no records); names are
    // matched exactly. The model stays in design mode, its databases and tables in loading mode.
    void loadSelection(QIODevice *device, CKTBModel *model, const QMap<QString, QStringList> &selection);

    const QVector<KTBDatabaseDirEntry> &directory() const { return m_directory; }

    // The device holds the stream of a file and nothing after it, which ends with the model
    // schema block.
    void setWholeStream(bool whole) { m_wholeStream = whole; }

private:
    void saveModelSchema(QIODevice *device, CKTBModel *model, bool saveCalcValues);
    // Answers the stored mode.
    int loadModelSchema(QIODevice *device, CKTBModel *model, qint64 fileSize);
    int readModelBlock(QIODevice *device, CKTBModel *model);

    quint8 m_unicode;
    QVector<KTBDatabaseDirEntry> m_directory;
    bool m_wholeStream = false;
    bool m_calcValues = false; // the stream holds calculated values
    qint64 m_modelBlockAt = 0; // where the model schema block of the stream being read begins
};
