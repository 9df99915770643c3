#pragma once
// Expression-field adjustments: which field of which record had which expression text before a
// row change and which one after it. Record commands keep the list so that undo and redo can
// put either text back.
#include <QString>
#include <QVariant>
#include <vector>

class QIODevice;
class CKTBModel;
class CKTBTable;
class CKTBRecordCommandInfo;
class CKTBContext;
class CKTBField;
class KInterfaceObject;

class CKTBAdjustExprFieldInfo {
public:
    CKTBAdjustExprFieldInfo();
    virtual ~CKTBAdjustExprFieldInfo();
    CKTBAdjustExprFieldInfo(const CKTBAdjustExprFieldInfo &) = delete;
    CKTBAdjustExprFieldInfo &operator=(const CKTBAdjustExprFieldInfo &) = delete;

    CKTBRecordCommandInfo *info() const { return m_info; }
    QString fieldName;
    QString textBefore;
    QString textAfter;

private:
    CKTBRecordCommandInfo *m_info; // owned: one reference
};

class CKTBAdjustExprFieldInfos {
public:
    explicit CKTBAdjustExprFieldInfos(bool ownsEntries = true) : m_owns(ownsEntries) {}
    ~CKTBAdjustExprFieldInfos();
    CKTBAdjustExprFieldInfos(const CKTBAdjustExprFieldInfos &) = delete;
    CKTBAdjustExprFieldInfos &operator=(const CKTBAdjustExprFieldInfos &) = delete;

    // Names are trimmed into the entry's command info.
    CKTBAdjustExprFieldInfo *add(const QString &databaseName, const QString &tableName, const QString &fieldName,
                                 const QVariant &recordID, const QString &textBefore, const QString &textAfter);
    void append(CKTBAdjustExprFieldInfo *entry) { m_entries.push_back(entry); }
    int count() const { return static_cast<int>(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    CKTBAdjustExprFieldInfo *at(int index) const { return m_entries[static_cast<size_t>(index)]; }
    void clear();

    void saveToStream(QIODevice *device) const;
    // Raises on a broken image and leaves the list as it was then.
    void loadFromStream(QIODevice *device);

    void applyNewTexts(CKTBModel *model);
    void applyOldTexts(CKTBModel *model);
    // The texts after, for records of this table (a temporary table works on itself).
    void applyToTable(CKTBTable *table);

private:
    void applyTexts(CKTBModel *model, CKTBTable *table, bool newTexts);

    std::vector<CKTBAdjustExprFieldInfo *> m_entries;
    bool m_owns;
};

// The expression fields that refer to one of the macros in the context's main dependency graph,
// each once in the order found.
std::vector<CKTBField *> ktbMacroDependentFields(CKTBContext *context, const std::vector<KInterfaceObject *> &macros);
// One entry per field with its text now and the text its compiled expression prints now (the
// macros' new rows or keys); null for no field.
CKTBAdjustExprFieldInfos *ktbFieldAdjustments(const std::vector<CKTBField *> &fields);
// Both in one.
CKTBAdjustExprFieldInfos *ktbCollectMacroFieldAdjustments(CKTBContext *context,
                                                          const std::vector<KInterfaceObject *> &macros);
