#pragma once
// The run of the table-macro tool: the sum macros of a pricing model's "Summary" table and the
// key/value rows of its related tables into "<model folder>/<model name>.txt", then the stored
// query scripts of a script-command model against the pricing model.
#include "ktbfacade.h"
#include <QString>
#include <memory>

class TRecordManager;
class TKQSFileRepair;
namespace kprofile {
class ProfileIni;
}

class TTableMacroToIni {
public:
    // log receives the run's lines; repair, when given, checks and repairs the model first.
    TTableMacroToIni(TRecordManager *log, TKQSFileRepair *repair = nullptr);
    ~TTableMacroToIni();
    TTableMacroToIni(const TTableMacroToIni &) = delete;
    TTableMacroToIni &operator=(const TTableMacroToIni &) = delete;

    // False when the model could not be loaded, or the macro or script step raised (logged).
    // Errors of the engine's loading or of the repair pass to the caller.
    bool Run(const QString &modelFile, const QString &scriptFile);
    void WriteTableMacros(const QString &tableName);
    void RunScriptCommands(const QString &fileName);

    // The model's folder + its name without the last extension + ".txt".
    static QString IniFileName(const QString &modelFile);
    // The general form with up to 15 significant digits, always with ".".
    static QString FormatNumber(double value);

private:
    void writeValue(const QString &section, const QString &key, double value);
    KTBModelPtr loadModel(QByteArray &bytes);

    TRecordManager *m_log;
    TKQSFileRepair *m_repair;
    QString m_modelFile;
    std::unique_ptr<kprofile::ProfileIni> m_ini;
    KTBEnginePtr m_engine;
    KTBModelPtr m_model;
};
