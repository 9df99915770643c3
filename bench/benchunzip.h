#pragma once
// The unzip program as a timed peer: it writes the archive's bytes into one file, as the engine
// writes its files, and its answer is the digest of those bytes.
#include "benchratio.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace benchunzip {

inline void timeUnzip(benchmark::State &state, const QString &archive, const QString &out)
{
    const QByteArray command = "unzip -p '" + QFile::encodeName(archive) + "' > '" + QFile::encodeName(out) + "'";
    int status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(status = std::system(command.constData()));
    QFile file(out);
    file.open(QIODevice::ReadOnly);
    benchratio::Digest digest;
    digest.text(file.readAll().toStdString());
    benchratio::agree("unzip", "unzip: bytes", status == 0 ? digest.hex() : "unzip ended with " + std::to_string(status));
    file.remove();
}

} // namespace benchunzip
