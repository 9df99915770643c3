#pragma once
// One conversion's project: its pricing files, its work folder, the conversion model copied from
// the template, the province configuration with its regional special model; and the one function
// through which the library loads model files.
#include "ktb/ktb.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// Loads the model file into a new model of the engine of the application folder and gives it to
// the caller (the old handle goes whatever happens); the flag goes to both options of the load.
// False, with the engine's message in the debug log (and in *reason), when the engine refuses the
// file; the model then holds the new, unloaded model (a null model when there is no engine).
bool loadModelFile(KTBModel &model, const QString &path, bool flag, QString *reason = nullptr);

// A fee file holds a few hundred fee lines, a few hundred kilobytes; the engine's document reader
// needs some twelve times a file's size, so a larger one is refused unread.
constexpr qint64 maxFeeFileSize = qint64(8) << 20;
// loadModelFile with the flag set, for a fee file: false, with the reason in the debug log and in
// *reason, for a file above maxFeeFileSize too.
bool loadFeeModelFile(KTBModel &model, const QString &path, QString *reason = nullptr);
// The text a caller shows for a fee file that did not load: its name and the reason.
QString feeFileFailure(const QString &path, const QString &reason);

class YGZProject : public QObject {
    Q_OBJECT
public:
    explicit YGZProject(QObject *parent = nullptr);
    ~YGZProject() override;

    // The folder the library's files lie in: the program's folder unless a host set another.
    static QString applicationFolder();
    // For a host (or a test) whose template, engine and configurations lie elsewhere; empty
    // restores the program's folder.
    static void setApplicationFolder(const QString &folder);
    static QString createUuid();
    // A configuration name from the model chooses a library and a folder: it must be a plain
    // folder name (not empty, no separator, no "..").
    static bool isPlainFolderName(const QString &name);

    QString uuid() const { return m_uuid; }
    void setFiles(const QStringList &files) { m_files = files; }
    QStringList files() const { return m_files; }

    QString workFolder() const;
    QString ygzModelPath() const;
    QString templatePath() const;
    // Makes the work folder, copies the template into it and loads the conversion model; nothing
    // without files.
    void prepareWorkFolder();

    KTBModel ygzModel() const { return m_ygzModel; }
    KTBModel regionalSpecialModel() const { return m_regionalSpecialModel; }
    QString province() const;
    int provinceIndex() const;
    static int provinceIndexOf(const QString &province);

    // Unpacks the configuration library of the name when there is one and gives the folder name
    // to use; the name itself without a library; empty for a name that is no plain folder name.
    QString extractConfig(const QString &name);
    // The configuration folder of a name, ending in "/"; empty for a name that is no plain
    // folder name.
    QString configFolderPath(const QString &name) const;
    void loadProvinceConfig(const QString &folder);
    QString provinceConfigFolder() const { return m_provinceConfigFolder; }
    // The user's words for a fee file the conversion needs and cannot find: its name, where it
    // should be (the configuration library that should have unpacked it, or the folder), and what
    // to do.
    QString missingFeeFile(const QString &path) const;
    QString extractedConfigFolder() const { return m_extractedConfigFolder; }

    // What keeps the conversion from starting, for the user: what is missing and where it was
    // looked for (two texts); empty while nothing does. The first problem found is kept.
    void setStartProblem(const QString &what, const QString &where);
    QStringList startProblem() const { return m_startProblem; }

    // Failures of single unit projects (bid node, message), in the order they happened; the
    // conversion goes on without their values and the end of the run reports them.
    void addUnitMessage(int bidNodeID, const QString &message) { m_unitMessages.append(qMakePair(bidNodeID, message)); }
    QList<QPair<int, QString>> unitMessages() const { return m_unitMessages; }
    void setUnitMessages(const QList<QPair<int, QString>> &messages) { m_unitMessages = messages; }

    void setValue(int key, const QString &value) { m_values.insert(key, value); }
    QString value(int key) const { return m_values.value(key); }

    // Releases both models and removes the folders this project made.
    void clear();

private:
    QString m_uuid;
    QStringList m_files;
    QString m_provinceConfigFolder;
    KTBModel m_regionalSpecialModel;
    KTBModel m_ygzModel;
    QHash<int, QString> m_values;
    QList<QPair<int, QString>> m_unitMessages;
    QStringList m_startProblem;
    QString m_extractedConfigFolder;
    QString m_configLibrary; // the configuration library that unpacked into that folder
    mutable QString m_workBase; // the folder the work folder lies in, chosen at first use
    bool m_madeWorkFolder = false;
    bool m_madeConfigFolder = false;
};

// The mix-in through which an object reaches the current project; it does not own it.
class YGZProjectManagerBase {
public:
    YGZProjectManagerBase() = default;
    virtual ~YGZProjectManagerBase();
    virtual YGZProject *project() const { return m_project; }
    virtual void setProject(YGZProject *project) { m_project = project; }

private:
    YGZProject *m_project = nullptr;
};
