#pragma once
// The table-macro values of one unit project: the getter runs the table-macro tool over the unit's
// model file (with a fresh copy of the province's script model) and writes the script values it
// computed into the fee lines; the alias step adds the regional alias names to the macro file.
#include "ygzproject.h"
#include <QHash>
#include <QObject>
#include <QString>

namespace YGZ {

// The values of group "Summary" of a macro file (keys in GBK through the profile reader; a later
// key of the same name wins; a value that is no number reads as 0). False with the reason when
// the file exists but cannot be read or is larger than any macro file; a missing file is an empty
// set of values.
bool readMacroValues(const QString &path, QHash<QString, double> *values, QString *error = nullptr);
constexpr qint64 kMaxMacroFileSize = 32 * 1024 * 1024;

class YGZDataGetter : public QObject, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit YGZDataGetter(QObject *parent = nullptr);
    ~YGZDataGetter() override;

    void setBidNodeID(int bidNodeID) { m_bidNodeID = bidNodeID; }
    int bidNodeID() const { return m_bidNodeID; }

    // Runs the tool for the unit file and gives the path of its macro file: the unit file without
    // its last four characters, + ".txt". A failure is kept in error() and, with a project
    // linked, recorded on the project for the unit.
    QString getData(const QString &provinceConfig, const QString &unitFile);
    // Why the last getData gave no usable values; empty when the tool ran and its files read.
    QString error() const { return m_error; }

    static QString macroFileName(const QString &unitFile);
    static QString toolPath();
    // How long the tool may run, 120 s unless a host sets another (0 or less restores it).
    static int toolTimeout();
    static void setToolTimeout(int milliseconds);

private:
    void fail(const QString &message);
    void writeScriptValues(const QString &scriptModel);

    int m_bidNodeID = -1;
    QString m_error;
};

class YGZMacroAlias : public QObject, public YGZProjectManagerBase {
    Q_OBJECT
public:
    YGZMacroAlias();
    ~YGZMacroAlias() override;

    void setMacroFile(QString file) { m_macroFile = std::move(file); }
    QString macroFile() const { return m_macroFile; }
    // Appends "alias=value" to the macro file for every alias row whose name is a key of it.
    void exec();

private:
    QString m_macroFile;
};

} // namespace YGZ
