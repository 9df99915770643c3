#pragma once
// Application folders for the tax-reform library's tests: a temporary folder holding a link to
// the engine the build made, the template "YGZ/YGZ.ktb" from the kit's description, and whatever
// a test adds (province folders, configuration libraries with their archives) from descriptions.
// In one process the first engine loaded serves every later folder, so every folder links the
// same engine library.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace ktaxreform {

class ApplicationFolder {
public:
    // Without the template when withTemplate is false.
    explicit ApplicationFolder(bool withTemplate = true);
    // In a folder that stays (made when missing), for a demonstration outside the tests.
    ApplicationFolder(const QString &folder, bool withTemplate);
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // Writes every output of a fixture description (tests/support/fixtures/README.md) below the
    // folder: models, zip archives, texts.
    bool write(const QString &description);
    // Puts the test configuration library into the folder as lib<name>.so; it unpacks <name>.zip
    // from the same folder.
    bool addConfigLibrary(const QString &name);
    // Copies the table-macro tool the build made into the folder (it takes its own folder from
    // its file, so a link would not do) and links the engine into each province folder, which
    // the tool loads it from.
    bool addLedgerTally(const QStringList &provinceFolders);

private:
    void setUp(bool withTemplate);
    QTemporaryDir m_dir;
    QString m_path;
    QString m_error;
};

// The demonstration application folder of make run: the engine, the template with the Beijing
// and Chongqing rows (beijingTemplate) and the fee rates of its trades (CostRateSales), the
// Beijing 2012 norm database where the rate manager looks for it by default, the Beijing
// configuration library with the fee files of the Beijing conversion, the Chongqing one with its
// scripts, the Chongqing fee files, and the table-macro tool. False with the reason in error.
bool writeDemonstrationFolder(const QString &folder, QString *error);

// A fixture description with the tables of its model of this name (those of its first database)
// changed by `change`; the same for the one table of this name.
void changeTables(QJsonObject &description, const QString &model, const std::function<void(QJsonArray &tables)> &change);
void changeTable(QJsonObject &description, const QString &model, const QString &table,
                 const std::function<void(QJsonObject &table)> &change);

} // namespace ktaxreform
