#pragma once
// What the package tests build: project models through the engine library, packages through
// the zip container, and module folders laid out with test adapters and the engine beside them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace kmxtest {

// A project model file: database "Business" with ("Business", "Floor") of the given floors
// (or without that table), as the engine writes it.
QByteArray ProjectModel(bool withFloorTable, int floors = 2);

typedef QList<QPair<QByteArray, QByteArray>> Entries;
// Writes a zip package of the entries in the given order.
void WritePackage(const QString &path, const Entries &entries);

// A folder standing for the extraction library's own: the engine library linked in, adapters
// copied in by variant, and the data storage pointed at it while the layout lives.
class ModuleLayout {
public:
    ModuleLayout();
    ~ModuleLayout();
    QString Folder() const { return m_dir.path() + "/"; }
    // Copies the test adapter of the variant ("civil_rows_a", "rebar_bars_two", ...) to the
    // relative path ("KVQAdapter/KVQ9/libA.so").
    void Place(const QString &variant, const QString &relativePath);
    // A file that only looks like a library.
    void PlaceJunk(const QString &relativePath);

private:
    QTemporaryDir m_dir;
};

} // namespace kmxtest
