/*
 * Turns a bid XML document into model files, and a folder of such models back into one document.
 * Import runs three steps in a fixed order: loadDocument parses and checks the XML, importBid
 * fills the bid model and remembers the element behind each BidNode record, and importSubProjects
 * runs the sub-project rules on those elements and saves the files. Each step relies on members
 * the one before it has set. Export nests one transfer in another: while the bid model is written,
 * the node check opens the model of a type 2 node and writes it below that node's element.
 */
#include "kjx4xmltransfer.h"
#include "kprofileini.h"
#include "ktboperator.h"
#include "lib/kfilecase.h"
#include "vasto/vastofileutils.h"
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
const QString kBidNode = QStringLiteral("BidNode");

QString folderWithSeparator(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool isFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool isBidNodeTable(IKTBRecord *record)
{
    KTBTablePtr table = ktbf::tableOf(record);
    return table && table->name().compare(kBidNode, Qt::CaseInsensitive) == 0;
}
} // namespace

// Refuses both kinds of slash and control characters, so "../escape" and "a\b" fail while "a..b"
// passes. Uniqueness is not decided here: importSubProjects compares the ids with each other.
bool IsSafeBidNodeID(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    for (const QChar c : id)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

// ---- import

TKJX4XMLTransfer::TKJX4XMLTransfer()
{
    m_libraryFolder = QFileInfo(ModuleFileName()).absolutePath() + QLatin1Char('/');
    const kprofile::ProfileIni config(m_libraryFolder + QStringLiteral("Config.ini"));
    // Values are relative to the library's folder and may use backslashes:
    // "Rules\BidImportRule.xml" becomes "Rules/BidImportRule.xml" below it.
    auto path = [&](const char *key) {
        QString value = config.readString(QStringLiteral("ConfigFile"), QLatin1String(key));
        value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // No value: no file, so that the step that needs it fails.
        return value.isEmpty() ? QString() : m_libraryFolder + value;
    };
    m_bidRuleFile = path("BIDRuteFile");
    m_subRuleFile = path("SUBRuteFile");
    m_bidModelFile = path("BidModelFile");
    m_subModelFile = path("SubProjModelFile");
}

int TKJX4XMLTransfer::Execute(const QString &xmlFileName, const QString &outputFolder)
{
    m_result = 0;
    // The chain stops at the first step that answers false, so a refused document leaves the
    // output folder untouched. The separator is added here because importSubProjects joins folder
    // and file name directly.
    if (!loadDocument(xmlFileName) || !importBid() || !importSubProjects(folderWithSeparator(outputFolder)))
        m_result = 1;
    return m_result;
}

bool TKJX4XMLTransfer::loadDocument(const QString &xmlFileName)
{
    if (!isFile(xmlFileName) || !isFile(m_bidModelFile))
        return false;
    // Stays false when the template has no BidOption table or no such field; a reference such as
    // "&#xA;" then remains in the value as plain text.
    bool decodeLineBreaks = false;
    {
        // The option belongs to the template, not to the document, so it has to be read before the
        // document can be parsed. The block drops this model again; importBid opens the one that
        // gets filled.
        KTBModelPtr probe = KTBOperator()->OpenModel(m_bidModelFile, false);
        if (KTBDatabasePtr db = ktbf::firstDatabase(probe.get()))
            if (KTBTablePtr option = ktbf::tableByName(db.get(), QStringLiteral("BidOption")))
                if (ktbf::propertyHasField(option.get(), QStringLiteral("XMLDecodeOpiton")))
                    decodeLineBreaks = ktbf::propertyBoolean(option.get(), QStringLiteral("XMLDecodeOpiton"));
    }
    m_document = NewXMLDocument();
    // Set ahead of LoadFromFile so that the options apply to the parsing.
    m_document->SetOptions(uint16_t(xoDropComments | (decodeLineBreaks ? xoResolveLineBreaks : 0)));
    try {
        m_document->LoadFromFile(xmlFileName);
    } catch (const Exception &) {
        m_document = nullptr;
        return false;
    }
    // A document cut short would convert as a smaller bid: refused before anything is written.
    if (const int unclosed = XMLDocumentUnclosedElements(m_document.get())) {
        qWarning("bid XML %s ends with %d element(s) not closed", qUtf8Printable(xmlFileName), unclosed);
        m_document = nullptr;
        return false;
    }
    return !m_document->IsEmpty();
}

bool TKJX4XMLTransfer::importBid()
{
    m_bidModel = KTBOperator()->OpenModel(m_bidModelFile, false);
    {
        TKCE4XML2KTBTransfer transfer(m_bidRuleFile);
        transfer.OnRecordImported = [this](IKTBRecord *record, IXMLNode *element) {
            // The map is keyed by the record's address, which works because importSubProjects
            // looks up records of the same m_bidModel. The element is held by a counted pointer; a
            // second call for the same record replaces the first element.
            if (isBidNodeTable(record))
                m_bidNodeElements.insert(record, KIntfPtr<IXMLNode>(element));
        };
        transfer.Transfer(m_document->GetDocumentElement().get(), m_bidModel.get(), true);
    }
    KTBDatabasePtr db = ktbf::firstDatabase(m_bidModel.get());
    KTBTablePtr nodes = db ? ktbf::tableByName(db.get(), kBidNode) : KTBTablePtr();
    // A transfer that produced no BidNode record of NodeType 0 counts as failed, even if other
    // nodes came in.
    return nodes && ktbf::locateByKeys(nodes.get(), QStringLiteral("NodeType"), QVariantList{0});
}

bool TKJX4XMLTransfer::importSubProjects(const QString &outputFolder)
{
    KTBDatabasePtr db = ktbf::firstDatabase(m_bidModel.get());
    KTBTablePtr nodes = db ? ktbf::tableByName(db.get(), kBidNode) : KTBTablePtr();
    if (!nodes || nodes->recordCount() == 0)
        return false;
    // The ids name files: every one must stay inside the folder and name a file of its own
    // before anything is written.
    std::vector<KTBRecordPtr> subProjects;
    // Compared in lower case: "Same" and "same" would share one file where names ignore case, and
    // the export looks files up that way too.
    QSet<QString> seen;
    for (int i = 0; i < nodes->recordCount(); ++i) {
        KTBRecordPtr record = ktbf::recordAt(nodes.get(), i);
        if (record->asInteger(QStringLiteral("NodeType")) != 2)
            continue;
        const QString id = record->asString(QStringLiteral("BidNodeID"));
        if (!IsSafeBidNodeID(id) || seen.contains(id.toLower()))
            return false;
        seen.insert(id.toLower());
        subProjects.push_back(record);
    }
    const QString bidFile = outputFolder + QStringLiteral("Bid.KTB");
    if (subProjects.empty()) {
        // The caller opens "Bid.KTB" after a success, so it is written here too.
        KTBOperator()->SaveModel(m_bidModel.get(), bidFile);
        return true;
    }
    // Made at the first sub-project that has an element, then reused for the rest.
    std::unique_ptr<TKCE4XML2KTBTransfer> transfer;
    for (const KTBRecordPtr &record : subProjects) {
        // Every sub-project starts from a newly opened template, so nothing carries over from the
        // one before. Without a remembered element the template is saved as it is.
        KTBModelPtr model = KTBOperator()->OpenModel(m_subModelFile, false);
        const KIntfPtr<IXMLNode> element = m_bidNodeElements.value(record.get());
        if (element) {
            if (!transfer)
                transfer.reset(new TKCE4XML2KTBTransfer(m_subRuleFile));
            transfer->Transfer(element.get(), model.get(), true);
        }
        KTBOperator()->SaveModel(model.get(), outputFolder + QStringLiteral("KCE_") + record->asString(QStringLiteral("BidNodeID")) + QStringLiteral(".ktb"));
        // Repeated in each pass, so Bid.KTB already exists once the first sub-project is done;
        // later passes overwrite it.
        KTBOperator()->SaveModel(m_bidModel.get(), bidFile);
    }
    return true;
}

// ---- export

TKCE4KCE2XMLTransfer::TKCE4KCE2XMLTransfer(const QString &modelFolder) : m_modelFolder(modelFolder)
{
    m_bidModel = KTBOperator()->OpenModel(klib::findFileIgnoringCase(modelFolder, QStringLiteral("Bid.ktb")), false);
}

TKCE4KCE2XMLTransfer::~TKCE4KCE2XMLTransfer() = default;

// The nested sub-project transfers ask this for their nodes; an override can answer differently.
bool TKCE4KCE2XMLTransfer::CheckNode(IKTBRecord *, IXMLNode *) { return true; }

// Answers true on every path: a missing sub-project rule file only means that nothing is added
// below the element.
bool TKCE4KCE2XMLTransfer::CheckSubProjectNode(IKTBRecord *record, IXMLNode *element)
{
    if (!isBidNodeTable(record) || record->asInteger(QStringLiteral("NodeType")) != 2 || !isFile(m_subRuleFile))
        return true;
    if (!m_subRules)
        m_subRules = LoadXMLDocument(m_subRuleFile);
    // Import saves these files with ".ktb"; the lookup without regard to case bridges the
    // difference.
    const QString name = QStringLiteral("KCE_") + record->asString(QStringLiteral("BidNodeID")) + QStringLiteral(".KTB");
    KTBModelPtr model = KTBOperator()->OpenModel(klib::findFileIgnoringCase(m_modelFolder, name), false);
    TKCE4KTB2XMLTransfer transfer;
    transfer.OnCheckNode = [this](IKTBRecord *r, IXMLNode *e) { return CheckNode(r, e); };
    transfer.OnAfterTransfer = [this](IKTBModel *m, IXMLNode *root) {
        if (OnAfterTransfer)
            OnAfterTransfer(m, root);
    };
    transfer.TransferUnderNode(model.get(), element, m_includeEstimate, m_subRules.get());
    return true;
}

int TKCE4KCE2XMLTransfer::Export(const QString &xmlFileName, const QString &bidRuleFile, const QString &subRuleFile, bool includeEstimate)
{
    if (xmlFileName.isEmpty())
        return 0;
    m_bidRuleFile = bidRuleFile;
    m_subRuleFile = subRuleFile;
    m_includeEstimate = includeEstimate;
    m_output = NewXMLDocument(true, true);
    // Line breaks in values are written as references: the option word reaches the elements
    // only when it is set before they are made (readers fold a raw line break in an attribute).
    m_output->SetOptions(xoEscapeLineBreaks);
    TKCE4KTB2XMLTransfer transfer;
    // Only the bid level gets this check. The nested transfers use CheckNode, so a type 2 record
    // inside a sub-project model opens no further model.
    transfer.OnCheckNode = [this](IKTBRecord *r, IXMLNode *e) { return CheckSubProjectNode(r, e); };
    transfer.OnAfterTransfer = [this](IKTBModel *m, IXMLNode *root) {
        if (OnAfterTransfer)
            OnAfterTransfer(m, root);
    };
    // Stays 1 when there is no bid rule file. The document is saved below in either case, so the
    // result alone tells whether the export worked.
    int result = 1;
    if (isFile(bidRuleFile)) {
        KIntfPtr<IXMLDocument> rules = LoadXMLDocument(bidRuleFile);
        result = transfer.TransferToDocument(m_bidModel.get(), m_output.get(), includeEstimate, rules.get());
    }
    m_output->SetOptions(xoEscapeLineBreaks);
    m_output->SaveToFile(xmlFileName);
    return result;
}
