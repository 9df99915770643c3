#pragma once
// The result-page files written straight as text, laid out as the DOM saver lays them out (one
// element a line, one space of indent a level, or as many as asked, the same escapes), without
// building a document of every cell first.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <unordered_map>
#include <vector>

class CKRTPrevCellFormat;

namespace krtpagexml {

// A part built through the DOM that holds more than elements and attributes (text, say): the
// file is then saved through the DOM.
struct NotPlain {};

class Writer {
public:
    explicit Writer(QByteArray &out, int indentWidth = 1) : m_out(out), m_indentWidth(indentWidth) {}

    // The declaration the DOM saver writes first.
    void declaration() { m_out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"; }
    void start(const char *name)
    {
        open();
        m_out += '<';
        m_out += name;
        m_names.emplace_back(name);
        m_tagOpen = true;
    }
    void start(const QString &name)
    {
        open();
        const QByteArray utf8 = name.toUtf8();
        m_out += '<';
        m_out += utf8;
        m_names.push_back(utf8);
        m_tagOpen = true;
    }
    void end()
    {
        if (m_tagOpen) {
            m_out += "/>\n";
            m_tagOpen = false;
        } else {
            indent(m_names.size() - 1);
            m_out += "</";
            m_out += m_names.back();
            m_out += ">\n";
        }
        m_names.pop_back();
    }
    void attribute(const char *name, const QString &value)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        escaped(value);
        m_out += '"';
    }
    void attribute(const char *name, int value)
    {
        m_out += ' ';
        m_out += name;
        m_out += "=\"";
        m_out += QByteArray::number(value);
        m_out += '"';
    }
    void attribute(const QString &name, const QString &value)
    {
        m_out += ' ';
        m_out += name.toUtf8();
        m_out += "=\"";
        escaped(value);
        m_out += '"';
    }
    // A part the DOM writers built, whole, its attributes in the DOM's own order.
    void element(const QDomElement &e)
    {
        element(e, [](const QDomElement &) { return false; });
    }
    // As element, but where written(part) is true for an element within, the call wrote that
    // part in its place.
    template <class Written> void element(const QDomElement &e, const Written &written)
    {
        if (written(e))
            return;
        if (!e.namespaceURI().isEmpty())
            throw NotPlain();
        start(e.tagName());
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QDomAttr a = attributes.item(i).toAttr();
            if (a.isNull() || !a.namespaceURI().isEmpty())
                throw NotPlain();
            attribute(a.name(), a.value());
        }
        for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
            if (!n.isElement())
                throw NotPlain();
            element(n.toElement(), written);
        }
        end();
    }
    // An element of that name filled by a DOM writer, then written whole.
    template <class Fill> void part(const QString &name, const Fill &fill)
    {
        QDomElement e = m_scratch.createElement(name);
        fill(e);
        element(e);
    }

    // Cells name their format by its place in the pool: looked up once per format, not per cell.
    std::unordered_map<const CKRTPrevCellFormat *, int> formatIndexes;

private:
    void open()
    {
        if (m_tagOpen) {
            m_out += ">\n";
            m_tagOpen = false;
        }
        indent(m_names.size());
    }
    void indent(size_t depth)
    {
        for (size_t i = 0; i < depth * size_t(m_indentWidth); ++i)
            m_out += ' ';
    }
    // The attribute escapes of the DOM saver: &, <, the quote, tab and line ends always, '>'
    // only after "]]"; everything else as UTF-8.
    void escaped(const QString &value)
    {
        const QChar *s = value.constData();
        const int n = value.size();
        int i = 0;
        while (i < n) {
            const ushort c = s[i].unicode();
            if (c >= 0x80) {
                int j = i + 1;
                while (j < n && s[j].unicode() >= 0x80)
                    ++j;
                m_out += QStringView(s + i, j - i).toUtf8();
                i = j;
                continue;
            }
            switch (c) {
            case '&': m_out += "&amp;"; break;
            case '<': m_out += "&lt;"; break;
            case '"': m_out += "&quot;"; break;
            case '\t': m_out += "&#x9;"; break;
            case '\n': m_out += "&#xa;"; break;
            case '\r': m_out += "&#xd;"; break;
            case '>':
                if (i >= 2 && s[i - 1] == QLatin1Char(']') && s[i - 2] == QLatin1Char(']'))
                    m_out += "&gt;";
                else
                    m_out += '>';
                break;
            default: m_out += char(c); break;
            }
            ++i;
        }
    }

    QByteArray &m_out;
    int m_indentWidth;
    std::vector<QByteArray> m_names; // the open elements, outermost first
    bool m_tagOpen = false;
    QDomDocument m_scratch;
};

} // namespace krtpagexml
