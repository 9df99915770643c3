#pragma once
// Shared set-up of the pricing tests: the application, the generated pricing files unpacked as
// the processor lays them out, and a registered job over them.
#include "kpricingfixtures.h"

#include <QHash>
#include <QString>
#include <QStringList>

class KThreadData;
class KKCEFileData;

namespace kpt {

void app();
// build/fixtures/<relative>.
QString fixture(const char *relative);
// A fresh folder for the test.
QString freshDir(const QString &name);
// The entries of the container written flat into folder (their folders dropped), as the
// processor unpacks them; false when the archive cannot be read.
bool unzipFlat(const QString &zip, const QString &folder, QStringList *names = nullptr);

// A job over one unpacked bid file (units of the file in kce5::fileWorkFolder(workDir, 0)):
// the file data of kind 2 with the four nodes of the sample, the ids in checked ticked.
struct Job {
    QString uuid;
    QString file;
    QString workDir;
    QString bidModel;
    KThreadData *data = nullptr;
};
Job bidJob(const char *container, const QStringList &checked, const QString &name);
// A single-unit job over sample-single.KCE5, its one node ticked.
Job singleJob(const QString &name);
// Registers the job's data in g_pMapThreadData (the map frees nothing: remove() in TearDown).
void registerJob(const Job &job);
void dropJob(const Job &job);

} // namespace kpt
