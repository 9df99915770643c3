// The model's persistence interfaces: which reader or writer of the model file forms each load
// and save reaches, and what the model sets around a load.
#include "ktbmodel.h"
#include "ki18n.h"
#include "kcomstream.h"
#include "kvnxml.h"
#include "kmemorystream.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include "ktbcommandcenter.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbfileforms.h"
#include "ktbmessages.h"
#include "ktbmodelstreams.h"
#include "ktbmodelstreams2.h"
#include "ktbxmldocreader.h"
#include "ktbxmlreader.h"
#include "ktbxmlwriter.h"
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {
// A model of more records is kept compressed while a load runs.
constexpr int kPlainImageRecords = 1000;

bool fewRecords(CKTBTable *table, int &left)
{
    left -= table->recordCount();
    if (left < 0)
        return false;
    CKTBTableSchema *schema = table->schema();
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        if (fs->fieldKind() != fkNestedTable)
            continue;
        for (int r = 0; r < table->recordCount(); ++r)
            if (CKTBTable *nested = table->recordAt(r)->nestedTable(fs))
                if (!fewRecords(nested, left))
                    return false;
    }
    return true;
}

bool holdsFewRecords(CKTBModel *model)
{
    int left = kPlainImageRecords;
    for (CKTBDatabase *database : model->databaseList())
        for (int t = 0; t < database->tableList()->count(); ++t)
            if (!fewRecords(database->tableList()->tableAt(t), left))
                return false;
    return true;
}

// The refusal the streaming reader gives a document, read into a model of its own; empty when it
// takes it.
QString streamingRefusalOf(CKTBModel *model, QIODevice *device)
{
    CKTBModel *scratch = createModel(false, model->engineObj());
    QString refusal;
    try {
        device->seek(0);
        CKTBModelSAXReader::readModelTwoPass(device, scratch, -1);
    } catch (const KVNException &e) {
        refusal = e.message();
    }
    scratch->Release();
    return refusal;
}

// What the file forms need of the model.
class CKTBModelForms : public IKTBModelFormHandler {
public:
    explicit CKTBModelForms(CKTBModel *model) : m_model(model) {}
    // The documents read with the simple-data flag without storing it on the model, and read as
    // the documents of a file that has, or has not, its log beside it.
    CKTBModelForms(CKTBModel *model, bool simpleDataIntf, bool logFileExists)
        : m_model(model), m_simpleDataIntf(simpleDataIntf), m_logFileExists(logFileExists)
    {
    }

    void setSimpleDataIntf(bool value) override
    {
        m_simpleDataIntf = value;
        m_model->storeSimpleDataIntf(value);
    }
    bool forceDocumentReader() const override { return m_model->skipXmlStreamReader(); }
    void setLoading(bool loading) override { m_model->context()->setLoading(loading); }

    void loadBinaryStream1(QIODevice *device, bool simpleDataIntf, int mode, bool delayBuildParser) override
    {
        CKTBModelStreamBuilder builder;
        builder.setWholeStream(true);
        builder.loadFromDevice(device, m_model, simpleDataIntf, mode, delayBuildParser);
    }
    void loadBinaryStream2(QIODevice *device, bool simpleDataIntf, int mode, bool delayBuildParser) override
    {
        CKTBModelStreamBuilder2 builder;
        builder.setWholeStream(true);
        builder.loadFromDevice(device, m_model, simpleDataIntf, mode, delayBuildParser);
    }
    void loadDocument(const KVNXMLDocument &document, int mode, bool delayBuildParser) override
    {
        CKTBModelXMLReader reader(m_simpleDataIntf);
        reader.setLogFileExists(m_logFileExists);
        reader.loadModelFromDocument(document, m_model, mode, delayBuildParser);
    }
    bool takesBatchedDocuments() const override { return true; }
    void loadBatchedDocument(const KTBBatchedDocument &document, int mode, bool delayBuildParser) override
    {
        CKTBModelXMLReader reader(m_simpleDataIntf);
        reader.setLogFileExists(m_logFileExists);
        reader.setRecordItems(document.items());
        reader.loadModelFromDocument(document.document(), m_model, mode, delayBuildParser);
    }
    void loadStreaming(QIODevice *device, int mode, bool delayBuildParser) override
    {
        CKTBModelSAXReader::readModel(device, m_model, mode, delayBuildParser);
    }
    QString streamingRefusal(QIODevice *device) override { return streamingRefusalOf(m_model, device); }
    void saveXml(const QString &path, const XmlSaveOptions &options) override
    {
        ktbSaveModelXmlFile(m_model, path, options.enciphered, options.unicode, options.chunked, options.recordsAsText,
                            options.nestedRecords);
    }
    void saveBinaryStream1(QIODevice *device) override
    {
        CKTBModelStreamBuilder builder;
        builder.setWholeStream(true);
        builder.saveToDevice(device, m_model, true, true);
    }
    void saveBinaryStream2(QIODevice *device) override { CKTBModelStreamBuilder2().saveToDevice(device, m_model, true, true); }

private:
    CKTBModel *m_model;
    bool m_simpleDataIntf = false;
    bool m_logFileExists = false;
};

// Loads record no commands; the earlier state comes back on every exit.
class CommandPause {
public:
    explicit CommandPause(CKTBModel *model) : m_model(model), m_was(model->commandsPaused())
    {
        m_model->setCommandsPaused(true);
    }
    ~CommandPause() { m_model->setCommandsPaused(m_was); }

private:
    CKTBModel *m_model;
    bool m_was;
};

// An existing file open for reading; a missing or unreadable one raises.
std::unique_ptr<QFile> openForLoad(CKTBModel *model, const QString &path)
{
    if (!QFileInfo(path).isFile())
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::FileNotExist), path, model->modelIntf(), KTBCode::Unnumbered);
    std::unique_ptr<QFile> file(new QFile(path));
    if (!file->open(QIODevice::ReadOnly))
        ktbError(file->errorString() + QStringLiteral("\r\n") + path, KTBCode::Unnumbered);
    return file;
}
} // namespace

void CKTBModel::loadKeepingOnFailure(qint64 sourceBytes, const std::function<void()> &load)
{
    // The image is the model's own binary form, the one clone copies a model through: its
    // records as they are while they fill little, compressed beyond.
    KBlockMemoryStream image(QIODevice::ReadWrite);
    bool kept = false;
    try {
        CKTBModelStreamBuilder().saveToDevice(&image, this, true, !holdsFewRecords(this));
        kept = true;
    } catch (const KVNException &) {
        // A model that cannot be written out is loaded without the safety net.
    }
    const int32_t mode = m_mode;
    const QString fileName = m_fileName;
    const bool loadOption = m_loadOption;
    const bool simple = m_simpleDataIntf;
    try {
        KExpansionBudgetScope budget(sourceBytes);
        load();
    } catch (...) {
        if (kept) {
            try {
                CommandPause pause(this);
                image.seek(0);
                CKTBModelStreamBuilder().loadFromDevice(&image, this, simple, -1, false);
                if (m_mode != mode)
                    setMode(mode);
            } catch (...) {
                // The load's own error says more than the restore's.
            }
        }
        m_fileName = fileName;
        m_loadOption = loadOption;
        m_simpleDataIntf = simple;
        throw;
    }
}

void CKTBModel::loadFromDevice(QIODevice *device, bool flag, int32_t extra)
{
    loadKeepingOnFailure(device ? device->size() : 0, [&] {
        m_loadOption = flag;
        CommandPause pause(this);
        CKTBModelForms forms(this);
        loadModelStream(forms, device, flag, extra != 0);
    });
}

void CKTBModel::loadFromStream(IStream *stream, bool flag, int32_t extra)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    loadFromDevice(&device, flag, extra);
}

void CKTBModel::saveToStream(IStream *stream, bool flag)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    CKTBModelStreamBuilder builder;
    builder.setWholeStream(true);
    builder.saveToDevice(&device, this, flag, false);
}

void CKTBModel::saveXmlToStream(IStream *stream, bool a, bool b)
{
    KStreamImpl device(stream, QIODevice::ReadWrite);
    CKTBModelXMLWriter(false, false).saveToDevice(&device, this, a, b);
}

void CKTBModel::loadFromFileEx(const QString &path, int32_t x, int32_t y)
{
    std::unique_ptr<QFile> file = openForLoad(this, path);
    loadKeepingOnFailure(file->size(), [&] {
        m_loadOption = false;
        CommandPause pause(this);
        CKTBModelForms forms(this);
        loadModelStreamInMode(forms, file.get(), x, y != 0);
    });
}

void CKTBModel::loadFromFile(const QString &path, bool flag, int32_t extra)
{
    std::unique_ptr<QFile> file = openForLoad(this, path);
    const QString previous = m_fileName;
    m_fileName = path;
    try {
        loadFromDevice(file.get(), flag, extra);
    } catch (...) {
        m_fileName = previous;
        throw;
    }
}

void CKTBModel::loadFromFile(const QString &path) { loadFromFile(path, false, 0); }

void CKTBModel::saveToFile(const QString &path, bool a, bool b)
{
    m_writeOption = false;
    CKTBModelXMLWriter(true, true).saveToFile(path, this, a, b);
}

void CKTBModel::saveAs(const QString &path, int32_t format)
{
    m_writeOption = false;
    if (format == KTBSavePlainXmlNested)
        m_writeOption = true;
    CKTBModelForms forms(this);
    saveModelAs(forms, path, format);
}

void CKTBModel::loadXmlFile(const QString &path, bool flag)
{
    std::unique_ptr<QFile> file = openForLoad(this, path);
    loadKeepingOnFailure(file->size(), [&] {
        m_loadOption = flag;
        // Read as loadFromFile reads a document, recording no commands, the records a batch at a
        // time on the document reader's road: a whole tree takes many times the file. Binary
        // forms are no XML file, refused by the document reader alone.
        CommandPause pause(this);
        CKTBModelForms forms(this, flag, QFileInfo(QFileInfo(path).absoluteFilePath() + QStringLiteral(".log")).isFile());
        if (loadModelDocument(forms, file.get(), flag))
            return;
        try {
            CKTBModelXMLReader(flag).loadModelFromFile(path, this, false);
        } catch (const KVNException &e) {
            // The document reader keeps no places; the streaming reader says where it refuses.
            if (ktbSaysWhere(e.message()))
                throw;
            QIODevice *document = file.get();
            QIODevice *plain = nullptr;
            std::unique_ptr<QIODevice> expansion;
            if (unpackEncipheredStream(file.get(), plain)) {
                expansion.reset(plain);
                document = plain;
            }
            document->seek(0);
            std::unique_ptr<QIODevice> utf8 = ktbDocumentInUtf8(document);
            if (utf8)
                document = utf8.get();
            const QString placed = ktbRefusalPlaced(e.message(), streamingRefusalOf(this, document));
            if (placed == e.message())
                throw;
            throw KTBException(placed, e.code());
        }
    });
}

void CKTBModel::saveDomToFile(const QString &path, bool flag)
{
    CKTBModelXMLWriter(true, true).saveSchemaToFile(path, this, flag);
}

void CKTBModel::loadBinaryFile(const QString &path, int32_t extra)
{
    if (!QFileInfo(path).isFile())
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::FileNotExist), path, modelIntf(), KTBCode::Unnumbered);
    std::unique_ptr<QIODevice> file(openBinaryModelFile2(path));
    loadKeepingOnFailure(file->size(), [&] {
        CKTBModelStreamBuilder2 builder;
        builder.setWholeStream(true);
        ktbReadBinaryStream(file.get(), [&] { builder.loadFromDevice(file.get(), this, false, -1, extra != 0); });
    });
}

void CKTBModel::loadBinarySelection(const QString &path, const QMap<QString, QStringList> &selection)
{
    if (!QFileInfo(path).isFile())
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::FileNotExist), path, modelIntf(), KTBCode::Unnumbered);
    std::unique_ptr<QIODevice> file(openBinaryModelFile2(path));
    loadKeepingOnFailure(file->size(), [&] {
        CKTBModelStreamBuilder2 builder;
        builder.setWholeStream(true);
        ktbReadBinaryStream(file.get(), [&] { builder.loadSelection(file.get(), this, selection); });
    });
}

IKTBModel *CKTBModel::clone(bool createFlag, bool schemaOnly)
{
    KBlockMemoryStream image(QIODevice::ReadWrite);
    CKTBModelStreamBuilder().saveToDevice(&image, this, true, true);
    image.seek(0);
    CKTBModel *copy = createModel(createFlag, m_engine);
    try {
        if (schemaOnly)
            CKTBModelStreamBuilder().loadSchemaOnly(&image, copy, m_mode);
        else
            // The records come in the source's mode, with the stored values kept when it runs.
            CKTBModelStreamBuilder().loadFromDevice(&image, copy, false, -1, false);
    } catch (...) {
        copy->Release();
        throw;
    }
    return copy->modelIntf();
}
