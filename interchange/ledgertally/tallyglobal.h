#pragma once
// The table-macro tool's process-wide state: the work folder below the program's folder and the
// run log "Temp/executeInfo.txt".
#include <QString>
#include <QStringList>
#include <stdexcept>

// The tool's own errors; message() is the text that reaches the log.
class ELedgerTally : public std::runtime_error {
public:
    explicit ELedgerTally(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

class TGlobalInfo {
public:
    // Created on first use, freed by Free (the unloading of the extensions).
    static TGlobalInfo *Instance();
    static void Free();

    // The program's folder + the given sub-folder, each ending with "/". The sub-folder names a
    // folder inside the program's folder: an absolute path or a ".." step raises ELedgerTally.
    void SetWorkFolder(const QString &subFolder);
    QString WorkFolder() const { return m_workFolder; }
    // Where the program's own files live; tests point it elsewhere.
    static QString ProgramFolder();
    static void SetProgramFolder(const QString &folder);

private:
    QString m_workFolder;
};

class TRecordManager {
public:
    // collect: lines are kept; saveEachLine: the file is rewritten after every line.
    TRecordManager(const QString &fileName, bool collect, bool saveEachLine);
    // Saves once more.
    ~TRecordManager();
    TRecordManager(const TRecordManager &) = delete;
    TRecordManager &operator=(const TRecordManager &) = delete;

    void Add(const QString &line);
    // Replaces the file with every line so far (GBK, CR LF); failures are ignored.
    void Save() const;
    const QStringList &Lines() const { return m_lines; }
    const QString &FileName() const { return m_fileName; }

    // The program's log: <program folder>/Temp/executeInfo.txt, the folder made when missing.
    static QString DefaultFileName();

private:
    QString m_fileName;
    QStringList m_lines;
    bool m_collect;
    bool m_saveEachLine;
};
