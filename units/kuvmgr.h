#pragma once
// The keeper of the unit settings: reads and writes the settings files, keeps the configuration
// and digit-format lists and the current choices, and a copy of the user file to restore it.
#include "kuvexport.h"
#include "kuvmodel.h"
#include <QList>
#include <QObject>
#include <QString>

class KBlockMemoryStream;

namespace KUV {

class KUVFuncMgr;

class KUV_EXPORT KUVMgr : public QObject {
public:
    KUVMgr();
    ~KUVMgr() override;

    // Reads path (empty: "UnitConfig.xml" in the program's folder) into the current lists. A file
    // that gives no document leaves the lists as they were, answers false and says why in *error.
    // The settings files hold a few hundred kilobytes; a larger one is refused unread.
    static constexpr qint64 maxSettingsFileSize = qint64(8) << 20;
    static bool parseUnitConfigXMLFile(const QString &path, bool digitFormatOverride, QString *error = nullptr);
    static bool initUnitSystemSetting(const QString &path);
    static bool initSystemUnit(const QString &path);
    static bool loaded();
    static QString getUnitConfigFile();
    static void freeUnitSystemSetting();
    // False when the file could not be written; the old file then stays whole.
    static bool saveConfigFile(const QString &path);
    static bool savetoModel(KConfigureType type);
    static void setCurrentConfigureType(KConfigureType type, bool force);
    static void reloadUnitSystemSetting(const QString &path, KConfigureType type, bool force);
    static void backConfigFile(const QString &path);
    static void restoreConfigFile(const QString &path);

    static QList<KConfig *> *curUseUnitConfigContainer();
    static KConfig *curConfig();
    static int getCurConfigIndex();
    static void setCurConfig(int index);
    static void configUnitSystem(KConfigureType type);
    static KMeasure *curConfigMeasure(int classifyCode);
    static void restoreDefaultUnitSystem(int index);

    static QList<KDigitFormat *> *curUseDigitGroupContainer();
    static KDigitFormat *curUseDigitFormat();
    static void setCurDigitFormat(const QString &decimalSeparator, const QString &digitGroupSeparator);
    static int digitGroupCount();
    static KDigitGroup *digitGroup(int index);
    static KDigitGroup *curDigitGroup();
    static int getCurDigitGroupIndex();
    static void setCurDigitGroupIndex(int index);
    static void setCurDigitGroup(const QString &description);
    static void clearUseDigitGroupContainer();

    // The shared settings folder, ending with "/".
    static QString sysUnitFolder();

    // The conversion manager, created once; the default settings file is read first when
    // nothing has been loaded yet.
    static KUVFuncMgr *getFuncMgrInner();
    // The example display value of every measure of the current configuration; an example
    // value that is no number shows as "".
    static void updateDisplayValue();
    // Counts changes of the current choices and lists, so that kept parsers are let go.
    static quint64 settingsGeneration();
    static void settingsChanged();

    static bool m_bLoaded;
    static int m_curConfigIndex;
    static int m_curDigitFormatStyleIndex;
    static int m_curDigitGroupIndex;
    static QList<KConfig *> *m_curUseUnitConfigContainer;
    static QList<KDigitFormat *> *m_curUseDigitGroupContainer;
    static QString m_unitConfigFile;
    static KBlockMemoryStream *m_configFileBack;
    static quint64 m_settingsGeneration;
};

} // namespace KUV
