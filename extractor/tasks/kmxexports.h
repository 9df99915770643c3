#pragma once
// The entry points of the extraction library, as the library's C exports call them. Texts
// are zero-terminated GBK; every call but the first and the last catches every error and
// answers false.
#include <QByteArray>

class QJsonObject;

namespace kmxexports {

void InitializeData();
// Stops every task and waits for its threads at most kmxtasks::kThreadEndWaitMs; one still at work
// then is let go with what it uses (kmxtaskinfo.h).
void UnInitilizeData();
bool ProjectCheck(const char *windowTitle, const char *serverUrl, const char *projectId, const char *kind,
                  const char *packagePath);
bool StartExtractor(const char *json);
bool PauseWork(const char *projectId);
bool ResumeWork(const char *projectId);
bool CancelTask(const char *projectId);
// Holds the caller until no thread of the project runs any more, at most timeoutMs (0: only
// asks); true when none runs. A caller that ends a session waits so for the tasks it cancelled.
bool WaitTask(const char *projectId, int timeoutMs);

// The StartExtractor text as an object; false when it is no JSON object.
bool ParseStartJson(const QByteArray &text, QJsonObject &object);

} // namespace kmxexports
