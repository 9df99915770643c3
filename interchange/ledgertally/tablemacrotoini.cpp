#include "tablemacrotoini.h"
#include "kprofileini.h"
#include "kqsrepairproxy.h"
#include "ktbengineutils.h"
#include "ktbmacrodefinterfaces.h"
#include "tallyextensions.h"
#include "tallyglobal.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char *kCannotOpen = "无法打开文件，请提供打开此文件的插件!";
// The binary model stream, second layout, which the engine loads fastest.
constexpr int32_t kSaveFormatBinary = 7;

QByteArray readFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ELedgerTally(QStringLiteral("无法读取文件：%1").arg(fileName));
    return f.readAll();
}

KIntfPtr<IKTBModelPersistent> persistenceOf(IKTBModel *model)
{
    KIntfPtr<IKTBModelPersistent> p = queryIntf<IKTBModelPersistent>(model, IID_IKTBModelPersistent);
    if (!p)
        throw ELedgerTally(QStringLiteral("The engine's model offers no persistence"));
    return p;
}

} // namespace

TTableMacroToIni::TTableMacroToIni(TRecordManager *log, TKQSFileRepair *repair) : m_log(log), m_repair(repair) {}

TTableMacroToIni::~TTableMacroToIni() = default;

QString TTableMacroToIni::IniFileName(const QString &modelFile)
{
    const QFileInfo info(modelFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".txt");
}

QString TTableMacroToIni::FormatNumber(double value)
{
    // asprintf keeps the C locale whatever the user's decimal separator is.
    return QString::asprintf("%.15g", value); // no figure rounded: 15 digits, the form's own
}

KTBModelPtr TTableMacroToIni::loadModel(QByteArray &bytes)
{
    KTBModelPtr model = adoptIntf(m_engine->createModel(false, nullptr));
    if (!model)
        throw ELedgerTally(QStringLiteral("The engine created no model"));
    TBytesStreamAdapter *stream = new TBytesStreamAdapter(&bytes);
    try {
        persistenceOf(model.get())->loadFromStream(stream, false, 0);
    } catch (...) {
        stream->Release();
        throw;
    }
    stream->Release();
    return model;
}

bool TTableMacroToIni::Run(const QString &modelFile, const QString &scriptFile)
{
    m_modelFile = modelFile;
    m_ini.reset(new kprofile::ProfileIni(IniFileName(modelFile)));
    m_engine = adoptIntf(LoadKTBEngine(WorkEnginePath()));
    QByteArray bytes = readFile(modelFile);
    if (m_repair) {
        TBytesStreamAdapter *stream = new TBytesStreamAdapter(&bytes);
        try {
            if (m_repair->CheckFile(modelFile, stream))
                m_repair->Repair(modelFile, stream);
        } catch (...) {
            stream->Release();
            throw;
        }
        stream->Release();
    }
    bool ok = true;
    try {
        m_model = loadModel(bytes);
        WriteTableMacros(QStringLiteral("Summary"));
        RunScriptCommands(scriptFile);
    } catch (...) {
        m_log->Add(QString::fromUtf8(kCannotOpen));
        ok = false;
    }
    // The models go before the engine, and both before any plug-in is unloaded.
    m_model.reset();
    m_engine.reset();
    m_ini.reset();
    return ok;
}

void TTableMacroToIni::writeValue(const QString &section, const QString &key, double value)
{
    m_ini->writeString(section, key, FormatNumber(value));
    m_ini->save();
}

void TTableMacroToIni::WriteTableMacros(const QString &tableName)
{
    KTBTablePtr table = ktbf::tableByName(m_model.get(), QStringLiteral("BusinessDB"), tableName);
    if (!table) {
        m_log->Add(QStringLiteral("表不存在：") + tableName);
        return;
    }
    KTBTableSchemaPtr schema = adoptIntf(table->tableSchema());
    KIntfPtr<IKTBCustomMacroDefs> macros = adoptIntf(schema->customMacroDefs());
    for (int i = 0; macros && i < macros->count(); ++i) {
        KIntfPtr<IKTBCustomMacroDef> macro = adoptIntf(macros->items(i));
        if (!macro->expression().toLower().contains(QLatin1String(".sum")))
            continue;
        const QString code = macro->code();
        double value = 0;
        try {
            KIntfPtr<IKXPData> data = adoptIntf(table->evalExpr(code));
            if (!data)
                throw ELedgerTally(code);
            value = data->asFloat();
        } catch (...) {
            m_log->Add(QStringLiteral("计算错误：") + tableName + QStringLiteral(":Code") + code + QStringLiteral("Error"));
            continue;
        }
        writeValue(tableName, code, value);
    }

    KIntfPtr<IKTBKeyValueMacroDef> keyValue = adoptIntf(schema->keyValueMacroDef());
    QString keyField = keyValue ? keyValue->codeFieldName() : QString();
    const QString valueField = keyValue ? keyValue->valueFieldName() : QString();
    const QStringList related = schema->keyValueMacroFriendTableNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : related) {
        KTBTablePtr rows = ktbf::tableByName(m_model.get(), QStringLiteral("BusinessDB"), name.trimmed());
        if (!rows)
            continue;
        for (int r = 0; r < rows->recordCount(); ++r) {
            KTBRecordPtr record = ktbf::recordAt(rows.get(), r);
            if (!ktbf::fieldByName(record.get(), keyField)) {
                KTBFieldPtr second = record->fieldCount() > 1 ? adoptIntf(record->fields(1)) : KTBFieldPtr();
                if (!second)
                    continue;
                keyField = second->fieldName();
            }
            KTBFieldPtr valueOf = ktbf::fieldByName(record.get(), valueField);
            if (!valueOf)
                continue;
            const QString key = ktbf::fieldByName(record.get(), keyField)->asString();
            double value = 0;
            try {
                value = valueOf->asFloat();
            } catch (...) {
                value = 0;
            }
            if (!key.isEmpty())
                writeValue(tableName, key, value);
        }
    }
}

void TTableMacroToIni::RunScriptCommands(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    QByteArray bytes = readFile(fileName);
    KTBModelPtr scripts = loadModel(bytes);
    KTBTablePtr table = ktbf::tableByName(scripts.get(), QStringLiteral("DB"), QStringLiteral("ScriptCommand"));
    if (!table)
        return;
    for (int r = 0; r < table->recordCount(); ++r) {
        KTBRecordPtr record = ktbf::recordAt(table.get(), r);
        if (!record->asBoolean(QStringLiteral("isValid")))
            continue;
        const QString statement = record->asString(QStringLiteral("SQLScript"));
        QString result = QStringLiteral("0");
        try {
            KTBTablePtr answer = adoptIntf(m_model->executeSQL(statement, false));
            if (answer && answer->recordCount() > 0) {
                KTBRecordPtr first = ktbf::recordAt(answer.get(), 0);
                KTBFieldPtr field = adoptIntf(first->fields(0));
                result = FormatNumber(field->asFloat());
            }
        } catch (...) {
            // A failing script leaves "0".
        }
        record->setAsString(QStringLiteral("value"), result);
    }
    persistenceOf(scripts.get())->saveAs(fileName, kSaveFormatBinary);
}
