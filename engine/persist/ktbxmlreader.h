#pragma once
// The streaming reader of XML model documents: fills an existing model without building a
// document tree, in two passes over one pull reader (structure, then records); the records are
// tokenized in the second pass only.
#include <QtGlobal>
#include "ktbfileforms.h"

class QIODevice;
class CKTBModel;

class CKTBModelSAXReader {
public:
    // requestedMode -1: the model ends in the mode the document stores (or the one it had).
    // Errors pass to the caller after the model is put back as it was.
    static void readModel(QIODevice *device, CKTBModel *model, int requestedMode, bool delayBuildParser);
    // The same in two plain passes that both tokenize the whole document; readModel gives what
    // this gives, only faster.
    static void readModelTwoPass(QIODevice *device, CKTBModel *model, int requestedMode);

    // How deep nested table schemas may stand inside each other.
    static constexpr int MaxSchemaDepth = kKTBTextNestingDepth;

private:
    static void read(QIODevice *device, CKTBModel *model, int requestedMode, bool fast);
};
