#include "kkcetemplateview.h"

#include "kkceinterfaces.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktbexceptions.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

KKCETemplateView::KKCETemplateView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KKCETemplateView"));
    setWindowTitle(objectName());
    resize(566, 446);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget"));
    top->setFixedHeight(50);
    auto *topLayout = new QVBoxLayout(top);
    m_pathEdit = new QTextEdit(top);
    m_pathEdit->setObjectName(QStringLiteral("textEdit_2"));
    topLayout->addWidget(m_pathEdit);
    grid->addWidget(top, 0, 0, 1, 2);

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("widgetLeft"));
    left->setFixedWidth(200);
    auto *leftLayout = new QVBoxLayout(left);
    m_treeWidget = new QTreeWidget(left);
    m_treeWidget->setObjectName(QStringLiteral("treeWidget"));
    m_treeWidget->setHeaderLabel(tr("名称"));
    leftLayout->addWidget(m_treeWidget);
    grid->addWidget(left, 1, 0);

    auto *right = new QWidget(this);
    right->setObjectName(QStringLiteral("widgetRight"));
    auto *rightLayout = new QVBoxLayout(right);
    auto *rule = new QLabel(tr("规则"), right);
    rule->setObjectName(QStringLiteral("label"));
    rightLayout->addWidget(rule);
    m_ruleEdit = new QTextEdit(right);
    m_ruleEdit->setObjectName(QStringLiteral("textEdit"));
    rightLayout->addWidget(m_ruleEdit);
    auto *units = new QLabel(tr("单位转换"), right);
    units->setObjectName(QStringLiteral("label_2"));
    rightLayout->addWidget(units);
    rightLayout->addItem(new QSpacerItem(20, 184, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(right, 1, 1);
}

KKCETemplateView::~KKCETemplateView()
{
    if (m_bOwnsSource)
        delete m_pDataSource;
}

void KKCETemplateView::setDataSource(IKKCETemplateDataSource *source, bool ownsSource)
{
    if (m_bOwnsSource && m_pDataSource != source)
        delete m_pDataSource;
    m_pDataSource = source;
    m_bOwnsSource = ownsSource;
}

void KKCETemplateView::load()
{
    if (!m_pDataSource)
        return;
    const QString path = m_pDataSource->filePath();
    m_pathEdit->setPlainText(path);
    if (!getKTBModel(m_model, path))
        return;
    const KTBTable elements = m_model.findTable(QStringLiteral("DB"), QStringLiteral("tb_pbselement"));
    if (elements.isNull())
        return;
    m_treeWidget->clear();
    try {
        const int count = elements.recordCount();
        for (int i = 0; i < count; ++i)
            new QTreeWidgetItem(m_treeWidget, QStringList(elements.records(i).asString(QStringLiteral("pbselementname"))));
    } catch (const KVNException &error) {
        // A table without the name field lists nothing.
        qDebug().noquote() << error.message();
    }
}
