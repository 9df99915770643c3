/*
 * Keeps two tables of sections and keys, one from kinds to widget classes and one from kinds to
 * commands, each mirrored in an INI file. instance() takes the folder lock, builds the object and
 * calls reload(), which reads the file or creates it from the defaults plus the registered pairs.
 * addEntry() is the way pairs enter a table outside parsing, and it writes the file through once
 * that file is known to be writable. Class registrations wait in a list of their own, so they can
 * come before the group object exists and outlast its release. The same source also holds the list
 * of command interfaces looked up by class name.
 */
#include "katclassgroup.h"
#include "katinterfaces.h"
#include "katlog.h"
#include "katsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWidget>

#include <unistd.h>

namespace {

// Each row is a kind and one class it covers; rows of the same kind end up as keys of one section,
// in this order.
const char *const kClassTable[][2] = {
    {"Button", "QPushButton"}, {"Button", "QToolButton"}, {"Button", "QToolBoxButton"}, {"Button", "KATWinButton"},
    {"Label", "QLabel"}, {"Label", "KATWinStatic"},
    {"Grid", "QTableView"}, {"Grid", "QTableWidget"}, {"Grid", "QGridLayout"},
    {"PopupMenu", "PopupMenu"}, {"ToolBar", "QToolBar"},
    {"Menu", "QAction"}, {"Menu", "QMenu"},
    {"ListView", "QListView"}, {"ListView", "QListWidget"},
    {"TreeView", "QTreeView"}, {"TreeView", "QTreeWidget"},
    {"PageControl", "QTabWidget"}, {"CheckBox", "QCheckBox"}, {"RadioButton", "QRadioButton"},
    {"ComboBox", "QComboBox"}, {"ComboBox", "KATWinComboBox"}, {"ToolKit", "KATToolKit"},
    {"Edit", "QLineEdit"}, {"Edit", "QDateEdit"}, {"Edit", "QDateTimeEdit"}, {"Edit", "QTextEdit"},
    {"Edit", "QPlainTextEdit"}, {"Edit", "QSpinBox"}, {"Edit", "QDoubleSpinBox"}, {"Edit", "KATWinEdit"},
    {"Edit", "QCalendarWidget"}, {"Edit", "QSlider"},
    {"Form", "QDialog"}, {"Form", "QMainWindow"}, {"Form", "QMessageBox"}, {"Form", "KATWinForm"},
    {"Form", "QDockWidget"}, {"Form", "QFileDialog"}, {"Form", "QMdiSubWindow"},
    {"StatusBar", "QStatusBar"}, {"GroupBox", "QGroupBox"},
};

// Rows are a kind and a command name. Lookups ignore case, so "Dblclick" and "DblClick" are the
// same command.
const char *const kMethodTable[][2] = {
    {"Button", "Click"}, {"CheckBox", "Click"}, {"CheckBox", "MouseDown"},
    {"CheckListBox", "Check"}, {"CheckListBox", "Click"}, {"CheckListBox", "Dblclick"}, {"CheckListBox", "Select"},
    {"ComboBox", "Select"}, {"ComboBox", "SetText"}, {"Edit", "SetText"}, {"Label", "Click"},
    {"ListBox", "Click"}, {"ListBox", "Dblclick"}, {"ListBox", "Select"},
    {"ListView", "Click"}, {"ListView", "Dblclick"}, {"ListView", "Select"},
    {"OutlookBar", "Select"}, {"PageControl", "Select"}, {"PopupMenu", "Click"}, {"RadioButton", "Click"},
    {"ToolBar", "Select"}, {"TreeView", "Click"}, {"TreeView", "DblClick"}, {"TreeView", "SetCheck"},
    {"TreeView", "SetText"},
};

QList<QPair<QString, QString>> &pendingPairs()
{
    // Built at the first call, so a registration running during static initialisation finds a
    // ready list whatever the order of the source files.
    static QList<QPair<QString, QString>> pairs;
    return pairs;
}

KATIniClassGroup *g_classGroup = nullptr;
KATCheckEnabledMethodGroup *g_methodGroup = nullptr;

bool containsIgnoringCase(const QStringList &list, const QString &text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

QString folderOf(const QString &path)
{
    // Must give the same folder text that instance() locked, because the lock name is a hash of
    // that text; links are not resolved.
    return QFileInfo(path).absolutePath();
}

} // namespace

KATGroupClassFile::KATGroupClassFile(const QString &path) : m_path(path) {}

KATGroupClassFile::~KATGroupClassFile()
{
    // A file that could not be read or written leaves m_fileWritable false and is not removed, so
    // a damaged file stays for its editor to repair.
    if (m_fileWritable && !kat::otherEngineInFolder(folderOf(m_path)))
        QFile::remove(m_path);
}

QDateTime KATGroupClassFile::fileTime(const QString &path)
{
    return QFileInfo(path).lastModified();
}

int KATGroupClassFile::sectionIndex(const QString &section) const
{
    // Sections are looked up ignoring case: "form" finds the section "Form".
    for (int i = 0; i < m_table.size(); ++i)
        if (m_table.at(i).first.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList KATGroupClassFile::sections() const
{
    QStringList names;
    for (const auto &section : m_table)
        names << section.first;
    return names;
}

QStringList KATGroupClassFile::keys(const QString &section) const
{
    const int i = sectionIndex(section);
    return i < 0 ? QStringList() : m_table.at(i).second;
}

bool KATGroupClassFile::contains(const QString &section, const QString &key) const
{
    return containsIgnoringCase(keys(section), key);
}

void KATGroupClassFile::addEntry(const QString &section, const QString &key)
{
    int i = sectionIndex(section);
    if (i < 0) {
        m_table.append({section, {}});
        i = m_table.size() - 1;
    }
    // A key differing only in case counts as present, and returning here also spares a needless
    // write of the file.
    if (containsIgnoringCase(m_table.at(i).second, key))
        return;
    m_table[i].second.append(key);
    // False while reload() fills a new table, which keeps the defaults from causing one write per
    // row.
    if (m_fileWritable)
        writeFile();
}

namespace {

// INI text: "[section]" lines and "key=" lines; comments and blank lines skipped. Keys and
// section names are taken as written (no escapes beyond what this writer produces).
QByteArray iniText(const KATGroupClassFile::Table &table)
{
    QByteArray text;
    // The kind "Form" with the class "QDialog" becomes "[Form]", "QDialog=" and a blank line; the
    // value side stays empty.
    for (const auto &section : table) {
        text += '[' + section.first.toUtf8() + "]\n";
        for (const QString &key : section.second)
            text += key.toUtf8() + "=\n";
        text += '\n';
    }
    return text;
}

} // namespace

// Clears the table first and may leave it partly filled on failure, so reload() parses into a
// local table and copies it over on success. A key line needs a section above it; text after "="
// is ignored.
bool KATGroupClassFile::parseTable(const QByteArray &data, Table &table)
{
    table.clear();
    if (data.size() > kMaxFileSize)
        return false;
    const QList<QByteArray> lines = data.split('\n');
    for (QByteArray line : lines) {
        // Trimming also drops a carriage return, so files with Windows line ends parse too.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Three characters is the shortest valid header, such as "[a]"; "[]" fails the whole
            // text.
            if (!line.endsWith(']') || line.size() < 3)
                return false;
            table.append({QString::fromUtf8(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        const int eq = line.indexOf('=');
        // Refuses a line without "=", one with an empty key such as "=x", and a key before the
        // first section.
        if (eq <= 0 || table.isEmpty())
            return false;
        const QString key = QString::fromUtf8(line.left(eq).trimmed());
        if (!containsIgnoringCase(table.last().second, key))
            table.last().second.append(key);
    }
    return true;
}

bool KATGroupClassFile::writeFile()
{
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves the
    // previous file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(iniText(m_table));
    if (!file.commit())
        return false;
    // Remembering the time and size of our own write keeps reloadIfChanged() from taking it for an
    // outside edit.
    m_fileTime = fileTime(m_path);
    m_fileSize = QFileInfo(m_path).size();
    return true;
}

// Has three outcomes: a readable file replaces the table, an unreadable one leaves the current
// table in use, and a missing one is made anew from the defaults. The registered pairs are added
// whenever a table is newly filled.
void KATGroupClassFile::reload()
{
    const bool exists = QFileInfo::exists(m_path);
    if (exists) {
        QFile file(m_path);
        Table read;
        // The size is tested before reading, so an oversized file is not loaded into memory.
        const bool small = file.size() <= kMaxFileSize;
        if (small && file.open(QIODevice::ReadOnly) && parseTable(file.readAll(), read)) {
            m_table = read;
            m_fileTime = fileTime(m_path);
    m_fileSize = QFileInfo(m_path).size();
            // Set before the pairs are added, so a pair missing from the file is written back to
            // it at once.
            m_fileWritable = true;
            // The registered pairs are added to an edited file too.
            for (const auto &pair : registeredPairs())
                addEntry(pair.first, pair.second);
            return;
        }
        KATLog::instance().error(QStringLiteral("The group file %1 cannot be read; the built-in table is used").arg(m_path));
        m_fileWritable = false;
        // The stamp of the unreadable file is kept as well; otherwise every reloadIfChanged()
        // would read it and log the error again.
        m_fileTime = fileTime(m_path);
    m_fileSize = QFileInfo(m_path).size();
        // Empty at the first load. Later failures keep the last good table, and since
        // m_fileWritable is false the user's file is not overwritten.
        if (m_table.isEmpty()) {
            writeDefaults();
            for (const auto &pair : registeredPairs())
                addEntry(pair.first, pair.second);
        }
        return;
    }
    m_table.clear();
    // Off until the table is complete, so the whole of it goes out in the single writeFile()
    // below.
    m_fileWritable = false;
    writeDefaults();
    for (const auto &pair : registeredPairs())
        addEntry(pair.first, pair.second);
    m_fileWritable = writeFile();
    if (!m_fileWritable)
        KATLog::instance().error(QStringLiteral("The group file %1 cannot be written; the tables are kept in memory").arg(m_path));
}

void KATGroupClassFile::reloadIfChanged()
{
    const QFileInfo info(m_path);
    // The size catches an edit that leaves the modification time unchanged. A deleted file is not
    // recreated here; the table in memory goes on serving.
    if (info.exists() && (info.lastModified() != m_fileTime || info.size() != m_fileSize))
        reload();
}

KATIniClassGroup *KATIniClassGroup::instance()
{
    // Never before the application object: without it the program folder is unknown.
    if (!g_classGroup && qApp) {
        const QString folder = kat::groupFileFolder();
        // Taken before the file is made, so that an engine stopping in the same folder can see
        // this one and leave the files alone.
        kat::holdFolderLock(folder);
        g_classGroup = new KATIniClassGroup(folder + QStringLiteral("/KATEngine.classgroup.ini"));
        g_classGroup->reload();
    }
    return g_classGroup;
}

void KATIniClassGroup::writeDefaults()
{
    for (const auto &row : kClassTable)
        addEntry(QLatin1String(row[0]), QLatin1String(row[1]));
}

QList<QPair<QString, QString>> KATIniClassGroup::registeredPairs() const
{
    return pendingPairs();
}

// Tries the caller's class name, then the window rule for forms, then the superclasses. With a
// null object the name alone decides.
bool KATIniClassGroup::belongsTo(const QString &kind, const QString &className, QObject *object)
{
    reloadIfChanged();
    const QStringList classes = keys(kind);
    if (containsIgnoringCase(classes, className))
        return true;
    if (kind.toLower() == QLatin1String("form") && object && object->isWidgetType()
        && static_cast<QWidget *>(object)->isWindow())
        return true;
    if (!object)
        return false;
    // Starts above the object's own class, for which className stands. A class derived from
    // QLineEdit is found as "Edit" at its first superclass.
    for (const QMetaObject *m = object->metaObject()->superClass(); m; m = m->superClass())
        if (containsIgnoringCase(classes, QLatin1String(m->className())))
            return true;
    return false;
}

KATCheckEnabledMethodGroup *KATCheckEnabledMethodGroup::instance()
{
    if (!g_methodGroup && qApp) {
        const QString folder = kat::groupFileFolder();
        kat::holdFolderLock(folder);
        g_methodGroup = new KATCheckEnabledMethodGroup(folder + QStringLiteral("/KATEngine.methodgroup.ini"));
        g_methodGroup->reload();
    }
    return g_methodGroup;
}

void KATCheckEnabledMethodGroup::writeDefaults()
{
    for (const auto &row : kMethodTable)
        addEntry(QLatin1String(row[0]), QLatin1String(row[1]));
}

namespace kat {

bool registerClassGroups(const QString &registration)
{
    const QStringList parts = registration.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Split at the first colon, so "Edit:ns::Field" gives the kind "Edit" and the class
        // "ns::Field".
        const QPair<QString, QString> pair(part.left(colon), part.mid(colon + 1));
        if (!pendingPairs().contains(pair))
            pendingPairs().append(pair);
        // Reads the pointer instead of calling instance(), so registering a pair does not create
        // the group.
        if (g_classGroup)
            g_classGroup->addEntry(pair.first, pair.second);
    }
    return true;
}

// The pointer is cleared so that a later instance() builds a fresh group, which gets the pending
// pairs again.
void releaseClassGroups()
{
    delete g_classGroup;
    g_classGroup = nullptr;
}

void releaseMethodGroups()
{
    delete g_methodGroup;
    g_methodGroup = nullptr;
}

QByteArray folderLockName(const QString &folder, qint64 pid)
{
    // cleanPath() makes "/opt/app/" and "/opt/app" hash alike; 16 hex digits keep the name short,
    // and the process id gives each engine its own lock.
    const QByteArray hash = QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return "KATEngine.folder." + hash + '.' + QByteArray::number(pid);
}

void holdFolderLock(const QString &folder)
{
    holdNamedMutex(folderLockName(folder, ::getpid()));
}

bool otherEngineInFolder(const QString &folder)
{
    const qint64 self = ::getpid();
    // Lock names contain a process id, so the running processes are listed and the name each would
    // hold is tested. Entries that are not numbers are skipped.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid != self && namedMutexExists(folderLockName(folder, pid)))
            return true;
    }
    return false;
}

namespace {

QList<const QMetaObject *> &interfaceList()
{
    static QList<const QMetaObject *> list;
    return list;
}

} // namespace

void registerBuiltInInterfaces()
{
    // Once only, whoever starts first: the engine or a test.
    for (const QMetaObject *m : commandInterfaceList())
        registerInterface(m);
}

bool registerInterface(const QMetaObject *interface)
{
    // Compares pointers, so registering the same interface again adds nothing and returns false.
    if (!interface || interfaceList().contains(interface))
        return false;
    interfaceList().append(interface);
    return true;
}

const QMetaObject *interfaceMetaObjectByName(const QString &name)
{
    for (const QMetaObject *m : interfaceList())
        if (QLatin1String(m->className()) == name)
            return m;
    return nullptr;
}

} // namespace kat
