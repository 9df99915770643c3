#pragma once
// Ini files in the profile form of the other platform: "[Section]" lines, "key=value" lines,
// names compared without regard to case, texts as 8-bit GBK bytes, CR LF line ends. Keys and
// values keep whatever characters they hold (Chinese keys included), which the Qt settings
// classes would escape.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace kprofile {

class ProfileIni {
public:
    // Reads the file when it exists; a missing file is an empty profile.
    explicit ProfileIni(const QString &fileName);

    bool fileExists() const { return m_exists; }
    // The first key of that name in the first section of that name, blanks around the value
    // removed, one pair of enclosing quotes removed; the default when absent.
    QString readString(const QString &section, const QString &key, const QString &fallback = QString()) const;
    bool hasKey(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;
    // Every key of the first section of that name with its value (as readString gives it), in
    // file order, repeated keys included.
    QList<QPair<QString, QString>> entries(const QString &section) const;

    // Replaces the key's value, or adds the key at the end of its section (the section at the
    // end of the file when it is new).
    void writeString(const QString &section, const QString &key, const QString &value);
    void removeKey(const QString &section, const QString &key);
    // Writes the file through a temporary file in the same folder; false when it cannot.
    bool save() const;

private:
    struct Line {
        QByteArray text;
    };
    int sectionLine(const QByteArray &section) const;
    int keyLine(int sectionIndex, const QByteArray &key) const;
    int sectionEnd(int sectionIndex) const;

    QString m_fileName;
    bool m_exists = false;
    bool m_bom = false;
    QList<QByteArray> m_lines;
};

// The profile functions of the other platform, one file access each.
QString GetPrivateProfileString(const QString &section, const QString &key, const QString &fallback, const QString &fileName);
bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value, const QString &fileName);

} // namespace kprofile
