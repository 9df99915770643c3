#pragma once
// Saving a file so that the old one survives a save that fails: the content goes to a temporary
// file beside the target, which replaces the target only after it is written whole and flushed.
#include <QString>
#include <QtGlobal>
#include <functional>

class QIODevice;

// The code of the error a failed save raises: the file's error number, or -1 as the model's
// file forms give it.
enum class KSaveErrorCode { FileError, Unnumbered };

// Calls write with the device of the new content (random access, open for writing) and puts the
// file in place when write returns. When the file cannot be written, write raises, or the new file
// cannot be put in place, the target stays byte for byte as it was and KVNException is raised with
// the reason, "\r\n" and the path; what write raised passes on.
void saveFileAtomically(const QString &path, const std::function<void(QIODevice *)> &write,
                        KSaveErrorCode code = KSaveErrorCode::FileError);

