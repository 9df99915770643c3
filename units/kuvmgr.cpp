#include "kuvmgr.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvncommon/kvnexception.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <QDomElement>
#include <QDir>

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

QString readText(const QDomElement &e, const char *name) { return e.attribute(QLatin1String(name)); }

int readInt(const QDomElement &e, const char *name)
{
    bool ok = false;
    const int value = e.attribute(QLatin1String(name)).toInt(&ok, 10);
    return ok ? value : 0;
}

bool readFlag(const QDomElement &e, const char *name)
{
    const QString text = e.attribute(QLatin1String(name));
    return !text.isEmpty() && text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// A missing child acts as an element without attributes or children.
QDomElement childNamed(const QDomElement &parent, const char *name)
{
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return c;
    }
    return QDomElement();
}

template <typename F> void forEachChild(const QDomElement &parent, F f)
{
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        f(c);
}

KUnit *readUnit(const QDomElement &e)
{
    auto *unit = new KUnit;
    unit->setUnitIdentifyCode(readInt(e, "UnitIdentifyCode"));
    unit->setDescription(readText(e, "Description"));
    unit->setOrderIndex(readInt(e, "OrderIndex"));
    unit->setDefRoundIndex(readInt(e, "DefRoundIndex"));
    unit->setCurRoundIndex(readInt(e, "CurRoundIndex"));
    unit->setDefUnitSymbolIndex(readInt(e, "DefUnitSymbolIndex"));
    unit->setCurUnitSymbolIndex(readInt(e, "CurUnitSymbolIndex"));
    unit->setDefUnitSymbolWhenNone(readText(e, "DefUnitSymbolWhenNone"));
    unit->setUnitParserClassName(readText(e, "UnitParserClassName"));
    forEachChild(childNamed(e, "Rounds"), [&](const QDomElement &r) {
        auto *round = new KRound;
        round->description = readText(r, "Description");
        round->incrementCanVisible =
            readText(r, "IncrementCanVisible").compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        round->incrementCanEdit = readFlag(r, "IncrementCanEdit");
        round->increment = readText(r, "Increment");
        round->orderIndex = readInt(r, "OrderIndex");
        unit->roundContainer()->append(round);
    });
    forEachChild(childNamed(e, "UnitSymbols"), [&](const QDomElement &s) {
        auto *symbol = new KUnitSymbol;
        symbol->description = readText(s, "Description");
        symbol->orderIndex = readInt(s, "OrderIndex");
        unit->unitSymbolContainer()->append(symbol);
    });
    const QDomElement format = childNamed(e, "Format");
    for (int i = 0; i < 6; ++i) {
        const QDomElement s = childNamed(format, switchNames[i]);
        KCheckBoxSetting *setting = switchOf(unit, i);
        setting->defEnable = readFlag(s, "DefEnable");
        setting->defChecked = readFlag(s, "DefChecked");
        setting->enable = readFlag(s, "Enable");
        setting->checked = readFlag(s, "Checked");
    }
    return unit;
}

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
    const QDomDocument document = loadXMLDocumentReporting(settingsPath, &reason, maxSettingsFileSize);
    m_bLoaded = true;
    settingsChanged();
    const QDomElement root = document.documentElement();
    // A refused or foreign file changes nothing: the lists, the indexes and the save target stay.
    if (root.isNull() || root.tagName() != QLatin1String("Unit")) {
        if (error)
            *error = root.isNull() ? reason
                                   : QStringLiteral("The file \"%1\" holds no unit settings (its root is \"%2\").")
                                         .arg(settingsPath, root.tagName());
        return false;
    }
    m_unitConfigFile = settingsPath;

    auto *configs = new QList<KConfig *>;
    int configIndex = m_curConfigIndex;
    QDomElement templateConfig;
    for (QDomElement c = root.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("TemplateConfig")) {
            templateConfig = c;
            break;
        }
    }
    const QDomNamedNodeMap attributes = templateConfig.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        if (a.name() == QLatin1String("CurConfigIndex")) {
            bool ok = false;
            const int value = a.value().toInt(&ok, 10);
            configIndex = ok ? value : 0;
            break;
        }
    }
    forEachChild(templateConfig, [&](const QDomElement &c) {
        auto *config = new KConfig;
        config->setDescription(readText(c, "Description"));
        config->setOrderIndex(readInt(c, "OrderIndex"));
        forEachChild(c, [&](const QDomElement &m) {
            auto *measure = new KMeasure;
            measure->setDescription(readText(m, "Description"));
            measure->setOrderIndex(readInt(m, "OrderIndex"));
            measure->setDefUnitIndex(readInt(m, "DefUnitIndex"));
            measure->setCurUnitIndex(readInt(m, "CurUnitIndex"));
            measure->setExampleValue(readText(m, "ExampleValue"));
            measure->setClassifyCode(readInt(m, "ClassifyCode"));
            forEachChild(m, [&](const QDomElement &u) { measure->unitContainer()->append(readUnit(u)); });
            config->measureContainer()->append(measure);
        });
        configs->append(config);
    });
    // The old configurations are dropped; nobody reaches them through the lists any more.
    qDeleteAll(*m_curUseUnitConfigContainer);
    delete m_curUseUnitConfigContainer;
    m_curUseUnitConfigContainer = configs;
    m_curConfigIndex = configIndex;

    const QDomElement style = childNamed(root, "DigitFormatStyle");
    m_curDigitFormatStyleIndex = digitFormatOverride ? 1 : readInt(style, "CurDigitFormatStyleIndex");
    clearUseDigitGroupContainer();
    forEachChild(style, [&](const QDomElement &f) {
        auto *format = new KDigitFormat;
        format->digitFormatIndex = readInt(f, "DigitFormatIndex");
        format->decimalFormat = readText(f, "DecimalFormat");
        format->digitSeparatorFormat = readText(f, "DigitSeparatorFormat");
        const QDomElement group = childNamed(f, "DigitGroup");
        format->curDigitGroupIndex = readInt(group, "CurDigitGroupIndex");
        forEachChild(group, [&](const QDomElement &g) {
            auto *digitGroup = new KDigitGroup;
            digitGroup->description = readText(g, "Description");
            digitGroup->orderIndex = readInt(g, "OrderIndex");
            digitGroup->digitGroupParserClassName = readText(g, "DigitGroupParserClassName");
            format->digitGroups->append(digitGroup);
        });
        m_curUseDigitGroupContainer->append(format);
    });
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
