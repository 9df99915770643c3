#pragma once
// The control kinds: which widget classes a kind covers (the class-group file) and which commands
// of a kind need an enabled control (the method-group file). Both are INI files beside the
// program, made from built-in tables and the adapters' registrations, reread after an edit, and
// removed when the last engine of that folder stops. The tables stay in memory when the folder
// cannot be written or a file cannot be read whole.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

struct QMetaObject;

class KATGroupClassFile : public QObject {
    Q_OBJECT
public:
    using Table = QList<QPair<QString, QStringList>>;

    explicit KATGroupClassFile(const QString &path);
    // Removes the file unless another engine of the same folder still runs.
    ~KATGroupClassFile() override;

    QString path() const { return m_path; }
    // Reads the file, or creates it from the built-ins and the registered pairs.
    void reload();
    void addEntry(const QString &section, const QString &key);
    static QDateTime fileTime(const QString &path);
    QStringList sections() const;
    // Section and key both ignoring case.
    bool contains(const QString &section, const QString &key) const;
    QStringList keys(const QString &section) const;
    // Rereads the file when its modification time moved.
    void reloadIfChanged();

    virtual void writeDefaults() = 0;

    // Larger files are refused whole, like unreadable ones.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    // Parses INI text into a table; false when the text is not a complete INI file.
    static bool parseTable(const QByteArray &data, Table &table);

protected:
    // Pairs registered by the adapter sources, added to every newly made table.
    virtual QList<QPair<QString, QString>> registeredPairs() const { return {}; }

private:
    bool writeFile();
    int sectionIndex(const QString &section) const;

    QString m_path;
    QDateTime m_fileTime;
    qint64 m_fileSize = -1;
    Table m_table;
    bool m_fileWritable = false;
};

class KATIniClassGroup : public KATGroupClassFile {
    Q_OBJECT
public:
    // Made at the first call once the application object exists; null before.
    static KATIniClassGroup *instance();
    void writeDefaults() override;
    // Whether an object of the class (or of one of its superclasses) belongs to the kind; every
    // top-level widget is a "form".
    bool belongsTo(const QString &kind, const QString &className, QObject *object);

    // The instance's file sits beside the program; tests make files elsewhere.
    using KATGroupClassFile::KATGroupClassFile;

protected:
    QList<QPair<QString, QString>> registeredPairs() const override;
};

class KATCheckEnabledMethodGroup : public KATGroupClassFile {
    Q_OBJECT
public:
    static KATCheckEnabledMethodGroup *instance();
    void writeDefaults() override;
    using KATGroupClassFile::KATGroupClassFile;
};

namespace kat {

// "Kind:Class;Kind:Class": kept for the class-group file, which receives them when it is made
// (and at once when it exists). Entries without ":" are skipped. Always true.
bool registerClassGroups(const QString &registration);
void releaseClassGroups();
void releaseMethodGroups();

// The lock each engine holds for its program folder, so that the last one removes the files.
QByteArray folderLockName(const QString &folder, qint64 pid);
void holdFolderLock(const QString &folder);
bool otherEngineInFolder(const QString &folder);

void registerBuiltInInterfaces();
bool registerInterface(const QMetaObject *interface);
// The first listed interface of that class name, case-sensitive; null when none.
const QMetaObject *interfaceMetaObjectByName(const QString &name);

} // namespace kat
