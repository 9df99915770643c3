#pragma once
// The bid XML conversion behind the library's two exports: a bid document to one bid model and
// one model per sub-project node, and such a folder of models back to one document.
#include "kjx4ktb2xml.h"
#include "kjx4xml2ktb.h"
#include <QHash>

// The converter behind gDoXMLFileToKTB; serves one call.
class TKJX4XMLTransfer {
public:
    // Reads "Config.ini" beside the library.
    TKJX4XMLTransfer();
    // 0 when converted, 1 when any step failed (later steps are then skipped).
    int Execute(const QString &xmlFileName, const QString &outputFolder);

    const QString &BidRuleFile() const { return m_bidRuleFile; }
    const QString &SubRuleFile() const { return m_subRuleFile; }
    const QString &BidModelFile() const { return m_bidModelFile; }
    const QString &SubProjModelFile() const { return m_subModelFile; }

private:
    bool loadDocument(const QString &xmlFileName);
    bool importBid();
    bool importSubProjects(const QString &outputFolder);

    QString m_libraryFolder;
    QString m_bidRuleFile;
    QString m_subRuleFile;
    QString m_bidModelFile;
    QString m_subModelFile;
    int m_result = 0;
    KIntfPtr<IXMLDocument> m_document;
    KTBModelPtr m_bidModel;
    // The element each "BidNode" record came from.
    QHash<const void *, KIntfPtr<IXMLNode>> m_bidNodeElements;
};

// The exporter behind gExportKTBToXML.
class TKCE4KCE2XMLTransfer {
public:
    // Loads the bid model of the folder ("Bid.ktb", found without regard to case).
    explicit TKCE4KCE2XMLTransfer(const QString &modelFolder);
    virtual ~TKCE4KCE2XMLTransfer();

    // 0, or 1 when the bid rule document is missing or its root is wrong.
    int Export(const QString &xmlFileName, const QString &bidRuleFile, const QString &subRuleFile, bool includeEstimate);

    // Node checks of the bid-level transfer: the first always answers true, the second writes a
    // sub-project node's model below its element.
    virtual bool CheckNode(IKTBRecord *record, IXMLNode *element);
    virtual bool CheckSubProjectNode(IKTBRecord *record, IXMLNode *element);

    // Forwarded from every transfer the export runs; nothing in the library assigns it.
    std::function<void(IKTBModel *model, IXMLNode *root)> OnAfterTransfer;

private:
    QString m_modelFolder;
    KTBModelPtr m_bidModel;
    QString m_bidRuleFile;
    QString m_subRuleFile;
    bool m_includeEstimate = true;
    KIntfPtr<IXMLDocument> m_output;
    KIntfPtr<IXMLDocument> m_subRules;
};

// Whether a "BidNodeID" can name a file of its own inside the output folder.
bool IsSafeBidNodeID(const QString &id);
