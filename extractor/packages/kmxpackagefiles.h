#pragma once
// The file managers of quantity project packages: a package is a zip archive holding the
// project's data model and its paged quantity files. A manager opens the package, loads the
// project model from it and has an adapter library beside the extraction library read the
// quantity files into flat rows.
#include "kqtyadapterintf.h"
#include "vasto/vastohashutils.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

struct IKTBModel;

// One extra value of a rebar index item: a name and its value text.
class TKRBExternalValue {
public:
    TKRBExternalValue(const QByteArray &name, const QByteArray &value) : Name(name), Value(value) {}
    QByteArray Name;
    QByteArray Value;
};

// An extra condition of a rebar index model, from a KRBExtenalProperty row.
class TKRBExternalProperty {
public:
    // The condition is put in parentheses unless it already holds one.
    TKRBExternalProperty(const QByteArray &conditionFilter, const QByteArray &fieldName);
    QByteArray Condition;
    QByteArray FieldName;
};

// One rebar index item.
class TKRBData {
public:
    QByteArray ElementCode;
    QByteArray ElementName;
    QByteArray MeasureCode;
    QByteArray DenominatorName;
    QByteArray Unit;
    double MeasureValue = 0;
    double DenominatorValue = 0;
    std::vector<std::unique_ptr<TKRBExternalValue>> ExternalValues;
    double DenominatorRatio = 1;
    QByteArray DenominatorUnit;
    double Percent = 0;
    QByteArray Remark;
};

// Adapter libraries of a folder and its subfolders ("*.dll" in the platform's form), in the
// order of the file search.
QStringList AdapterLibraries(const QString &folder);

class TKRBFileManager {
public:
    // Opens the package at once; Opened tells whether its project model and floor table were found.
    explicit TKRBFileManager(const QString &packagePath);
    ~TKRBFileManager();
    TKRBFileManager(const TKRBFileManager &) = delete;
    TKRBFileManager &operator=(const TKRBFileManager &) = delete;

    const QString &PackagePath() const { return m_packagePath; }
    bool Opened() const { return m_opened; }
    // An adapter returned at least one bar row.
    bool RowsFound() const { return m_rowsFound; }
    // Every adapter tried raised on the results: they are damaged, not empty.
    bool RowsUnreadable() const { return m_rowsUnreadable; }
    IKTBModel *ProjectModel() const { return m_projectModel; }
    const TKRBTotalDetailRecord &Rows() const { return m_rows; }

private:
    void Open();
    void ReadRows(QIODevice *collectResult, QIODevice *anchors);

    QString m_packagePath;
    bool m_opened = true;
    bool m_rowsFound = false;
    bool m_rowsUnreadable = false;
    IKTBModel *m_projectModel = nullptr;
    TKRBTotalDetailRecord m_rows;
};

class TKVQFileManager {
public:
    // Opens the package and reads its quantity rows; a package that cannot be read raises: a
    // damaged or cut archive, a part named outside the package, parts that no adapter reads.
    explicit TKVQFileManager(const QString &packagePath);
    ~TKVQFileManager();
    TKVQFileManager(const TKVQFileManager &) = delete;
    TKVQFileManager &operator=(const TKVQFileManager &) = delete;

    const QString &PackagePath() const { return m_packagePath; }
    bool Opened() const { return m_opened; }
    IKTBModel *ProjectModel() const { return m_projectModel; }
    // The entries kept, by name: the project model and every entry whose name holds "Qty".
    const TStrKeyObjHash<QIODevice> &EntryStreams() const { return m_entryStreams; }
    const TKVQQtyRecordDynArray &QtyRows() const { return m_qtyRows; }
    // The adapter folder for the package: "KVQAdapter/<extension>/" when it exists, else
    // "KVQAdapter/KVQ9/", below the library's folder.
    QString AdapterFolder() const;

private:
    void Open();
    void ReadQuantities();

    QString m_packagePath;
    IKTBModel *m_projectModel = nullptr;
    std::unique_ptr<QIODevice> m_packageStream;
    TStrKeyObjHash<QIODevice> m_entryStreams{257, true};
    TKVQQtyRecordDynArray m_qtyRows;
    bool m_opened = false;
};
