#pragma once
// The JSON form of node trees: every node an object with one member named after the node,
// whose array holds the node's text, an object of its attributes and the node's children.
#include "vastoxmldoc.h"

class TJSONBuilder {
public:
    // formatted: four blanks per level and CR LF after every line.
    TJSONBuilder(TStream *stream, bool formatted);
    void WriteNode(TXMLNode *node);
    void Flush();

private:
    void writeNode(TXMLNode *node, int level, bool last);
    void indent(int level);
    void lineBreak();
    void quoted(const QByteArray &text);

    TStream *m_stream;
    bool m_formatted;
    QByteArray m_buffer;
};

class TJSONParser {
public:
    // Members found are added to the top node.
    TJSONParser(const QByteArray &text, TXMLNode *top);
    void Parse();

private:
    [[noreturn]] void fail() const;
    void enter();
    void skipBlanks();
    int stringEnd(int openQuote) const;
    QByteArray scalar(int begin, int end) const;
    void readObject();
    void readArray();

    const QByteArray m_text;
    const char *m_data;
    int m_length;
    int m_position = 0;
    int m_depth = 0;
    TXMLNode *m_top;
    TXMLNode *m_current;
};

// The string form (no indentation, no line breaks).
QByteArray JSONNodeText(TXMLNode *node);
// The file form, always formatted.
void JSONWriteStream(TXMLNode *top, TStream *stream);
void JSONReadInto(TXMLNode *top, const QByteArray &text);
// The first node the text yields, without parent; null when it yields none.
KIntfPtr<TXMLNode> JSONReadDocument(const QByteArray &text);
