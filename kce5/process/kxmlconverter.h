#pragma once
// The bid XML conversion: the calculator library and the XML conversion tool, loaded from their
// folders beside the program, turn a bid XML document into model files. Shared by the pricing
// job and the comparison's open step.
#include "kdokce5file_global.h"

#include <QLibrary>
#include <QString>

namespace kce5 {

class KDOKCE5FILE_EXPORT KXmlConverter {
public:
    // Loads both libraries from g_strAppPath. They stay loaded for the process after the object
    // is gone: the tool keeps engine state that unloading it would lose.
    KXmlConverter();
    // The tool's result; -1 when the tool is missing, 1 when it lacks its export. The output
    // folder is made first.
    int convert(const QString &xml, const QString &outDir);

private:
    QLibrary m_numa;
    QLibrary m_tool;
};

} // namespace kce5
