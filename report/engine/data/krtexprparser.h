#pragma once
// The report expression parser: the designer's text is compiled by the report expression engine,
// every variable token is segmented, classified and bound to a report variable, and the tree is
// evaluated in the context of the cell being computed into the parser's data reader.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "krtdatareader.h"
#include "krtparsercontext.h"
#include "kxpengine/kxpengine.h"
#include "kxpparserinterfaces.h"
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class CKRTVar;
class CKRTFieldVar;
class CKRTDataStore;
class CKRTDataWithRecord;
class CKRTGroup;

// Answered by an extended cell that was generated from a group or a record.
class IKRTRecordContextCell {
public:
    virtual CKRTGroup *contextGroup() = 0;
    virtual CKRTDataWithRecord *contextRecord() = 0;

protected:
    ~IKRTRecordContextCell() = default;
};
class CKRTParameters;

// What an engine node's tag stands for: kind 1 a variable node bound to the variable `object`,
// kind 2 the root of the tree of the parser `object`. Engine tags are 32-bit, so each record is
// known to the engine by a process-wide number.
struct KRTNodeTag {
    KRTNodeTag(int32_t kind, void *object);
    ~KRTNodeTag();
    KRTNodeTag(const KRTNodeTag &) = delete;
    KRTNodeTag &operator=(const KRTNodeTag &) = delete;

    int32_t kind;
    void *object;
    int32_t id;
};
KRTNodeTag *krtNodeTagOf(IKXPNode *node);

// Kinds of the names read from a variable token.
enum KRTVarNameKind : int32_t {
    vnkNone = 0,
    vnkCell = 1,
    vnkField = 2,
    vnkBracket = 3,
    vnkBrace = 4,
    vnkAddress = 5,
    vnkUserParam = 6,
    vnkCellParam = 7,
    vnkCellRange = 8,
    vnkSysParam = 9
};

class CKRTCustomExprParser : public KInterfaceObject,
                             public IKRTExprParser2,
                             public IKXPQueryVarValueEvent,
                             public IKXPTransTokenEvent,
                             public IKXPQueryVarDataTypeEvent {
public:
    CKRTCustomExprParser();
    // Unbinding errors are dropped here: a destructor never throws.
    ~CKRTCustomExprParser() override;
    CKRTCustomExprParser(const CKRTCustomExprParser &) = delete;
    CKRTCustomExprParser &operator=(const CKRTCustomExprParser &) = delete;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    KRTExprCalcPhase calcPhase() override { return KRTExprCalcPhase(m_calcPhase); }
    IKRTExtendCell *currentCell() override { return m_context->currentCell(); }
    IKRTDataStore *dataStore() override { return m_context->dataStore(); }
    KRTDataType dataType() override;
    IKRTDesignCell *designCell() override { return m_context->designCell(); }
    QString designExpr() override { return m_designExpr; }
    IKRTExtendMatrix *extendMatrix() override { return m_context->extendMatrix(); }
    IKRTDesignMatrix *designMatrix() override { return m_context->designMatrix(); }
    IKRTParameters *parameters() override { return m_context->parameters(); }
    IKRTDataReader *dataReader() override;
    QString expression() override;
    IKRTMetaData *metaData() override;
    void setMetaData(IKRTMetaData *metaData) override { m_context->setMetaData(metaData); }
    void setDesignMatrix(IKRTDesignMatrix *matrix) override { m_context->setDesignMatrix(matrix); }
    void setExpression(const QString &text) override;
    void setCalcPhase(KRTExprCalcPhase phase) override { m_calcPhase = phase; }
    void setCurrentCell(IKRTExtendCell *cell) override { m_context->setCurrentCell(cell); }
    void setDataStore(IKRTDataStore *store) override { m_context->setDataStore(store); }
    void setDesignCell(IKRTDesignCell *cell) override { m_context->setDesignCell(cell); }
    void setDesignExpr(const QString &text) override { m_designExpr = text; }
    void setExtendMatrix(IKRTExtendMatrix *matrix) override { m_context->setExtendMatrix(matrix); }
    void setParameters(IKRTParameters *parameters) override { m_context->setParameters(parameters); }
    IKRTParserContext *parserContext() override { return m_context.get(); }
    void compile() override;
    IKRTDataReader *evaluate(QString text) override;
    IKRTDataReader *tryEvaluate(bool compileFirst) override;
    int32_t varCount() override { return int32_t(m_vars.size()); }
    IKRTVar *vars(int32_t index) override;

    void onQueryVarValue(IKXPVarNode *node, void *context) override;
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) override;

    // Rows (from 1) of the cells and cell lists the tree names; the caller owns the list.
    QList<int32_t> *referencedRows();
    void restrictCellLists(const QList<int32_t> &rows, int32_t reserved, int32_t startRow, int32_t endRow,
                           int32_t startCol, int32_t endCol);

    virtual void setNeedsRecordContext(bool value) { m_needsRecordContext = value; }
    virtual void afterEvaluate() {}
    virtual void beforeEvaluate() {}
    virtual void queryVarValue(IKXPVarNode *node);
    virtual CKRTVar *createVarForNode(IKXPVarNode *node);

    CKRTDataReader *evaluateText(const QString &text);
    // A value read straight from its record, without walking the tree.
    struct DirectValue {
        bool read = false;
        bool null = false;
        QVariant value;
    };
    // evaluateText(QString()), except that a tree of one plain field variable whose record is at
    // hand is read into `direct` (then the reader holds nothing): a detail cell is a field read.
    CKRTDataReader *evaluateForCell(DirectValue &direct);
    // The variable of a tree that is one plain field variable, found when compiled.
    CKRTFieldVar *directField() const { return m_directField; }
    // The variable of a tree that is one variable alone, found when compiled.
    CKRTVar *rootVar() const { return m_rootVar; }
    CKRTParserContext *parserContextObj() const { return m_context.get(); }
    CKRTDataStore *dataStoreObj() const { return m_context->dataStoreObj(); }
    CKRTParameters *parametersObj() const;
    IKRTDesignMatrix *designMatrixObj() const;
    IKRTExtendMatrix *extendMatrixObj() const;
    IKRTExtendCell *currentCellObj() const { return m_context->currentCell(); }
    IKRTDesignCell *designCellObj() const { return m_context->designCell(); }
    IKRTMetaData *metaDataObj() const { return m_context->metaData(); }
    CKRTDataReader *dataReaderObj() const { return m_dataReader.get(); }
    CKRTVar *findVar(const QString &text) const;
    CKRTVar *varObj(int index) const { return m_vars.at(size_t(index)); }
    void collectReferencedCells(QStringList &list);
    // Every variable lets go of these design cells before they are destroyed.
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells);
    bool needsRecordContext() const { return m_needsRecordContext; }
    const KXPParser &engineParser() const { return m_engineParser; }
    // The name of the context's design cell, for the messages about it.
    QString designCellName() const;
    // Raised instead of parsing deeper: template texts are outside data.
    static constexpr int kMaxNestDepth = 64;
    int nestDepth() const { return m_nestDepth; }
    void setNestDepth(int depth) { m_nestDepth = depth; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void clearVars();
    // Cell lists and field lists over the tree, in visiting order.
    template <class F> void visitVarNodes(IKXPNode *node, F &&f);

    int32_t m_calcPhase = 2;

private:
    void bindVarNode(IKXPVarNode *node);
    CKRTDataReader *run(const QString &text, DirectValue *direct);
    bool readDirectField(DirectValue &direct);
    CKRTFieldVar *findDirectField() const;
    CKRTVar *findRootVar() const;

    KXPParser m_engineParser;
    std::unique_ptr<CKRTParserContext> m_context;
    std::vector<CKRTVar *> m_vars;
    CKRTFieldVar *m_directField = nullptr;
    CKRTVar *m_rootVar = nullptr;
    bool m_needsRecordContext = false;
    QString m_designExpr;
    std::unique_ptr<CKRTDataReader> m_dataReader;
    std::unique_ptr<KRTNodeTag> m_rootTag;
    int m_nestDepth = 0;
    // The tree is that of the last text set successfully; a failed text leaves none to write.
    bool m_treeValid = false;
};

class CKRTExprParser : public CKRTCustomExprParser {
public:
    CKRTExprParser() = default;
    void beforeEvaluate() override;
    CKRTVar *createVarForNode(IKXPVarNode *node) override;
    virtual KRTVarNameKind classifyVarName(QChar delimiter, const QString &name);
    virtual CKRTVar *createVar(KRTVarNameKind kind, const QString &name);
    // Only the cell condition parser answers true; "?" variables live there alone.
    virtual bool isCellCondParser() const { return false; }

    void prepareRecordContext(IKRTExtendCell *cell);
};

// The parser that owns a node's tree, or null when the root carries no tag.
CKRTCustomExprParser *ownerParserOfNode(IKXPNode *node);
// Writes every design cell's expressions back in their current form, after a row or column of
// the design grid was inserted, deleted or moved. A failing expression keeps its text.
void refreshDesignCellExprs(IKRTDesignMatrix *designMatrix);
// Names whose expressions depend on the final layout; built once.
const QStringList &layoutDependentNames();
// The next segment of a variable token from position on; see the parser's naming rules.
QString nextNameSegment(const QString &text, int &position, QChar &delimiter, int &depth);
