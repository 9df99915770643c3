/*
 * Lays out an application folder on disk and edits fixture descriptions in memory before they are
 * written into one. Both constructors end in setUp, which links the engine first and then adds the
 * template; write, addConfigLibrary and addLedgerTally put more into the same folder. A failed
 * step leaves its reason in m_error, and a later success does not clear it, so isValid stays false
 * from then on.
 */
#include "ktaxreformfixtures.h"
#include "kfixturedescription.h"
#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace ktaxreform {

// m_path is taken from m_dir, so m_dir must stay declared before m_path in the class.
ApplicationFolder::ApplicationFolder(bool withTemplate) : m_path(m_dir.path())
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    setUp(withTemplate);
}

ApplicationFolder::ApplicationFolder(const QString &folder, bool withTemplate) : m_path(QDir(folder).absolutePath())
{
    // The temporary folder that m_dir made on construction is not used here, so it goes at once.
    m_dir.remove();
    if (!QDir().mkpath(m_path)) {
        m_error = QStringLiteral("cannot make ") + m_path;
        return;
    }
    // QFile::link does not replace an existing name, so a second run on the same folder would fail
    // in setUp if the old links stayed.
    QFile::remove(QDir(m_path).filePath(QStringLiteral("libKTBEngine.so")));
    QFile::remove(QDir(m_path).filePath(QStringLiteral("libLibTaxReform.so")));
    setUp(withTemplate);
}

void ApplicationFolder::setUp(bool withTemplate)
{
    const QDir dir(m_path);
    // A missing engine link ends the setup, while the result of the library link below is ignored.
    if (!QFile::link(QStringLiteral(KTR_ENGINE_LIBRARY), dir.filePath(QStringLiteral("libKTBEngine.so")))) {
        m_error = QStringLiteral("cannot link the engine library");
        return;
    }
    // The library itself, for tests that load it as a host does.
    if (QFile::exists(QStringLiteral(KTR_TAXREFORM_LIBRARY)))
        QFile::link(QStringLiteral(KTR_TAXREFORM_LIBRARY), dir.filePath(QStringLiteral("libLibTaxReform.so")));
    if (withTemplate) {
        QFile description(QStringLiteral(KTR_TEMPLATE_DESCRIPTION));
        if (!description.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("cannot read ") + description.fileName();
            return;
        }
        write(QString::fromUtf8(description.readAll()));
    }
}

bool ApplicationFolder::write(const QString &text)
{
    kfixture::Description description;
    QString error;
    if (!description.loadText(text, QStringLiteral("description"), &error) ||
        !description.writeOutputs(m_path, &error)) {
        m_error = error;
        return false;
    }
    return true;
}

bool ApplicationFolder::addConfigLibrary(const QString &name)
{
    const QString target = QDir(m_path).filePath(QStringLiteral("lib") + name + QStringLiteral(".so"));
    // QFile::copy refuses an existing target. A copy per name also gives the dynamic loader
    // separate files; links to one file would count as one library, which reports a single path
    // for itself.
    QFile::remove(target);
    if (!QFile::copy(QStringLiteral(KTR_CONFIG_LIBRARY), target)) {
        m_error = QStringLiteral("cannot copy the configuration library to ") + target;
        return false;
    }
    return true;
}

} // namespace ktaxreform

namespace ktaxreform {

bool ApplicationFolder::addLedgerTally(const QStringList &provinceFolders)
{
    const QString tool = QDir(m_path).filePath(QStringLiteral("LedgerTally"));
    // A tool already in place is kept, so the call can be repeated with further provinces.
    if (!QFileInfo::exists(tool) && !QFile::copy(QStringLiteral(KTR_LEDGERTALLY_PROGRAM), tool)) {
        m_error = QStringLiteral("cannot copy the table-macro tool to ") + tool;
        return false;
    }
    for (const QString &province : provinceFolders) {
        const QString folder = QDir(m_path).filePath(province);
        const QString engine = folder + QStringLiteral("/libKTBEngine.so");
        if (!QDir().mkpath(folder) || (!QFileInfo::exists(engine) && !QFile::link(QStringLiteral(KTR_ENGINE_LIBRARY), engine))) {
            m_error = QStringLiteral("cannot link the engine into ") + folder;
            return false;
        }
    }
    return true;
}

// Qt's JSON values are copies, so each level taken out is put back, from the tables outwards. The
// model must exist with at least one database, because replace(0) needs an element.
void changeTables(QJsonObject &description, const QString &model, const std::function<void(QJsonArray &tables)> &change)
{
    QJsonObject models = description.value(QLatin1String("models")).toObject();
    QJsonObject unit = models.value(model).toObject();
    QJsonArray databases = unit.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    QJsonArray tables = db.value(QLatin1String("tables")).toArray();
    change(tables);
    db.insert(QStringLiteral("tables"), tables);
    databases.replace(0, db);
    unit.insert(QStringLiteral("databases"), databases);
    models.insert(model, unit);
    description.insert(QStringLiteral("models"), models);
}

// Changes each table of that name; with no match the description keeps its content and nothing
// reports it.
void changeTable(QJsonObject &description, const QString &model, const QString &table,
                 const std::function<void(QJsonObject &table)> &change)
{
    changeTables(description, model, [&](QJsonArray &tables) {
        for (int i = 0; i < tables.size(); ++i) {
            QJsonObject t = tables.at(i).toObject();
            if (t.value(QLatin1String("name")).toString() != table)
                continue;
            change(t);
            tables.replace(i, t);
        }
    });
}

} // namespace ktaxreform
