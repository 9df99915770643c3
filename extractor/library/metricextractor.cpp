// The library's C entry points. Linux has one calling convention, so the exports are plain C
// functions; the results are one-byte booleans.
#include "tasks/kmxexports.h"

#define KMX_EXPORT extern "C" __attribute__((visibility("default")))

KMX_EXPORT void InitializeData() { kmxexports::InitializeData(); }

KMX_EXPORT void UnInitilizeData() { kmxexports::UnInitilizeData(); }

KMX_EXPORT bool ProjectCheck(const char *windowTitle, const char *serverUrl, const char *projectId, const char *kind,
                             const char *packagePath)
{
    return kmxexports::ProjectCheck(windowTitle, serverUrl, projectId, kind, packagePath);
}

KMX_EXPORT bool StartExtractor(const char *json) { return kmxexports::StartExtractor(json); }

KMX_EXPORT bool PauseWork(const char *projectId) { return kmxexports::PauseWork(projectId); }

KMX_EXPORT bool ResumeWork(const char *projectId) { return kmxexports::ResumeWork(projectId); }

KMX_EXPORT bool CancelTask(const char *projectId) { return kmxexports::CancelTask(projectId); }

KMX_EXPORT bool WaitTask(const char *projectId, int timeoutMs) { return kmxexports::WaitTask(projectId, timeoutMs); }
