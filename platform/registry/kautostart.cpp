#include "kautostart.h"
#include "kuserfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTextStream>

namespace kreg {

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// One argument as the Exec rules write it (before the string escapes of the whole value).
QString quoteArgument(const QString &argument)
{
    QString text = argument;
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    bool needsQuotes = text.isEmpty();
    for (QChar c : text)
        needsQuotes = needsQuotes || isReserved(c) || c.category() == QChar::Other_Control;
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The escapes of a desktop-entry string value.
QString escapeString(const QString &text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar n = text.at(++i);
        switch (n.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += n;
        }
    }
    return out;
}

// The values of the [Desktop Entry] group of a file.
QHash<QString, QString> readEntry(const QString &path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('['))) {
            inGroup = line.trimmed() == kGroup;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inGroup || eq <= 0 || line.startsWith(QLatin1Char('#')))
            continue;
        values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

} // namespace

QString autoStartFile(const QString &name)
{
    return kuser::configFolder() + QLatin1String("/autostart/") + name + QLatin1String(".desktop");
}

QString execValue(const QString &program, const QStringList &arguments)
{
    QStringList words{quoteArgument(program)};
    for (const QString &a : arguments)
        words << quoteArgument(a);
    return escapeString(words.join(QLatin1Char(' ')));
}

QStringList parseExecValue(const QString &value)
{
    const QString text = unescapeString(value);
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                const QChar n = text.at(i + 1);
                if (n == QLatin1Char('"') || n == QLatin1Char('`') || n == QLatin1Char('$') || n == QLatin1Char('\\')) {
                    word += n;
                    ++i;
                    continue;
                }
            }
            if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('"')) {
            quoted = inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    for (QString &w : words)
        w.replace(QLatin1String("%%"), QLatin1String("%"));
    return words;
}

bool setAutoStart(const QString &name, const QString &program, const QStringList &arguments)
{
    if (!isPlainName(name) || !QDir::isAbsolutePath(program))
        return false;
    const QString path = autoStartFile(name);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = kGroup + QLatin1Char('\n') +
                         QLatin1String("Type=Application\n") +
                         QLatin1String("Name=") + escapeString(name) + QLatin1Char('\n') +
                         QLatin1String("Exec=") + execValue(program, arguments) + QLatin1Char('\n') +
                         QLatin1String("Terminal=false\n") +
                         QLatin1String("X-GNOME-Autostart-enabled=true\n");
    file.write(text.toUtf8());
    return file.commit();
}

bool removeAutoStart(const QString &name)
{
    if (!isPlainName(name))
        return false;
    QFile file(autoStartFile(name));
    return !file.exists() || file.remove();
}

bool isAutoStart(const QString &name)
{
    if (!isPlainName(name))
        return false;
    const QHash<QString, QString> entry = readEntry(autoStartFile(name));
    if (entry.value(QStringLiteral("Exec")).isEmpty())
        return false;
    const auto isTrue = [](const QString &v) { return v == QLatin1String("true"); };
    return !isTrue(entry.value(QStringLiteral("Hidden"))) &&
           entry.value(QStringLiteral("X-GNOME-Autostart-enabled")) != QLatin1String("false");
}

QStringList autoStartCommand(const QString &name)
{
    if (!isPlainName(name))
        return QStringList();
    return parseExecValue(readEntry(autoStartFile(name)).value(QStringLiteral("Exec")));
}

} // namespace kreg
