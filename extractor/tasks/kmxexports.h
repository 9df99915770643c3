#pragma once
// The seven entry points of the extraction library, as the library's C exports call them. Texts
// are zero-terminated GBK; every call but the first and the last catches every error and
// answers false.
#include <QByteArray>

class QJsonObject;

namespace kmxexports {

void InitializeData();
void UnInitilizeData();
bool ProjectCheck(const char *windowTitle, const char *serverUrl, const char *projectId, const char *kind,
                  const char *packagePath);
bool StartExtractor(const char *json);
bool PauseWork(const char *projectId);
bool ResumeWork(const char *projectId);
bool CancelTask(const char *projectId);

// The StartExtractor text as an object; false when it is no JSON object.
bool ParseStartJson(const QByteArray &text, QJsonObject &object);

} // namespace kmxexports
