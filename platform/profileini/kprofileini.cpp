#include "kprofileini.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QSaveFile>

namespace kprofile {

namespace {
QByteArray trimmed(const QByteArray &text) { return text.trimmed(); }

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return kgbk::decode(a).compare(kgbk::decode(b), Qt::CaseInsensitive) == 0;
}

// "[Name]" -> Name; empty for other lines.
bool sectionName(const QByteArray &line, QByteArray &name)
{
    const QByteArray t = trimmed(line);
    if (!t.startsWith('['))
        return false;
    const int close = t.indexOf(']');
    name = trimmed(t.mid(1, close < 0 ? -1 : close - 1));
    return true;
}

bool keyOf(const QByteArray &line, QByteArray &key, QByteArray &value)
{
    const QByteArray t = trimmed(line);
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    const int eq = t.indexOf('=');
    if (eq < 0)
        return false;
    key = trimmed(t.left(eq));
    value = trimmed(t.mid(eq + 1));
    return true;
}
} // namespace

ProfileIni::ProfileIni(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    QByteArray bytes = f.readAll();
    m_bom = bytes.startsWith("\xEF\xBB\xBF");
    if (m_bom)
        bytes.remove(0, 3);
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    m_lines = bytes.split('\n');
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int ProfileIni::sectionLine(const QByteArray &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        QByteArray name;
        if (sectionName(m_lines.at(i), name) && sameName(name, section))
            return i;
    }
    return -1;
}

int ProfileIni::sectionEnd(int sectionIndex) const
{
    int i = sectionIndex + 1;
    QByteArray name;
    while (i < m_lines.size() && !sectionName(m_lines.at(i), name))
        ++i;
    return i;
}

int ProfileIni::keyLine(int sectionIndex, const QByteArray &key) const
{
    const int end = sectionEnd(sectionIndex);
    for (int i = sectionIndex + 1; i < end; ++i) {
        QByteArray k, v;
        if (keyOf(m_lines.at(i), k, v) && sameName(k, key))
            return i;
    }
    return -1;
}

QString ProfileIni::readString(const QString &section, const QString &key, const QString &fallback) const
{
    const int s = sectionLine(kgbk::encode(section));
    if (s < 0)
        return fallback;
    const int k = keyLine(s, kgbk::encode(key));
    if (k < 0)
        return fallback;
    QByteArray name, value;
    keyOf(m_lines.at(k), name, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return kgbk::decode(value);
}

bool ProfileIni::hasKey(const QString &section, const QString &key) const
{
    const int s = sectionLine(kgbk::encode(section));
    return s >= 0 && keyLine(s, kgbk::encode(key)) >= 0;
}

QStringList ProfileIni::sections() const
{
    QStringList out;
    QByteArray name;
    for (const QByteArray &line : m_lines)
        if (sectionName(line, name))
            out << kgbk::decode(name);
    return out;
}

QStringList ProfileIni::keys(const QString &section) const
{
    QStringList out;
    const int s = sectionLine(kgbk::encode(section));
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        QByteArray k, v;
        if (keyOf(m_lines.at(i), k, v))
            out << kgbk::decode(k);
    }
    return out;
}

QList<QPair<QString, QString>> ProfileIni::entries(const QString &section) const
{
    QList<QPair<QString, QString>> out;
    const int s = sectionLine(kgbk::encode(section));
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        QByteArray k, v;
        if (!keyOf(m_lines.at(i), k, v))
            continue;
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        out.append(qMakePair(kgbk::decode(k), kgbk::decode(v)));
    }
    return out;
}

void ProfileIni::writeString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray s = kgbk::encode(section), k = kgbk::encode(key);
    const QByteArray line = k + '=' + kgbk::encode(value);
    int si = sectionLine(s);
    if (si < 0) {
        m_lines << ('[' + s + ']');
        si = m_lines.size() - 1;
    }
    const int ki = keyLine(si, k);
    if (ki >= 0) {
        m_lines[ki] = line;
        return;
    }
    // After the section's last non-empty line.
    int at = sectionEnd(si);
    while (at > si + 1 && trimmed(m_lines.at(at - 1)).isEmpty())
        --at;
    m_lines.insert(at, line);
}

void ProfileIni::removeKey(const QString &section, const QString &key)
{
    const int si = sectionLine(kgbk::encode(section));
    if (si < 0)
        return;
    const int ki = keyLine(si, kgbk::encode(key));
    if (ki >= 0)
        m_lines.removeAt(ki);
}

bool ProfileIni::save() const
{
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The mark goes back: dropped, the next load would take a second one for it and read other lines.
    if (m_bom)
        f.write("\xEF\xBB\xBF", 3);
    for (const QByteArray &line : m_lines) {
        f.write(line);
        f.write("\r\n", 2);
    }
    return f.commit();
}

QString GetPrivateProfileString(const QString &section, const QString &key, const QString &fallback, const QString &fileName)
{
    return ProfileIni(fileName).readString(section, key, fallback);
}

bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value, const QString &fileName)
{
    ProfileIni ini(fileName);
    ini.writeString(section, key, value);
    return ini.save();
}

} // namespace kprofile
