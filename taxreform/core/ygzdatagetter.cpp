#include "ygzdatagetter.h"
#include "kprofileini.h"
#include "lib/kfilecase.h"
#include "text/kgbkcodec.h"
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <atomic>
#include <cmath>

namespace YGZ {

namespace {

constexpr int kDefaultToolTimeoutMs = 120000;
std::atomic<int> g_toolTimeoutMs{kDefaultToolTimeoutMs};

const QString kScriptModel = QStringLiteral("SQLScript.KTB");

double numberOr0(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

bool readMacroValues(const QString &path, QHash<QString, double> *values, QString *error)
{
    values->clear();
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("表格宏文件 %1 不是文件：请删除同名文件夹后重新计算").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (info.size() > kMaxMacroFileSize) {
        if (error)
            *error = QStringLiteral("表格宏文件 %1 超过 %2 字节：请确认单位工程文件完整后重新计算")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kMaxMacroFileSize);
        return false;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("表格宏文件 %1 无法读取：请确认对工作文件夹有读写权限后重新计算").arg(QDir::toNativeSeparators(path));
        return false;
    }
    probe.close();
    const kprofile::ProfileIni ini(path);
    for (const auto &entry : ini.entries(QStringLiteral("Summary")))
        values->insert(entry.first, numberOr0(entry.second));
    return true;
}

// ---- YGZDataGetter ----

YGZDataGetter::YGZDataGetter(QObject *parent) : QObject(parent) {}

YGZDataGetter::~YGZDataGetter() = default;

int YGZDataGetter::toolTimeout() { return g_toolTimeoutMs.load(); }

void YGZDataGetter::setToolTimeout(int milliseconds)
{
    g_toolTimeoutMs.store(milliseconds > 0 ? milliseconds : kDefaultToolTimeoutMs);
}

QString YGZDataGetter::toolPath() { return YGZProject::applicationFolder() + QStringLiteral("/LedgerTally"); }

QString YGZDataGetter::macroFileName(const QString &unitFile)
{
    return unitFile.left(qMax(0, unitFile.size() - 4)) + QStringLiteral(".txt");
}

void YGZDataGetter::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    qDebug() << "YGZDataGetter:" << message;
    if (project())
        project()->addUnitMessage(m_bidNodeID, message);
}

QString YGZDataGetter::getData(const QString &provinceConfig, const QString &unitFile)
{
    m_error.clear();
    QStringList arguments{provinceConfig, unitFile};
    QString workScript;
    if (project()) {
        const QString source = klib::findFileIgnoringCase(project()->provinceConfigFolder(), kScriptModel);
        if (!project()->provinceConfigFolder().isEmpty() && QFileInfo(source).isFile()) {
            // A fresh copy for every unit: values the tool left for another unit must not count.
            workScript = project()->workFolder() + QLatin1Char('/') + kScriptModel;
            QFile::remove(workScript);
            if (QFile::copy(source, workScript)) {
                arguments << workScript;
            } else {
                fail(QStringLiteral("脚本模型 %1 无法复制到工作文件夹：请确认磁盘空间和写权限后重新计算")
                         .arg(QDir::toNativeSeparators(source)));
                workScript.clear();
            }
        }
    }

    const int timeout = toolTimeout();
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    process.setWorkingDirectory(YGZProject::applicationFolder());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    bool ran = false;
    if (!process.waitForStarted(timeout)) {
        qDebug() << "YGZDataGetter: the tool did not start:" << process.errorString();
        fail(QFileInfo(toolPath()).isFile()
                 ? QStringLiteral("表格宏工具 LedgerTally 无法启动（%1）：请确认它可以执行后重新计算").arg(QDir::toNativeSeparators(toolPath()))
                 : QStringLiteral("找不到表格宏工具 LedgerTally（应在 %1）：请重新安装营改增组件后重新计算")
                       .arg(QDir::toNativeSeparators(toolPath())));
    } else if (!process.waitForFinished(timeout)) {
        process.kill();
        process.waitForFinished(10000);
        fail(QStringLiteral("表格宏工具 LedgerTally 处理 %2 超过 %1 秒，已停止：请确认单位工程文件完整后重新计算")
                 .arg(timeout / 1000.0)
                 .arg(QDir::toNativeSeparators(unitFile)));
    } else if (process.exitStatus() != QProcess::NormalExit) {
        fail(QStringLiteral("表格宏工具 LedgerTally 处理 %1 时异常退出：请确认单位工程文件完整后重新计算")
                 .arg(QDir::toNativeSeparators(unitFile)));
    } else if (process.exitCode() != 0) {
        // The tool's own record of why says more than its code.
        fail(QStringLiteral("表格宏工具 LedgerTally 未能取出 %2 的表格宏（返回 %1，记录见 %3）：请确认省份配置完整后重新计算")
                 .arg(process.exitCode())
                 .arg(QDir::toNativeSeparators(unitFile),
                      QDir::toNativeSeparators(YGZProject::applicationFolder() + QStringLiteral("/Temp/executeInfo.txt"))));
    } else {
        ran = true;
    }

    const QString result = macroFileName(unitFile);
    if (ran) {
        QHash<QString, double> values;
        QString error;
        if (!readMacroValues(result, &values, &error))
            fail(error);
    }
    if (ran && m_bidNodeID != -1 && project() && arguments.size() == 3)
        writeScriptValues(workScript);
    return result;
}

void YGZDataGetter::writeScriptValues(const QString &scriptModel)
{
    KTBModel scripts;
    if (!loadModelFile(scripts, scriptModel, false)) {
        fail(QStringLiteral("表格宏工具写出的脚本模型 %1 无法读取：请确认省份配置完整后重新计算").arg(QDir::toNativeSeparators(scriptModel)));
        return;
    }
    const KTBTable commands = scripts.findTable(QStringLiteral("DB"), QStringLiteral("ScriptCommand"));
    const KTBTable summary = project()->ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    if (commands.isNull() || summary.isNull())
        return;
    const int lines = summary.recordCount();
    for (int i = 0; i < commands.recordCount(); ++i) {
        try {
            const KTBRecord command = commands.records(i);
            if (!command.asBoolean(QStringLiteral("isValid")))
                continue;
            const QString code = command.asString(QStringLiteral("CostCode"));
            const QString field = command.asString(QStringLiteral("FieldName"));
            const double value = numberOr0(command.asString(QStringLiteral("Value")));
            const int rateType = command.asInteger(QStringLiteral("RateType"));
            if (field.isEmpty())
                continue;
            for (int j = 0; j < lines; ++j) {
                const KTBRecord line = summary.records(j);
                if (line.findField(field).isValid() && line.asString(QStringLiteral("CostCode")) == code &&
                    line.asInteger(QStringLiteral("RateType")) == rateType &&
                    line.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID)
                    line.setAsFloat(field, value);
            }
        } catch (const KVNException &e) {
            qDebug() << "YGZDataGetter: script command" << i << "not written:" << e.message();
        }
    }
}

// ---- YGZMacroAlias ----

YGZMacroAlias::YGZMacroAlias() : QObject(nullptr) {}

YGZMacroAlias::~YGZMacroAlias() = default;

void YGZMacroAlias::exec()
{
    if (!QFileInfo(m_macroFile).isFile() || !project())
        return;
    const KTBTable aliases =
        project()->regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("MacroAlias"));
    if (aliases.isNull())
        return;
    if (QFileInfo(m_macroFile).size() > kMaxMacroFileSize) {
        qDebug() << "YGZMacroAlias: macro file too large:" << m_macroFile;
        return;
    }
    const kprofile::ProfileIni ini(m_macroFile);
    // Names compare exactly here; the first key of a name gives its value.
    QHash<QString, QString> values;
    for (const auto &entry : ini.entries(QStringLiteral("Summary")))
        if (!values.contains(entry.first))
            values.insert(entry.first, entry.second);
    QFile file(m_macroFile);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        qDebug() << "YGZMacroAlias: cannot append to" << m_macroFile << file.errorString();
        return;
    }
    // A file without a final line end would join the first alias to its last line.
    if (file.size() > 0 && file.seek(file.size() - 1)) {
        char last = 0;
        if (file.getChar(&last) && last != '\n')
            file.write("\r\n");
    }
    try {
        for (int i = 0; i < aliases.recordCount(); ++i) {
            const KTBRecord row = aliases.records(i);
            const QString name = row.asString(QStringLiteral("Name"));
            const QString alias = row.asString(QStringLiteral("AliasName"));
            const auto found = values.constFind(name);
            if (found == values.constEnd())
                continue;
            // A line end or "=" in the alias would write other keys or groups than its own.
            if (alias.trimmed().isEmpty() || alias.contains(QLatin1Char('=')) || alias.contains(QLatin1Char('\n')) ||
                alias.contains(QLatin1Char('\r')) || alias.trimmed().startsWith(QLatin1Char('[')) ||
                alias.trimmed().startsWith(QLatin1Char(';'))) {
                qDebug() << "YGZMacroAlias: alias name refused:" << alias;
                continue;
            }
            file.write(kgbk::encode(QStringLiteral("%1=%2\r\n").arg(alias, found.value())));
        }
    } catch (const KVNException &e) {
        qDebug() << "YGZMacroAlias:" << e.message();
    }
    file.flush();
    file.close();
}

} // namespace YGZ
