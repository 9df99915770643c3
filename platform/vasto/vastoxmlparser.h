#pragma once
// The XML text dialect of the document library: the reader that turns 8-bit text into a node
// tree and the writer that turns a tree back into text, with the UTF-8 edge conversions.
#include "vastoxmldoc.h"

// Refuses deeper nesting: writing, cloning and releasing a tree recurse once per level.
constexpr int kXMLMaxDepth = 1000;

class TXMLParser {
public:
    // A node load passes the node as the top node; a document load passes null. The nodes made
    // are of the dialect (null: the interchange's).
    TXMLParser(const QByteArray &text, uint16_t options, TXMLNode *top, const TXMLDialect *dialect = nullptr);
    // startPosition is 1-based; positionOffset is added to the positions in error messages.
    void Parse(int startPosition = 1, int positionOffset = 0);

    TXMLNode *top() const { return m_top.get(); }
    // Elements still open where the text ended: a document cut short leaves some.
    int unclosedElements() const { return m_current ? m_depth : 0; }
    const QByteArray &encoding() const { return m_encoding; }
    const QByteArray &version() const { return m_version; }
    // The values a declaration tag "<?...?>" names, read as the parser reads them; each stays
    // as it is when the tag does not name it.
    static void ReadDeclaration(const char *begin, const char *end, QByteArray &encoding, QByteArray &version);

private:
    [[noreturn]] void fail(const char *message, int position) const;
    void startTag(int begin, int end, int position);
    void declaration(int begin, int end);
    void addSpecial(uint8_t type, int begin, int end, int position);
    void close();
    // The end of the tag that opens at p in the model dialect: its first '>' outside double
    // quotes, or -1.
    int quotedTagEnd(int p) const;
    void modelDeclaration(int begin, int end);

    const QByteArray m_text;
    const char *m_data;
    int m_length;
    uint16_t m_options;
    KIntfPtr<TXMLNode> m_top;
    TXMLNode *m_loadNode;
    TXMLNode *m_current = nullptr;
    int m_depth = 0;
    int m_positionOffset = 0;
    bool m_done = false;
    const TXMLDialect *m_dialect;
    bool m_model;
    QByteArray m_encoding = QByteArrayLiteral("utf-8");
    QByteArray m_version = QByteArrayLiteral("1.0");
    TXMLTextCache m_cache;
};

class TXMLBuilder {
public:
    // model: the model dialect converts each line to UTF-8 as a whole and writes declaration
    // values as they are.
    TXMLBuilder(TStream *stream, bool formatted, bool toUtf8, bool rawTexts, bool model = false);
    ~TXMLBuilder();
    void WriteDeclaration(const QByteArray &version, const QByteArray &encoding);
    void WriteNode(TXMLNode *node);
    // Writes what is buffered; also done by the destructor (errors then are lost).
    void Flush();

private:
    void writeNode(TXMLNode *node, int level);
    void indent(int level);
    void text(const char *data, int length);
    void text(const QByteArray &bytes) { text(bytes.constData(), bytes.size()); }
    void plain(const char *data, int length) { m_buffer.append(data, length); }
    void lineBreak();
    void startTag(TXMLNode *node, bool selfClosing);

    TStream *m_stream;
    bool m_formatted;
    bool m_toUtf8; // piece by piece
    bool m_rawTexts;
    bool m_wholeLines;
    bool m_model;
    int m_lineStart = 0; // where the line being written starts in the buffer
    QByteArray m_buffer;
};

// Strict UTF-8 to GBK of the bytes from a position on, in place; characters GBK lacks become
// '?'. False with the 1-based position of the first bad byte.
bool utf8ToGbk(QByteArray &bytes, int from, int &errorPosition);
void appendGbkAsUtf8(QByteArray &out, const char *data, int size);
