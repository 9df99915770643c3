#pragma once
// Opening a pricing file for a comparison: unpacking a kind-5 or kind-4 archive into a work
// folder of its own, and reading the project facts from its main model. Shared by the
// controller's open step and the comparison file job.
#include "kdokce5file_global.h"

#include <QString>

#include <functional>

class KKCEFileData;

namespace kcompareopen {

struct Unpacked {
    int result = 0;
    // What exactly a failure was (kfilefaults.h): "" when the code says it all.
    QString detail;
    QString unzipFolder;
    QString mainModel;
};

// The root of the work folders (setting CompareWorkRoot, default <temporary folder>/KMXCalculate/).
KDOKCE5FILE_EXPORT QString workRoot();
KDOKCE5FILE_EXPORT void setWorkRoot(const QString &root);

// Unpacks the wanted entries flat into workFolder + <file name> + "/": kind 5 when the name ends
// in ".KCE5", else kind 4. 0, or a file fault of kfilefaults.h (no container, empty, cut, damaged
// entries, a quantity project: the work folder is deleted), 1 (a file that cannot be read or
// written), or 2 (no model folder or file: deleted as well).
KDOKCE5FILE_EXPORT Unpacked unpack(const QString &filePath, const QString &workFolder, KKCEFileData *file);
// The same, with the file data to mark for each main entry asked for (null: none); kind5 picks
// the rules.
KDOKCE5FILE_EXPORT Unpacked unpack(const QString &filePath, const QString &workFolder, bool kind5,
                                   const std::function<KKCEFileData *()> &fileForMainEntry);

// Reads region, estimate type, name, area and the node tree; progress as percent of budget.
// 0, 2 (estimate type not 1), 20 (model cannot be opened), 21 (the "Option" table, a bid
// model's "BidNode" table or a field of theirs missing, or data that cannot be read).
KDOKCE5FILE_EXPORT int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file,
                                     int budget, const std::function<void(int)> &progress);
// As readMainModel; without file data the read ends once the model is open; nodes get no model
// file path unless withModelPaths.
KDOKCE5FILE_EXPORT int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file,
                                     int budget, const std::function<void(int)> &progress, bool withModelPaths);
// As readMainModel; detail (when given) receives what a failure names (kfilefaults.h).
KDOKCE5FILE_EXPORT int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file,
                                     int budget, const std::function<void(int)> &progress, bool withModelPaths,
                                     QString *detail);

// Every unit of the file read (its model path from readMainModel with model paths) and holding
// the tables without which it would drop from its project's figures: 0, 20 (a unit's model
// cannot be read) or 21 (missing, or without "Option" or "Summary"); detail names the unit.
KDOKCE5FILE_EXPORT int checkUnits(const KKCEFileData *file, QString *detail);

} // namespace kcompareopen
