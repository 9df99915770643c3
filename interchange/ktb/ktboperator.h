#pragma once
// The one place where the interchange tools open and save model files, on the process's
// default engine (loaded on first use by the engine loader).
#include "ktbfacade.h"

class TKTBOperator {
public:
    TKTBOperator() = default;
    // Drops the default engine's list entry; nothing is raised while the library unloads.
    ~TKTBOperator();
    TKTBOperator(const TKTBOperator &) = delete;
    TKTBOperator &operator=(const TKTBOperator &) = delete;

    // A new model loaded from the file; engine and file errors pass to the caller.
    KTBModelPtr OpenModel(const QString &fileName, bool flag = false);
    // Saves the model to the file, created or overwritten.
    void SaveModel(IKTBModel *model, const QString &fileName);
};

// The process-wide operator, created on first call.
TKTBOperator *KTBOperator();
void FreeKTBOperator();
