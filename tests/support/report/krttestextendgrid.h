/*
 * Answers navigation queries by searching a flat list of instances, where the tree exists only as
 * each instance's left and top master pointers. Design cells are added first, then instances,
 * masters before the cells under them. Queries upwards follow the master pointers; queries
 * downwards run the same walk from each instance of the design cell asked for. Lists come in the
 * order of adding, and the grids own their cells, so returned pointers live as long as the grid.
 */
#pragma once
// A hand-built extended grid for the lookup of cell references: named design cells with their
// masters and extend direction, and instances of them placed under master instances by hand.
// Siblings are the instances of one design cell under the same pair of masters, in the order
// they were added. The corner cell "00" stands at column 0, row 0.
#include "ikrtnavigation.h"
#include "kinterfaceobject.h"
#include "krttestcells.h"
#include "krttestmatrices.h"
#include <QList>
#include <memory>
#include <vector>

class KRTGridDesignCell : public KRTTestDesignCell {
public:
    KRTGridDesignCell(const QString &name, KRTGridDesignCell *left, KRTGridDesignCell *top, KRTExtendType extend)
        : KRTTestDesignCell(rdtInteger), m_name(name), m_left(left), m_top(top), m_extend(extend)
    {
    }
    QString notation() override { return m_name; }
    IKRTDesignCell *leftMasterCell() override { return m_left; }
    IKRTDesignCell *topMasterCell() override { return m_top; }
    KRTExtendType extendType() override { return m_extend; }
    // The cell must be a KRTGridDesignCell or null. The top master has no such override, so it
    // stays as the constructor set it.
    void setLeftMasterCell(IKRTDesignCell *cell) override { m_left = static_cast<KRTGridDesignCell *>(cell); }

private:
    QString m_name;
    KRTGridDesignCell *m_left;
    KRTGridDesignCell *m_top;
    KRTExtendType m_extend;
};

class KRTTestGridDesign : public KRTTestDesignMatrix {
public:
    KRTGridDesignCell *add(const QString &name, KRTGridDesignCell *left = nullptr, KRTGridDesignCell *top = nullptr,
                           KRTExtendType extend = etDown)
    {
        // Each cell has its own heap allocation, so pointers handed out earlier stay valid when
        // the vector grows.
        m_cells.emplace_back(new KRTGridDesignCell(name, left, top, extend));
        return m_cells.back().get();
    }
    IKRTDesignCell *cellsByNotation(const QString &name) override
    {
        // Upper and lower case are the same, so "b2" finds "B2"; with duplicate names the first
        // one added wins.
        for (const auto &c : m_cells)
            if (c->notation().compare(name, Qt::CaseInsensitive) == 0)
                return c.get();
        return nullptr;
    }
    IKRTDesignCell *cells(int32_t col, int32_t row) override
    {
        QString name;
        int n = col;
        // Column letters count from 1 without a zero digit, hence the n - 1: 26 gives "Z"; 27
        // gives 'A', then n = 26 / 26 = 1 gives another 'A', "AA". Column 0 gives no letters,
        // leaving just the row number.
        while (n > 0) {
            name.prepend(QChar('A' + (n - 1) % 26));
            n = (n - 1) / 26;
        }
        return cellsByNotation(name + QString::number(row));
    }

private:
    std::vector<std::unique_ptr<KRTGridDesignCell>> m_cells;
};

class KRTTestExtendGrid : public KRTTestExtendMatrix, public IKRTExtendNavigation {
public:
    // The corner has no design cell and is not in m_instances, so the searches over instances do
    // not return it.
    KRTTestExtendGrid() { m_corner.setName(QStringLiteral("00")); }

    // An instance of the design cell under the given master instances, holding the value.
    KRTTestExtendCell *add(IKRTDesignCell *design, KRTTestExtendCell *left, KRTTestExtendCell *top, const QVariant &value)
    {
        m_instances.emplace_back(new KRTTestExtendCell(design));
        KRTTestExtendCell *cell = m_instances.back().get();
        // The number counts all instances of the grid, not those of one design cell: if the third
        // instance added is of B2, it is named "B2#3".
        cell->setName(design->notation() + QStringLiteral("#") + QString::number(m_instances.size()));
        cell->setLeftMasterCell(left);
        cell->setTopMasterCell(top);
        // An invalid value makes the instance null. hold() keeps the log empty, so it starts with
        // the first write made after the setup.
        cell->hold(value, !value.isValid());
        return cell;
    }
    KRTTestExtendCell *corner() { return &m_corner; }

    // Positions are not searched: other cells give null here even after setCol() and setRow().
    IKRTExtendCell *cells(int32_t col, int32_t row) override { return col == 0 && row == 0 ? &m_corner : nullptr; }

    IKRTExtendCell *leftMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) override
    {
        int guard = 0;
        // Starts at the master, so the cell itself is not a match, and the nearest matching master
        // wins. The guard ends the walk after 999 steps, so a ring of masters gives null and not
        // an endless loop.
        for (IKRTExtendCell *c = cell ? cell->leftMasterCell() : nullptr; c && ++guard < 1000; c = c->leftMasterCell())
            if (c->designCell() == design)
                return c;
        return nullptr;
    }
    IKRTExtendCell *topMasterInstanceOf(IKRTExtendCell *cell, IKRTDesignCell *design) override
    {
        int guard = 0;
        for (IKRTExtendCell *c = cell ? cell->topMasterCell() : nullptr; c && ++guard < 1000; c = c->topMasterCell())
            if (c->designCell() == design)
                return c;
        return nullptr;
    }
    // Counts from 0; a cell that is not among the instances, such as the corner, gives -1.
    int32_t instanceIndex(IKRTExtendCell *cell) override { return int32_t(siblings(cell).indexOf(cell)); }
    // QList::value() answers null for an index out of range, negative ones included.
    IKRTExtendCell *siblingAt(IKRTExtendCell *cell, int32_t index) override { return siblings(cell).value(index); }
    IKRTExtendCell *instanceFromRow(IKRTExtendCell *cell, IKRTDesignCell *design) override
    {
        // "Same row" means the same direct left master; row() is not consulted. The first match in
        // order of adding is returned, which can be the cell itself.
        for (const auto &c : m_instances)
            if (c->designCell() == design && c->leftMasterCell() == cell->leftMasterCell())
                return c.get();
        return nullptr;
    }
    IKRTExtendCell *instanceFromCol(IKRTExtendCell *cell, IKRTDesignCell *design) override
    {
        // The same idea across: a shared top master stands for a shared column.
        for (const auto &c : m_instances)
            if (c->designCell() == design && c->topMasterCell() == cell->topMasterCell())
                return c.get();
        return nullptr;
    }
    QList<IKRTExtendCell *> instancesUnderLeft(IKRTExtendCell *master, IKRTDesignCell *design) override
    {
        QList<IKRTExtendCell *> out;
        // Finds instances at any depth below the master, not just its direct children. A null
        // master gives an empty list.
        for (const auto &c : m_instances)
            if (c->designCell() == design && under(c.get(), master, true))
                out.append(c.get());
        return out;
    }
    QList<IKRTExtendCell *> instancesUnderTop(IKRTExtendCell *master, IKRTDesignCell *design) override
    {
        QList<IKRTExtendCell *> out;
        for (const auto &c : m_instances)
            if (c->designCell() == design && under(c.get(), master, false))
                out.append(c.get());
        return out;
    }
    QList<IKRTExtendCell *> instancesUnderLeftIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                 const KRTRowWindow &window) override
    {
        // The window tests row(), which is 0 until setRow() is called, so instances need their
        // rows set before a windowed query can tell them apart.
        return inWindow(instancesUnderLeft(master, design), window);
    }
    QList<IKRTExtendCell *> instancesUnderTopIn(IKRTExtendCell *master, IKRTDesignCell *design,
                                                const KRTRowWindow &window) override
    {
        // The window is one of rows for the top direction too.
        return inWindow(instancesUnderTop(master, design), window);
    }

private:
    static QList<IKRTExtendCell *> inWindow(const QList<IKRTExtendCell *> &cells, const KRTRowWindow &window)
    {
        QList<IKRTExtendCell *> out;
        for (IKRTExtendCell *c : cells)
            if (window.holds(c->row()))
                out.append(c);
        return out;
    }
    // A cell does not count as under itself, as the walk begins at its master; the guard bounds it
    // as above.
    static bool under(IKRTExtendCell *cell, IKRTExtendCell *master, bool left)
    {
        int guard = 0;
        for (IKRTExtendCell *c = left ? cell->leftMasterCell() : cell->topMasterCell(); c && ++guard < 1000;
             c = left ? c->leftMasterCell() : c->topMasterCell())
            if (c == master)
                return true;
        return false;
    }
    // The result includes the cell itself if it is an instance of this grid, which is what
    // instanceIndex() relies on.
    QList<IKRTExtendCell *> siblings(IKRTExtendCell *cell)
    {
        QList<IKRTExtendCell *> out;
        for (const auto &c : m_instances)
            if (c->designCell() == cell->designCell() && c->leftMasterCell() == cell->leftMasterCell()
                && c->topMasterCell() == cell->topMasterCell())
                out.append(c.get());
        return out;
    }

    KRTTestExtendCell m_corner;
    std::vector<std::unique_ptr<KRTTestExtendCell>> m_instances;
};
