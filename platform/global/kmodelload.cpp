// Model files opened into new models of the process's engine.
#include "kglobalfuncs.h"

#include "ktb/ktbengine.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QFileInfo>

#include <exception>

// Opens a model file into a fresh engine model and answers with a bool, getKTBModel being the
// short form that passes false for delayBuildParser. A missing file or a thrown error ends as one
// log line and false.
bool getKTBModel(KTBModel &model, const QString &path)
{
    return getKTBModel1(model, path, false);
}

bool getKTBModel1(KTBModel &model, const QString &path, bool delayBuildParser)
{
    // Cleared first, so after a failure the caller holds a default handle and not the model it
    // passed in.
    model = KTBModel();
    QString reason;
    const QFileInfo info(path);
    if (path.isEmpty()) {
        reason = QStringLiteral("no file named");
    } else if (!info.isFile()) {
        reason = QStringLiteral("no such file");
    } else {
        try {
            KTBModel loaded = ktbEngine().createModel(false);
            KTBModelPersistent(loaded).loadFromFile(path, false, delayBuildParser);
            // Handed over after loadFromFile has returned, so a half-loaded model does not reach
            // the caller.
            model = loaded;
            return true;
        } catch (const KVNException &e) {
            reason = e.message();
            if (reason.isEmpty())
                reason = QStringLiteral("engine error %1").arg(e.code());
        } catch (const std::exception &e) {
            reason = QString::fromLocal8Bit(e.what());
        } catch (...) {
            reason = QStringLiteral("unknown error");
        }
    }
    writeLog(QLatin1String("getKTBModel ") + path + QLatin1String(": ") + reason);
    return false;
}
