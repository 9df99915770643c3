#pragma once
// The engine loader shared by the libraries that load the data-model engine by path at run time
// (the extraction library, the interchange tools, the plug-in): one proxy per loaded engine
// library, a process-wide list of them under one lock, the version check and the unloading at
// process end. Nothing of the engine is linked; the engine comes from the library's export
// "_GetKTBEngine".
#include "ktbengineinterfaces.h"
#include <QString>
#include <exception>

// The loader's errors. message() is the text; what() gives it in UTF-8.
class EKTBEngine : public std::exception {
public:
    explicit EKTBEngine(const QString &message);
    ~EKTBEngine() override;
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// Two builds: the extraction build (target ktbengineloader) and the plug-in's (target
// ktbengineloader_plugin, KTB_ENGINE_LOADER_PLUGIN_BUILD). The plug-in's checks no version and,
// for the empty path, hands out one process-wide loader object of its own, not listed per path;
// UnloadAllEngines releases it.

// The interface version the loader requires; engines report theirs through version().
constexpr const char *kKTBEngineRequiredVersion = "2.5.12";

// The engine of the library at the path (resolved as below), loaded and listed on first use;
// with an empty path the process-wide default engine. The caller owns one reference.
// Raises EKTBEngine with the loader's messages.
IKTBEngine *GetEngine(const QString &path = QString());
// Removes the library of the path (empty: the environment variable "KTBEngine", else the
// default path) from the list and drops the list's reference; returns the resolved path.
QString UnloadEngine(const QString &path = QString());
// Unloads every listed library, last first, and drops the default engine. Raises nothing;
// runs by itself when the process ends.
void UnloadAllEngines();
// Drops the loader's reference to the process-wide engine of the empty path (the plug-in calls it
// when its last registration goes, before the host unloads it); the next empty-path call loads
// anew. Raises nothing.
void ReleaseProcessEngine();

// The same operations under the names the interchange tools use.
inline IKTBEngine *LoadKTBEngine(const QString &path = QString()) { return GetEngine(path); }
inline QString UnloadKTBEngine(const QString &path = QString()) { return UnloadEngine(path); }

// The path an empty path stands for from now on (empty again: the default rule).
void SetKTBEnginePresetPath(const QString &path);

// The name the plug-in's build binds an engine factory under: the share name, then the module
// handle and the process id as eight upper-case hexadecimal digits each (low 32 bits).
QString KTBEngineBindingName(quintptr module, qint64 process);

// Path resolution: a given path made absolute, an empty one the preset path or the engine
// library beside the module that holds the loader; when no file is there, the environment
// variable "KTBEngine". "KTBEngine.dll" names map to "libKTBEngine.so". Raises "平台引擎文件 %s
// 不存在" when still no file exists.
QString ResolveKTBEnginePath(const QString &path);

// Whether a version text is at least the required one: the numbers compared in turn, a part
// that is no number counting 0. On refusal, the first pair of numbers that differs.
bool KTBEngineVersionAccepted(const QString &version, int *found = nullptr, int *required = nullptr);
