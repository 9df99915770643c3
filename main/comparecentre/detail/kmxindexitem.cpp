/*
 * Runs a row of selectable nodes between two arrows and reports the text of the chosen one. A
 * click on a node or an arrow ends in a node's statusSelected, which marks that node and emits
 * selectSelf; selectNode then clears the other nodes, switches the arrows at the ends of the row
 * and emits selectIndex. reloadData replaces the nodes and selects the first one. New nodes have
 * no position yet, so layout has to run after it.
 */
#include "kmxindexitem.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QWidget>

namespace {

const QString kLeft = QStringLiteral("border-image: url(:/images/Resources/chart_left.png);");
const QString kRight = QStringLiteral("border-image: url(:/images/Resources/chart_right.png);");
const QString kLeftOff = QStringLiteral("border-image: url(:/images/Resources/disablechart_left.png);");
const QString kRightOff = QStringLiteral("border-image: url(:/images/Resources/disablechart_right.png);");
const QString kNode = QStringLiteral("border-image: url(:/images/Resources/compareUnSelectNode.png);");
const QString kNodeSelected = QStringLiteral("border-image: url(:/images/Resources/compareSelectNode.png);");

} // namespace

// ---- KMXCompareHxBtn ----

KMXCompareHxBtn::KMXCompareHxBtn(QWidget *parent, const QString &code)
    : m_strCode(code)
    , m_pButton(new QPushButton(parent))
    , m_pLabel(new QLabel(parent))
{
    m_pButton->setFixedSize(10, 9);
    m_pButton->setCursor(Qt::PointingHandCursor);
    m_pButton->setStyleSheet(kNode);
    m_pLabel->setStyleSheet(QStringLiteral("color:rgb(60,157,246)"));
    m_pLabel->setText(code);
    // The label takes the size of its text here, because layout centres it by its width.
    m_pLabel->adjustSize();
    connect(m_pButton, &QPushButton::clicked, this, &KMXCompareHxBtn::statusSelected);
}

KMXCompareHxBtn::~KMXCompareHxBtn()
{
    // The parent widget owns the label and button too. If it went first, the guarded pointers are
    // null and these deletes do nothing.
    delete m_pLabel.data();
    delete m_pButton.data();
}

QPushButton *KMXCompareHxBtn::button() const
{
    return m_pButton;
}

QLabel *KMXCompareHxBtn::label() const
{
    return m_pLabel;
}

void KMXCompareHxBtn::statusSelected()
{
    if (m_pButton)
        m_pButton->setStyleSheet(kNodeSelected);
    // Set before the signal, so that receivers asking isSelected see the new state.
    m_bSelected = true;
    // A copy: receivers get a modifiable text, the node keeps its own.
    QString code = m_strCode;
    Q_EMIT selectSelf(code);
}

void KMXCompareHxBtn::setUnselected()
{
    if (m_pButton)
        m_pButton->setStyleSheet(kNode);
    m_bSelected = false;
}

// ---- KMXIndexItem ----

KMXIndexItem::KMXIndexItem(QWidget *parent)
    : QObject(nullptr)
    , m_pLeft(new QPushButton(parent))
    , m_pRight(new QPushButton(parent))
    , m_pLine(new QLabel(parent))
    , m_pParent(parent)
{
    initArrowButtons();
}

void KMXIndexItem::initArrowButtons()
{
    m_pLine->setStyleSheet(QStringLiteral("background-color: rgb(60, 157, 246);"));
    // Both flags start as false, so these first calls connect the arrows as well as styling them.
    setLeftEnabled(true);
    setRightEnabled(true);
}

KMXIndexItem::~KMXIndexItem()
{
    delete m_pLeft.data();
    delete m_pRight.data();
    delete m_pLine.data();
    clearNodes();
}

QPushButton *KMXIndexItem::leftArrow() const
{
    return m_pLeft;
}

QPushButton *KMXIndexItem::rightArrow() const
{
    return m_pRight;
}

QLabel *KMXIndexItem::line() const
{
    return m_pLine;
}

void KMXIndexItem::clearNodes()
{
    // Deleting a node also removes its button and label from the parent.
    for (int i = m_lstNodes.size() - 1; i >= 0; --i)
        delete m_lstNodes.at(i);
    m_lstNodes.clear();
}

void KMXIndexItem::setLeftEnabled(bool on)
{
    if (!m_pLeft)
        return;
    m_pLeft->setStyleSheet(on ? kLeft : kLeftOff);
    m_pLeft->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The flag keeps the link single: a second connect would make one click move two nodes.
    // Switching off cuts the link and changes the look, while the button itself stays enabled.
    if (on && !m_bLeftOn)
        connect(m_pLeft, &QPushButton::clicked, this, &KMXIndexItem::selectPre);
    else if (!on && m_bLeftOn)
        disconnect(m_pLeft, &QPushButton::clicked, this, &KMXIndexItem::selectPre);
    m_bLeftOn = on;
}

void KMXIndexItem::setRightEnabled(bool on)
{
    if (!m_pRight)
        return;
    m_pRight->setStyleSheet(on ? kRight : kRightOff);
    m_pRight->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (on && !m_bRightOn)
        connect(m_pRight, &QPushButton::clicked, this, &KMXIndexItem::selectNext);
    else if (!on && m_bRightOn)
        disconnect(m_pRight, &QPushButton::clicked, this, &KMXIndexItem::selectNext);
    m_bRightOn = on;
}

void KMXIndexItem::reloadData()
{
    clearNodes();
    // Every list starts from the constructor's state, whatever the previous list left selected.
    m_nSelected = -1;
    setLeftEnabled(true);
    setRightEnabled(true);
    // Without a source or a parent the list stays empty, and selectNext below then emits nothing.
    const int n = m_pDataSource && m_pParent ? m_pDataSource->count() : 0;
    for (int i = 0; i < n; ++i) {
        auto *node = new KMXCompareHxBtn(m_pParent, m_pDataSource->text(i));
        // Linked before the selectNext below, so that the first selection already passes through
        // selectNode.
        connect(node, &KMXCompareHxBtn::selectSelf, this, &KMXIndexItem::selectNode);
        // Widgets made on a parent already shown stay hidden unless shown themselves.
        if (m_pParent->isVisible()) {
            node->button()->show();
            node->label()->show();
        }
        m_lstNodes.append(node);
    }
    // No node is selected yet, so this picks the first, which turns the left arrow off and emits
    // selectIndex. With a single node both arrows go off.
    selectNext();
}

void KMXIndexItem::layout(int y, int width)
{
    // A QRect made from two points includes both, so each arrow is 15 by 15 pixels, and the line
    // below is one pixel high and fills the gap between them.
    if (m_pLeft)
        m_pLeft->setGeometry(QRect(QPoint(20, y + 22), QPoint(34, y + 36)));
    if (m_pRight)
        m_pRight->setGeometry(QRect(QPoint(width - 35, y + 22), QPoint(width - 21, y + 36)));
    if (m_pLine)
        m_pLine->setGeometry(QRect(QPoint(35, y + 29), QPoint(width - 36, y + 29)));
    const int n = m_lstNodes.size();
    if (n == 0)
        return;
    // The width less 20 pixels at each side is cut into n + 1 parts: a width of 640 with three
    // nodes gives a step of 150 and nodes at x 170, 320 and 470.
    const int step = (width - 40) / (n + 1);
    for (int i = 0; i < n; ++i) {
        KMXCompareHxBtn *node = m_lstNodes.at(i);
        const int x = 20 + (i + 1) * step;
        QPushButton *button = node->button();
        QLabel *label = node->label();
        if (!button || !label)
            continue;
        // Centres the button on the line: with a height of 9 it starts at y + 25 and ends at y +
        // 33, around y + 29.
        const int top = y + 29 - button->height() / 2;
        button->move(x, top);
        // The 5 is half the button's width of 10, which puts the label's middle under the
        // button's.
        label->move(x - label->width() / 2 + 5, top + 20);
    }
}

void KMXIndexItem::selectNode(QString &strElementCode)
{
    // The code is copied first: it may be a node's own text, and receivers may change theirs.
    QString code = strElementCode;
    const int last = m_lstNodes.size() - 1;
    for (int i = 0; i <= last; ++i) {
        KMXCompareHxBtn *node = m_lstNodes.at(i);
        // Nodes are matched by text, so the names in a list have to be unique, as the quantity
        // source keeps them.
        if (node->code() == code) {
            if (i == 0)
                setLeftEnabled(false);
            // Leaving an end turns that end's arrow on again. Going from node 0 to node 1 of two
            // turns the left arrow on here and the right one off below. Choosing the same node
            // again skips this, or the arrow just turned off would come back on.
            if (m_nSelected != i) {
                if (m_nSelected == 0)
                    setLeftEnabled(true);
                if (m_nSelected == last)
                    setRightEnabled(true);
            }
            if (i == last)
                setRightEnabled(false);
            m_nSelected = i;
        } else if (node->isSelected()) {
            node->setUnselected();
        }
    }
    // Sent also when the node was already selected, so a repeated click is reported again.
    Q_EMIT selectIndex(code);
}

void KMXIndexItem::selectPre()
{
    if (m_lstNodes.isEmpty())
        return;
    // The old node is still marked when its neighbour gets selected; selectNode clears it through
    // the signal. On the first node nothing happens.
    for (int i = 0; i < m_lstNodes.size(); ++i) {
        if (m_lstNodes.at(i)->isSelected()) {
            if (i > 0)
                m_lstNodes.at(i - 1)->statusSelected();
            return;
        }
    }
    // With nothing selected, going back starts from the last node, as selectNext starts from the
    // first.
    m_lstNodes.last()->statusSelected();
}

void KMXIndexItem::selectNext()
{
    if (m_lstNodes.isEmpty())
        return;
    for (int i = 0; i < m_lstNodes.size(); ++i) {
        if (m_lstNodes.at(i)->isSelected()) {
            if (i + 1 < m_lstNodes.size())
                m_lstNodes.at(i + 1)->statusSelected();
            return;
        }
    }
    m_lstNodes.first()->statusSelected();
}
