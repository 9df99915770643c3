#pragma once
// The import direction: an element tree written into a model as an import rule document says,
// and the reading of element values it rests on.
#include "kjx4matchers.h"
#include "kjx4xmlutils.h"
#include <functional>
#include <memory>
#include <vector>

class TKeyIndex;

// The value of one placeholder path read from the context element.
QByteArray ReadPathValue(IXMLNode *context, const QByteArray &path);
// The path search behind ReadPathValue, from node with the path left at that depth; fullPath
// is the whole path as written.
QByteArray FindPathValue(IXMLNode *node, const QByteArray &path, int depth, const QByteArray &fullPath);
// Every "[paths;type]" of the text replaced by its value, by position in the text given.
QByteArray ExpandPlaceholders(const QByteArray &text, IXMLNode *context);
// The text evaluated by a new parser of the default engine's expression engine, the result read
// as text; "非法表达式【%s】" on any error. The empty text gives the empty text.
QByteArray EvaluateExpressionText(const QByteArray &text);

// The filter of a rule document: an expression over the variable NodeName.
class TXML2KTBNodeFilterParser {
public:
    explicit TXML2KTBNodeFilterParser(const QByteArray &filterExpression);
    ~TXML2KTBNodeFilterParser();
    bool Accepts(const QByteArray &nodeName);

private:
    std::unique_ptr<ktbf::ExpressionParser> m_parser;
    QByteArray m_nodeName;
    QHash<QByteArray, bool> m_answers;
};

class TKCE4XML2KTBTransfer {
public:
    // Loads the rule document; a missing or unreadable file, or a wrong root, raises an
    // assertion failure.
    explicit TKCE4XML2KTBTransfer(const QString &ruleFileName);
    ~TKCE4XML2KTBTransfer();
    TKCE4XML2KTBTransfer(const TKCE4XML2KTBTransfer &) = delete;
    TKCE4XML2KTBTransfer &operator=(const TKCE4XML2KTBTransfer &) = delete;

    // False at once without a root or a model; otherwise true when the closing phase succeeded.
    // Rule errors pass to the caller.
    bool Transfer(IXMLNode *root, IKTBModel *model, bool includeEstimate);

    // Raised for each record that a rule of an import mode other than 4 produced.
    std::function<void(IKTBRecord *record, IXMLNode *element)> OnRecordImported;

    // The decoded value that a field rule reads from an element.
    static QByteArray ReadSourceValue(IXMLNode *fieldRule, IXMLNode *element);
    static QByteArray DecodeValue(const QByteArray &text);
    // The same, from a rule's source type and source read beforehand.
    static QByteArray readSourceValue(const QByteArray &type, const QByteArray &source, IXMLNode *element);

    const TRecord_NodeMatchers &Matchers() const { return *m_matchers; }

private:
    struct FieldRule;
    struct ForeignKeyRule;
    struct RecordRule;
    struct Target;
    struct FieldInfo;
    struct Deferred {
        KTBFieldPtr field;
        KTBRecordPtr record;
        QString text;
    };

    void prepareRules();
    void visit(IXMLNode *element, const RecordRule &rule);
    bool matches(IXMLNode *element, const RecordRule &rule) const;
    KTBRecordPtr importRecord(IXMLNode *element, const RecordRule &rule);
    void importPerFieldRule(IXMLNode *element, const RecordRule &rule);
    void writeField(Target &target, const FieldRule &rule, IKTBRecord *record, IXMLNode *element);
    void setForeignKey(Target &target, const FieldInfo &info, IKTBField *field, const QByteArray &value, bool checkRequired);
    // The database and table of a rule in the model of the run, looked up once per run.
    Target &targetOf(const RecordRule &rule);
    const FieldInfo &fieldInfo(Target &target, const QString &name);
    void resolveForeignKeys(TRecord_NodeMatcher *matcher, const RecordRule &rule);
    KIntfPtr<IXMLNode> matchConditionTarget(IXMLNode *ancestor, const QByteArray &condition, IXMLNode *context) const;
    // The run's index of the table by those key fields; none when they cannot be indexed.
    TKeyIndex *keyIndex(IKTBTable *table, const QVector<int> &positions);
    // After a record of the table was written outside the indexes' sight.
    void keyValuesChanged(IKTBTable *table, IKTBRecord *record);

    struct KeyIndexEntry {
        IKTBTable *table;
        QVector<int> positions;
        std::unique_ptr<TKeyIndex> index;
    };

    KIntfPtr<IXMLDocument> m_ruleDocument;
    KIntfPtr<IXMLNode> m_ruleRoot;
    KIntfPtr<IXMLNode> m_root;
    KTBModelPtr m_model;
    std::unique_ptr<TXML2KTBNodeFilterParser> m_filter;
    bool m_includeEstimate = false;
    std::unique_ptr<TRecord_NodeMatchers> m_matchers;
    std::vector<Deferred> m_deferred;
    std::vector<std::unique_ptr<RecordRule>> m_rules;
    QHash<const void *, std::shared_ptr<Target>> m_targets;
    std::vector<KeyIndexEntry> m_keyIndexes;
};
