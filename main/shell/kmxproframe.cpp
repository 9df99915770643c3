#include "kmxproframe.h"

#include "kmxclicklabel.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

KMXProFrame::KMXProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent)
    : KMXProFrame(uuid, names, parentName, parent,
                  Looks{440, 10, {20, 168, 316}, QString(),
                        QStringLiteral("font: 9pt;font-family:微软雅黑;color: rgb(89, 89, 89);"),
                        QStringLiteral("QLabel:hover{color: rgb(60, 157, 246);font: 9pt;font-family:微软雅黑;text-decoration:underline;}"),
                        false})
{
}

KMXProFrame::KMXProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent,
                         const Looks &looks)
    : QFrame(parent), m_strUuid(uuid), m_lstNames(names), m_strParentName(parentName)
{
    build(looks);
}

void KMXProFrame::build(const Looks &looks)
{
    if (!looks.frameObjectName.isEmpty())
        setObjectName(looks.frameObjectName);
    setStyleSheet(looks.frameStyle);
    const int rows = m_lstNames.size() / 3 + (m_lstNames.size() % 3 ? 1 : 0);
    int next = 0;
    for (int r = 0; r < rows; ++r) {
        const int y = looks.firstRowY + 30 * r;
        for (int c = 0; c < 3 && next < m_lstNames.size(); ++c, ++next) {
            auto *label = new KMXClickLabel(this);
            label->setText(m_lstNames.at(next));
            label->setCursor(Qt::PointingHandCursor);
            label->move(looks.columns[c], y);
            if (looks.fixedLabels) {
                label->setFixedSize(100, 30);
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            }
            label->setStyleSheet(looks.labelStyle);
            connect(label, QOverload<const QString &>::of(&KMXClickLabel::sig_clicked), this, &KMXProFrame::slot_getClickProname);
        }
    }
    if (g_pNoticeBoard)
        connect(this, &KMXProFrame::sig_selectProName, g_pNoticeBoard, &NoticeBoard::sig_selectProName);
    setFixedWidth(looks.width);
    setFixedHeight(rows * 30 + 10);
}

void KMXProFrame::slot_getClickProname(const QString &name)
{
    Q_EMIT sig_selectProName(m_strUuid, name, m_strParentName);
}

KMXNProFrame::KMXNProFrame(const QString &uuid, const QStringList &names, const QString &parentName, QWidget *parent)
    : KMXProFrame(uuid, names, parentName, parent,
                  Looks{340, 5, {20, 120, 220}, QStringLiteral("proFrame"),
                        QStringLiteral("QFrame#proFrame{border-right: 0px;border-left: 0px;border-bottom: 1px;border-top: 1px;border-color: rgb(0, 255, 0);}"),
                        QStringLiteral("QLabel:hover{color: rgb(60, 157, 246);font: 12px 宋体;text-decoration:underline;}QLabel{border:0px;font: 12px 宋体;color: rgb(102, 102, 102);}"),
                        true})
{
}
