#include "kqy/kqycommentstatement.h"

#include <QRegularExpression>

namespace {
QStringList commentLines(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}
} // namespace

void TKQYCommentStatement::SetCodeBefore(bool trails, int gapWidth)
{
    m_trailsCode = trails;
    m_gapWidth = gapWidth;
}

void TKQYCommentStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *s = static_cast<const TKQYCommentStatement *>(source);
    m_trailsCode = s->m_trailsCode;
    m_gapWidth = s->m_gapWidth;
}

void TKQYLineCommentStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYCommentStatement::Parse(text, map, pos);
    CommentText = KQYTrim(KQYTrim(text).mid(2));
}

QString TKQYLineCommentStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("// ") + CommentText;
}

void TKQYLineCommentStatement::Assign(const TKQYObject *source)
{
    TKQYCommentStatement::Assign(source);
    CommentText = static_cast<const TKQYLineCommentStatement *>(source)->CommentText;
}

TKQYRangeCommentStatement::~TKQYRangeCommentStatement()
{
    delete Lines;
}

void TKQYRangeCommentStatement::Initialize(TKQYMapInfos *map)
{
    TKQYCommentStatement::Initialize(map);
    Lines = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
}

void TKQYRangeCommentStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYCommentStatement::Parse(text, map, pos);
    QStringList lines = commentLines(KQYTrim(text));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (i == 0)
            line = line.mid(2);
        // A comment left open at the end of the script keeps all of its text.
        if (i == lines.size() - 1 && line.endsWith(QLatin1String("*/")))
            line.chop(2);
        Lines->Add(line);
    }
}

QString TKQYRangeCommentStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + QLatin1String("/*");
    for (int i = 0; i < Lines->Count(); ++i) {
        if (i > 0)
            text += QLatin1String("\r\n") + SpaceStr(indent);
        text += Lines->Strings(i);
    }
    return text + QLatin1String("*/");
}

void TKQYRangeCommentStatement::Assign(const TKQYObject *source)
{
    TKQYCommentStatement::Assign(source);
    Lines->Assign(static_cast<const TKQYRangeCommentStatement *>(source)->Lines);
}

void TKQYRangeCommentStatement::Clear()
{
    if (Lines)
        Lines->Clear();
}

QString TKQYRangeCommentStatement::GetCommentText() const
{
    QStringList lines;
    for (int i = 0; i < Lines->Count(); ++i)
        lines << Lines->Strings(i);
    return lines.join(QLatin1String("\r\n"));
}

void TKQYRangeCommentStatement::SetCommentText(const QString &text)
{
    Lines->Clear();
    for (const QString &line : commentLines(text))
        Lines->Add(line);
}
