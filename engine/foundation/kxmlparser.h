#pragma once
// Loading of the engine's XML document model: encoding detection, conversion to UTF-8 and the
// byte-wise parser that builds the nodes.
#include <QString>
#include <QtGlobal>
#include <vector>

class QIODevice;
class CKVNXMLNode;
class CKVNXMLDocument;

// Reads the start of the stream: a byte-order mark or the declaration's encoding. Returns false
// when neither is there; an empty encoding means a declaration without one.
bool detectXMLEncoding(QIODevice *stream, bool *byteOrderMark, QString *encoding);

class KXMLParser {
public:
    KXMLParser(CKVNXMLDocument *document, unsigned char options);
    ~KXMLParser();
    KXMLParser(const KXMLParser &) = delete;
    KXMLParser &operator=(const KXMLParser &) = delete;

    // Parses the whole UTF-8 stream; throws KVNException on malformed input. The stream itself
    // is never changed.
    void parse(QIODevice *stream);
    // As parse, without keeping the tree: only the open elements live meanwhile, so that a text
    // that fails fails with the same error at little cost. The results below stay empty.
    void check(QIODevice *stream);

    // Without added references; they stay with the parser.
    CKVNXMLNode *firstNode() const { return m_firstNode; }
    CKVNXMLNode *root() const { return m_root; }
    bool declarationSeen() const { return m_declarationSeen; }
    QString version() const { return m_version; }
    QString encoding() const { return m_encoding; }

private:
    class Window;
    [[noreturn]] void fail(const char *message, qint64 position);
    void addSpecialNode(CKVNXMLNode *node);
    void openElement(const QByteArray &tag, qint64 position);
    void closeElement(const QByteArray &tag, qint64 position);
    void addText(Window &window, qint64 from, qint64 to);

    KXMLParser *m_owner;
    CKVNXMLNode *m_firstNode;
    CKVNXMLNode *m_root;
    bool m_declarationSeen;
    qint64 m_startPosition;
    CKVNXMLNode *m_currentNode;
    QIODevice *m_device;
    qint64 m_position;
    QString m_encoding;
    QString m_version;
    unsigned char m_options;
    CKVNXMLNode *m_lastNode;
    CKVNXMLDocument *m_document;
    int m_depth;
    bool m_treeless = false;
    std::vector<CKVNXMLNode *> m_held; // the open elements under the root, with a reference each
};

// Runs the parser over a UTF-8 stream and hands its result to the document.
void runXMLParser(QIODevice *utf8Stream, CKVNXMLDocument *document);

// The names of the GBK code page (936), which the engine's own codec reads without loss.
bool isGbkEncodingName(const QString &name);

// The whole loading: copy, detect and convert the encoding, parse. Used by every load operation
// of the document.
void loadXMLDocument(CKVNXMLDocument *document, QIODevice *device);
