#include "kuvmgr.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvncommon/kvnexception.h"
#include "kvnxml/kvnxml.h"
#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>

namespace KUV {

bool KUVMgr::m_bLoaded = false;
int KUVMgr::m_curConfigIndex = 0;
int KUVMgr::m_curDigitFormatStyleIndex = 0;
int KUVMgr::m_curDigitGroupIndex = 0;
QList<KConfig *> *KUVMgr::m_curUseUnitConfigContainer = new QList<KConfig *>;
QList<KDigitFormat *> *KUVMgr::m_curUseDigitGroupContainer = new QList<KDigitFormat *>;
QString KUVMgr::m_unitConfigFile;
KBlockMemoryStream *KUVMgr::m_configFileBack = new KBlockMemoryStream(QIODevice::ReadWrite);
quint64 KUVMgr::m_settingsGeneration = 0;

namespace {

const QString userFileName = QStringLiteral("UnitConfig.xml");

const char *const switchNames[] = {"UseProjectSetting", "SuppressTrail0", "Suppress0Feet",
                                   "ShowPlusSymbolForPosValue", "UseDigitGroup", "SuppressSpace"};

KCheckBoxSetting *switchOf(const KUnit *unit, int which)
{
    switch (which) {
    case 0: return unit->getUseProjectSetting();
    case 1: return unit->getSuppressTrail0();
    case 2: return unit->getSuppress0Feet();
    case 3: return unit->getShowPlusForPosValue();
    case 4: return unit->getUseDigitGroup();
    default: return unit->getSuppressSpace();
    }
}

bool sameName(QStringRef name, const char *wanted)
{
    return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

// The settings file through one pass of the stream reader, into objects of its own: a document
// model of the file costs some twenty times the file. What it reads is what the document road
// read: every child element of a list is an item whatever its name, the first of each named part
// counts, a missing part reads as an element without attributes.
class SettingsReader {
public:
    explicit SettingsReader(QXmlStreamReader &reader) : r(reader) {}
    ~SettingsReader()
    {
        qDeleteAll(configs);
        qDeleteAll(formats);
    }

    QList<KConfig *> configs;
    QList<KDigitFormat *> formats;
    bool haveConfigIndex = false;
    int configIndex = 0;
    int styleIndex = 0;

    // Reads the root's content; the reader stands on the root element.
    void readRoot()
    {
        bool haveTemplate = false;
        bool haveStyle = false;
        while (r.readNextStartElement()) {
            if (!haveTemplate && r.qualifiedName() == QLatin1String("TemplateConfig")) {
                haveTemplate = true;
                readTemplate();
            } else if (!haveStyle && sameName(r.qualifiedName(), "DigitFormatStyle")) {
                haveStyle = true;
                styleIndex = number("CurDigitFormatStyleIndex");
                eachChild([&] { formats.append(readFormat()); });
            } else {
                r.skipCurrentElement();
            }
        }
    }

private:
    QString text(const char *name) const { return r.attributes().value(QLatin1String(name)).toString(); }

    int number(const char *name) const
    {
        bool ok = false;
        const int value = r.attributes().value(QLatin1String(name)).toInt(&ok, 10);
        return ok ? value : 0;
    }

    bool flag(const char *name) const
    {
        return r.attributes().value(QLatin1String(name)).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

    // Calls f on each child element, the reader standing on it; f reads it to its end tag.
    template <typename F> void eachChild(F f)
    {
        while (r.readNextStartElement())
            f();
    }

    void readTemplate()
    {
        const QXmlStreamAttributes attributes = r.attributes();
        if (attributes.hasAttribute(QLatin1String("CurConfigIndex"))) {
            haveConfigIndex = true;
            configIndex = number("CurConfigIndex");
        }
        eachChild([&] {
            auto *config = new KConfig;
            configs.append(config);
            config->setDescription(text("Description"));
            config->setOrderIndex(number("OrderIndex"));
            eachChild([&] {
                auto *measure = new KMeasure;
                config->measureContainer()->append(measure);
                measure->setDescription(text("Description"));
                measure->setOrderIndex(number("OrderIndex"));
                measure->setDefUnitIndex(number("DefUnitIndex"));
                measure->setCurUnitIndex(number("CurUnitIndex"));
                measure->setExampleValue(text("ExampleValue"));
                measure->setClassifyCode(number("ClassifyCode"));
                eachChild([&] { measure->unitContainer()->append(readUnit()); });
            });
        });
    }

    KUnit *readUnit()
    {
        auto *unit = new KUnit;
        unit->setUnitIdentifyCode(number("UnitIdentifyCode"));
        unit->setDescription(text("Description"));
        unit->setOrderIndex(number("OrderIndex"));
        unit->setDefRoundIndex(number("DefRoundIndex"));
        unit->setCurRoundIndex(number("CurRoundIndex"));
        unit->setDefUnitSymbolIndex(number("DefUnitSymbolIndex"));
        unit->setCurUnitSymbolIndex(number("CurUnitSymbolIndex"));
        unit->setDefUnitSymbolWhenNone(text("DefUnitSymbolWhenNone"));
        unit->setUnitParserClassName(text("UnitParserClassName"));
        bool haveRounds = false;
        bool haveSymbols = false;
        bool haveFormat = false;
        eachChild([&] {
            if (!haveRounds && sameName(r.qualifiedName(), "Rounds")) {
                haveRounds = true;
                eachChild([&] {
                    auto *round = new KRound;
                    round->description = text("Description");
                    round->incrementCanVisible = flag("IncrementCanVisible");
                    round->incrementCanEdit = flag("IncrementCanEdit");
                    round->increment = text("Increment");
                    round->orderIndex = number("OrderIndex");
                    unit->roundContainer()->append(round);
                    r.skipCurrentElement();
                });
            } else if (!haveSymbols && sameName(r.qualifiedName(), "UnitSymbols")) {
                haveSymbols = true;
                eachChild([&] {
                    auto *symbol = new KUnitSymbol;
                    symbol->description = text("Description");
                    symbol->orderIndex = number("OrderIndex");
                    unit->unitSymbolContainer()->append(symbol);
                    r.skipCurrentElement();
                });
            } else if (!haveFormat && sameName(r.qualifiedName(), "Format")) {
                haveFormat = true;
                bool seen[6] = {};
                eachChild([&] {
                    for (int i = 0; i < 6; ++i) {
                        if (!seen[i] && sameName(r.qualifiedName(), switchNames[i])) {
                            seen[i] = true;
                            KCheckBoxSetting *setting = switchOf(unit, i);
                            setting->defEnable = flag("DefEnable");
                            setting->defChecked = flag("DefChecked");
                            setting->enable = flag("Enable");
                            setting->checked = flag("Checked");
                            break;
                        }
                    }
                    r.skipCurrentElement();
                });
            } else {
                r.skipCurrentElement();
            }
        });
        return unit;
    }

    KDigitFormat *readFormat()
    {
        auto *format = new KDigitFormat;
        format->digitFormatIndex = number("DigitFormatIndex");
        format->decimalFormat = text("DecimalFormat");
        format->digitSeparatorFormat = text("DigitSeparatorFormat");
        bool haveGroup = false;
        eachChild([&] {
            if (haveGroup || !sameName(r.qualifiedName(), "DigitGroup")) {
                r.skipCurrentElement();
                return;
            }
            haveGroup = true;
            format->curDigitGroupIndex = number("CurDigitGroupIndex");
            eachChild([&] {
                auto *group = new KDigitGroup;
                group->description = text("Description");
                group->orderIndex = number("OrderIndex");
                group->digitGroupParserClassName = text("DigitGroupParserClassName");
                format->digitGroups->append(group);
                r.skipCurrentElement();
            });
        });
        return format;
    }

    QXmlStreamReader &r;
};

QString boolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool isUserFile(const QString &path) { return trim(extractFileName(path)) == userFileName; }

} // namespace

KUVMgr::KUVMgr() = default;
KUVMgr::~KUVMgr() = default;

bool KUVMgr::parseUnitConfigXMLFile(const QString &path, bool digitFormatOverride, QString *error)
{
    const QString settingsPath = path.isEmpty() ? exePath() + userFileName : path;
    // Existence is asked of the file actually read: with an empty path that is the program's
    // own file, which a restore must not overwrite while it exists.
    if (!fileExists(settingsPath))
        restoreConfigFile(settingsPath);

    QString reason;
    const QByteArray bytes = readCheckedXMLFile(settingsPath, &reason, maxSettingsFileSize);
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    // Through a device the reader decodes a few kilobytes at a time, not the whole text at once.
    QXmlStreamReader r(&device);
    r.setNamespaceProcessing(false);
    SettingsReader read(r);
    QString root;
    if (reason.isEmpty() && r.readNextStartElement()) {
        root = r.qualifiedName().toString();
        if (root == QLatin1String("Unit"))
            read.readRoot();
    }
    // The rest is read too: a file is whole and well-formed to its end or it changes nothing.
    while (reason.isEmpty() && !r.atEnd())
        r.readNext();
    // Columns count from 1, as the document parser counted them.
    if (reason.isEmpty() && r.hasError())
        reason = QStringLiteral("The file \"%1\" is not read: not well-formed XML (line %2, column %3): %4")
                     .arg(settingsPath)
                     .arg(r.lineNumber())
                     .arg(r.columnNumber() + 1)
                     .arg(r.errorString());
    m_bLoaded = true;
    settingsChanged();
    // A refused or foreign file changes nothing: the lists, the indexes and the save target stay.
    if (!reason.isEmpty() || root != QLatin1String("Unit")) {
        if (error)
            *error = !reason.isEmpty() ? reason
                                       : QStringLiteral("The file \"%1\" holds no unit settings (its root is \"%2\").")
                                             .arg(settingsPath, root);
        return false;
    }
    m_unitConfigFile = settingsPath;

    // The old configurations are dropped; nobody reaches them through the lists any more.
    qDeleteAll(*m_curUseUnitConfigContainer);
    delete m_curUseUnitConfigContainer;
    m_curUseUnitConfigContainer = new QList<KConfig *>(read.configs);
    read.configs.clear();
    if (read.haveConfigIndex)
        m_curConfigIndex = read.configIndex;

    m_curDigitFormatStyleIndex = digitFormatOverride ? 1 : read.styleIndex;
    clearUseDigitGroupContainer();
    *m_curUseDigitGroupContainer = read.formats;
    read.formats.clear();
    // The override names the second format; a file with fewer keeps to the formats it has.
    if (digitFormatOverride && m_curDigitFormatStyleIndex >= m_curUseDigitGroupContainer->size())
        m_curDigitFormatStyleIndex = qMax(0, m_curUseDigitGroupContainer->size() - 1);
    if (error)
        error->clear();
    return true;
}

bool KUVMgr::initUnitSystemSetting(const QString &path)
{
    // The parse replaces both lists once the file is read; a refused file keeps the current ones.
    return parseUnitConfigXMLFile(path, false);
}

bool KUVMgr::initSystemUnit(const QString &path) { return initUnitSystemSetting(path); }

bool KUVMgr::loaded() { return m_bLoaded; }

QString KUVMgr::getUnitConfigFile() { return m_unitConfigFile; }

void KUVMgr::freeUnitSystemSetting() {}

bool KUVMgr::saveConfigFile(const QString &path)
{
    QDomDocument document = createXMLDocument(true, true);
    QDomElement root = document.createElement(QStringLiteral("Unit"));
    document.appendChild(root);

    QDomElement templateConfig = addChild(root, QStringLiteral("TemplateConfig"));
    templateConfig.setAttribute(QStringLiteral("CurConfigIndex"), m_curConfigIndex);
    for (int i = 0; i < m_curUseUnitConfigContainer->size(); ++i) {
        const KConfig *config = m_curUseUnitConfigContainer->at(i);
        QDomElement c = addChild(templateConfig, QStringLiteral("Config"));
        c.setAttribute(QStringLiteral("Description"), config->getDescription());
        c.setAttribute(QStringLiteral("OrderIndex"), i);
        for (int j = 0; j < config->measureCount(); ++j) {
            const KMeasure *measure = config->measureContainer()->at(j);
            QDomElement m = addChild(c, QStringLiteral("Measurement"));
            m.setAttribute(QStringLiteral("ExampleValue"), measure->getExampleValue());
            m.setAttribute(QStringLiteral("ClassifyCode"), measure->getClassifyCode());
            m.setAttribute(QStringLiteral("Description"), measure->getDescription());
            m.setAttribute(QStringLiteral("OrderIndex"), j);
            m.setAttribute(QStringLiteral("DefUnitIndex"), measure->getDefUnitIndex());
            m.setAttribute(QStringLiteral("CurUnitIndex"), measure->getCurUnitIndex());
            for (int k = 0; k < measure->unitContainer()->size(); ++k) {
                const KUnit *unit = measure->unitContainer()->at(k);
                QDomElement u = addChild(m, QStringLiteral("Unit"));
                u.setAttribute(QStringLiteral("UnitIdentifyCode"), unit->getUnitIdentifyCode());
                u.setAttribute(QStringLiteral("Description"), unit->getDescription());
                u.setAttribute(QStringLiteral("OrderIndex"), k);
                u.setAttribute(QStringLiteral("DefUnitSymbolWhenNone"), unit->getDefUnitSymbolWhenNone());
                u.setAttribute(QStringLiteral("UnitParserClassName"), unit->getUnitParserClassName());
                QDomElement rounds = addChild(u, QStringLiteral("Rounds"));
                for (int r = 0; r < unit->roundContainer()->size(); ++r) {
                    const KRound *round = unit->roundContainer()->at(r);
                    QDomElement e = addChild(rounds, QStringLiteral("Round"));
                    e.setAttribute(QStringLiteral("Description"), round->description);
                    e.setAttribute(QStringLiteral("Increment"), round->increment);
                    e.setAttribute(QStringLiteral("IncrementCanEdit"), boolText(round->incrementCanEdit));
                    e.setAttribute(QStringLiteral("IncrementCanVisible"), boolText(round->incrementCanVisible));
                    e.setAttribute(QStringLiteral("OrderIndex"), r);
                }
                QDomElement symbols = addChild(u, QStringLiteral("UnitSymbols"));
                for (int s = 0; s < unit->unitSymbolContainer()->size(); ++s) {
                    QDomElement e = addChild(symbols, QStringLiteral("UnitSymbol"));
                    e.setAttribute(QStringLiteral("Description"), unit->unitSymbolContainer()->at(s)->description);
                    e.setAttribute(QStringLiteral("OrderIndex"), s);
                }
                QDomElement format = addChild(u, QStringLiteral("Format"));
                for (int w = 0; w < 6; ++w) {
                    const KCheckBoxSetting *setting = switchOf(unit, w);
                    QDomElement e = addChild(format, QLatin1String(switchNames[w]));
                    e.setAttribute(QStringLiteral("DefEnable"), boolText(setting && setting->defEnable));
                    e.setAttribute(QStringLiteral("Enable"), boolText(setting && setting->enable));
                    e.setAttribute(QStringLiteral("DefChecked"), boolText(setting && setting->defChecked));
                    e.setAttribute(QStringLiteral("Checked"), boolText(setting && setting->checked));
                }
                u.setAttribute(QStringLiteral("DefRoundIndex"), unit->getDefRoundIndex());
                u.setAttribute(QStringLiteral("CurRoundIndex"), unit->getCurRoundIndex());
                u.setAttribute(QStringLiteral("DefUnitSymbolIndex"), unit->getDefUnitSymbolIndex());
                u.setAttribute(QStringLiteral("CurUnitSymbolIndex"), unit->getCurUnitSymbolIndex());
            }
        }
    }

    QDomElement style = addChild(root, QStringLiteral("DigitFormatStyle"));
    style.setAttribute(QStringLiteral("CurDigitFormatStyleIndex"), m_curDigitFormatStyleIndex);
    for (const KDigitFormat *format : *m_curUseDigitGroupContainer) {
        QDomElement f = addChild(style, QStringLiteral("DigitFormat"));
        f.setAttribute(QStringLiteral("DigitFormatIndex"), format->digitFormatIndex);
        f.setAttribute(QStringLiteral("DecimalFormat"), format->decimalFormat);
        f.setAttribute(QStringLiteral("DigitSeparatorFormat"), format->digitSeparatorFormat);
        QDomElement g = addChild(f, QStringLiteral("DigitGroup"));
        g.setAttribute(QStringLiteral("CurDigitGroupIndex"), format->curDigitGroupIndex);
        for (int i = 0; i < format->digitGroups->size(); ++i) {
            const KDigitGroup *group = format->digitGroups->at(i);
            QDomElement e = addChild(g, QStringLiteral("CGroup"));
            e.setAttribute(QStringLiteral("Description"), group->description);
            e.setAttribute(QStringLiteral("OrderIndex"), i);
            e.setAttribute(QStringLiteral("DigitGroupParserClassName"), group->digitGroupParserClassName);
        }
    }

    const QString target = path.isEmpty() ? m_unitConfigFile : path;
    backConfigFile(target);
    try {
        saveXMLDocument(document, target);
    } catch (const KVNException &) {
        return false;
    }
    return true;
}

QString KUVMgr::sysUnitFolder()
{
    return includeTrailingPathDelimiter(includeTrailingPathDelimiter(getCommonDocumentsPath())
                                        + QStringLiteral("Bexmoor/KUV/10.0"));
}

bool KUVMgr::savetoModel(KConfigureType)
{
    const QString folder = sysUnitFolder();
    if (!QDir(folder).exists())
        forceDirectories(folder);
    return saveConfigFile(folder + QStringLiteral("SysUnit.xml"));
}

void KUVMgr::setCurrentConfigureType(KConfigureType type, bool force)
{
    if (m_curConfigIndex == -1) {
        setCurConfig(type);
        savetoModel(type);
    } else if (force) {
        savetoModel(type);
    }
}

void KUVMgr::reloadUnitSystemSetting(const QString &path, KConfigureType type, bool force)
{
    initUnitSystemSetting(path);
    setCurrentConfigureType(type, force);
}

void KUVMgr::backConfigFile(const QString &path)
{
    if (!isUserFile(path) || !fileExists(path))
        return;
    m_configFileBack->clearData();
    // Emptying keeps the position; the copy must start at the beginning.
    m_configFileBack->seek(0);
    try {
        m_configFileBack->loadFromFile(path);
    } catch (const KVNException &) {
        // An unreadable file leaves no copy rather than a part of one.
        m_configFileBack->clearData();
        m_configFileBack->seek(0);
    }
}

void KUVMgr::restoreConfigFile(const QString &path)
{
    // With no copy taken yet there is nothing to restore: an empty file would lose the settings.
    if (!isUserFile(path) || m_configFileBack->size() == 0)
        return;
    try {
        m_configFileBack->saveToFile(path);
    } catch (const KVNException &) {
    }
}

QList<KConfig *> *KUVMgr::curUseUnitConfigContainer() { return m_curUseUnitConfigContainer; }

KConfig *KUVMgr::curConfig()
{
    const int i = m_curConfigIndex;
    return i >= 0 && i < m_curUseUnitConfigContainer->size() ? m_curUseUnitConfigContainer->at(i) : nullptr;
}

int KUVMgr::getCurConfigIndex() { return m_curConfigIndex; }

void KUVMgr::setCurConfig(int index)
{
    m_curConfigIndex = index;
    settingsChanged();
}

void KUVMgr::configUnitSystem(KConfigureType type) { setCurConfig(type); }

KMeasure *KUVMgr::curConfigMeasure(int classifyCode)
{
    const KConfig *config = curConfig();
    if (!config)
        return nullptr;
    for (KMeasure *m : *config->measureContainer()) {
        if (m->getClassifyCode() == classifyCode)
            return m;
    }
    return nullptr;
}

void KUVMgr::restoreDefaultUnitSystem(int index)
{
    if (KConfig *config = curConfig())
        config->restoreDefault();
    setCurConfig(index);
}

QList<KDigitFormat *> *KUVMgr::curUseDigitGroupContainer() { return m_curUseDigitGroupContainer; }

KDigitFormat *KUVMgr::curUseDigitFormat()
{
    const int i = m_curDigitFormatStyleIndex;
    return i >= 0 && i < m_curUseDigitGroupContainer->size() ? m_curUseDigitGroupContainer->at(i) : nullptr;
}

void KUVMgr::setCurDigitFormat(const QString &decimalSeparator, const QString &digitGroupSeparator)
{
    for (int i = m_curUseDigitGroupContainer->size() - 1; i >= 0; --i) {
        const KDigitFormat *f = m_curUseDigitGroupContainer->at(i);
        if (f->decimalFormat == decimalSeparator && f->digitSeparatorFormat == digitGroupSeparator) {
            m_curDigitFormatStyleIndex = i;
            settingsChanged();
            return;
        }
    }
}

int KUVMgr::digitGroupCount()
{
    const KDigitFormat *f = curUseDigitFormat();
    return f ? f->digitGroups->size() : 0;
}

KDigitGroup *KUVMgr::digitGroup(int index)
{
    const KDigitFormat *f = curUseDigitFormat();
    return f && index >= 0 && index < f->digitGroups->size() ? f->digitGroups->at(index) : nullptr;
}

KDigitGroup *KUVMgr::curDigitGroup() { return digitGroup(m_curDigitGroupIndex); }

int KUVMgr::getCurDigitGroupIndex() { return m_curDigitGroupIndex; }

void KUVMgr::setCurDigitGroupIndex(int index)
{
    m_curDigitGroupIndex = index;
    settingsChanged();
}

void KUVMgr::setCurDigitGroup(const QString &description)
{
    const KDigitFormat *f = curUseDigitFormat();
    if (!f)
        return;
    // Every group takes part, the last one too.
    for (int i = 0; i < f->digitGroups->size(); ++i) {
        if (sameStr(f->digitGroups->at(i)->description, description)) {
            setCurDigitGroupIndex(i);
            return;
        }
    }
}

void KUVMgr::clearUseDigitGroupContainer()
{
    qDeleteAll(*m_curUseDigitGroupContainer);
    m_curUseDigitGroupContainer->clear();
    settingsChanged();
}

quint64 KUVMgr::settingsGeneration() { return m_settingsGeneration; }

void KUVMgr::settingsChanged() { ++m_settingsGeneration; }

} // namespace KUV
