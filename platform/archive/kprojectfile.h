#pragma once
// What a file handed to one of the roads holds, before that road's own reader tries it: whether
// it is a zip container at all (empty, plain bytes, cut short before its directory), and which of
// the products' project files a container's entries make. Each road names a file of another
// road's kind as that kind rather than as damage or as a project without data.
#include <QString>
#include <QStringList>

namespace karchive {

enum class KFileState {
    Missing, // no file, or none that can be read
    Empty,   // no byte at all
    NotZip,  // bytes of something else (a text, another format)
    Cut,     // a zip's first entries without the directory at its end: cut short
    Zip,     // a zip with its directory (which may still be damaged)
};

// Judged by the file's first bytes and its last 64 KiB, where a zip keeps its end record.
KFileState fileState(const QString &path);

enum class KProjectKind {
    Unknown,
    Pricing, // models in "KTBFiles/" (KCE.KTB, Bid.KTB, KCE_<id>.KTB), or model files at the top
    Rebar,   // PROJDATA.KTB with the rebar results COLLECTRESULT.QTY / MANCHINEANCHOR.QTY
    Civil,   // ProjData.KTB with its quantity parts "ProjData_ <n>.Qty"
};

// The kind a container's entry names make; a quantity project is told by its project model and
// parts before a pricing file by its ".KTB" entries, since both hold model files.
KProjectKind projectKind(const QStringList &entryNames);

// The product's name of a kind, as the roads say it: "计价文件", "钢筋算量工程文件", "土建算量工程文件".
QString projectKindName(KProjectKind kind);

} // namespace karchive
