// Calculated fields computed by compiled programs that read the record fields in place against
// the same model computed through the expression trees: after every change, each field holds the
// same value, null and illegal state, whether its inputs are its own fields, its master's through
// a foreign key, a missing master, nulls, zero divisors or overflowing products.
#include "ktbrecalcfixture.h"
#include "ktbfield.h"
#include "ktbmodelparser.h"
#include "ktbrefresh.h"
#include "kxpengineinterfaces.h"
#include "kxpparser.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbcompiledrecalc_test {

namespace {

struct ModelRun {
    explicit ModelRun(CKXPParser::EvaluationMode mode)
    {
        CKXPParser::setDefaultEvaluationMode(mode);
        model.reset(new RecalcModel{{{"M", {{"V", fkNormalData}, {"W", fkNormalData, dtDouble}, {"B", fkNormalData, dtInt64}}},
                                     {"D",
                                      {{"MRef", fkForeignKey, dtLongInt, "M"},
                                       {"Qty", fkNormalData},
                                       {"Price", fkNormalData, dtDouble},
                                       {"Big", fkNormalData, dtInt64},
                                       {"C1", fkCalc, dtLongInt, "M.V + Qty"},
                                       {"C2", fkCalc, dtLongInt, "C1 * 2"},
                                       {"Amount", fkCalc, dtDouble, "Qty * Price - M.W"},
                                       {"Ratio", fkCalc, dtDouble, "Price / Qty + 1"},
                                       {"Wide", fkCalc, dtInt64, "Big * 2 - M.B"},
                                       {"Mixed", fkCalc, dtDouble, "-(M.W * Qty) + Big / 2"},
                                       {"Product", fkCalc, dtLongInt, "Qty * M.V * 1000"}}}}});
        model->run();
        // Masters 0 and 1; a detail of master 9 has none.
        model->insert("M", {{10, 0.5, qlonglong(1) << 40}, {-3, 2.0, QVariant()}});
        model->insert("D", {{0, 2, 1.5, qlonglong(7)},
                            {0, 0, 4.0, qlonglong(-1)},
                            {1, QVariant(), 2.5, QVariant()},
                            {9, 5, QVariant(), qlonglong(1) << 62},
                            {1, 100000, 1.0, qlonglong(3)}});
        CKXPParser::setDefaultEvaluationMode(CKXPParser::emAuto);
    }

    // Every calculated value of D as text, with its null and illegal states.
    QStringList snapshot() const
    {
        QStringList out;
        CKTBTable *d = model->table("D");
        for (int row = 0; row < d->recordCount(); ++row) {
            CKTBRecord *r = d->recordAt(row);
            for (const char *name : {"C1", "C2", "Amount", "Ratio", "Wide", "Mixed", "Product"}) {
                CKTBFieldSchema *fs = model->fs("D", name);
                QString text = QString::fromLatin1(name) + QLatin1Char('=');
                if (r->isInvalid(fs))
                    text += QStringLiteral("illegal");
                else if (r->isFieldNull(fs))
                    text += QStringLiteral("null");
                else
                    text += r->fieldAsVariant(fs).toString();
                out << text;
            }
        }
        return out;
    }

    std::unique_ptr<RecalcModel> model;
};

// The same changes in both models, compared after each.
void change(ModelRun &a, ModelRun &b, const std::function<void(RecalcModel &)> &step)
{
    step(*a.model);
    step(*b.model);
}

} // namespace

TEST(CompiledRecalc, FieldsMatchTheTreeAfterEveryChange)
{
    ModelRun tree(CKXPParser::emTree), compiled(CKXPParser::emCompiled);
    ASSERT_EQ(tree.snapshot(), compiled.snapshot());
    // The inputs give values and illegal results (a null operand counts as 0 outside ANSI nulls).
    const QString first = tree.snapshot().join(QLatin1Char(' '));
    EXPECT_TRUE(first.contains(QStringLiteral("Ratio=illegal"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("C2=24"))) << first.toStdString();
    const std::vector<std::function<void(RecalcModel &)>> steps = {
        [](RecalcModel &m) { m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 20); },
        [](RecalcModel &m) { m.table("M")->recordAt(0)->setIsNull(QStringLiteral("V"), true); },
        [](RecalcModel &m) { m.table("M")->recordAt(1)->setValue(QStringLiteral("W"), -7.25); },
        [](RecalcModel &m) { m.table("D")->recordAt(1)->setValue(QStringLiteral("Qty"), 3); },
        [](RecalcModel &m) { m.table("D")->recordAt(0)->setValue(QStringLiteral("Qty"), 0); },
        [](RecalcModel &m) { m.table("D")->recordAt(2)->setValue(QStringLiteral("MRef"), 0); },
        [](RecalcModel &m) { m.table("D")->recordAt(3)->setValue(QStringLiteral("MRef"), 1); },
        [](RecalcModel &m) { m.table("M")->recordAt(0)->setValue(QStringLiteral("V"), 2147483647); },
        [](RecalcModel &m) { m.table("D")->recordAt(3)->setValue(QStringLiteral("Big"), qlonglong(-5)); },
        [](RecalcModel &m) { m.table("D")->recordAt(4)->setIsNull(QStringLiteral("Price"), true); },
        [](RecalcModel &m) { refreshAllValues(m.model); },
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        change(tree, compiled, steps[i]);
        EXPECT_EQ(tree.snapshot(), compiled.snapshot()) << "after step " << i;
    }
    // The compiled model really ran programs, reading its fields in place.
    CKTBParser *c1 = ktbFieldExpression(compiled.model->field("D", 0, "C1"));
    ASSERT_NE(c1, nullptr);
    EXPECT_TRUE(c1->engineParserObj()->ranCompiled());
    CKTBParser *treeC1 = ktbFieldExpression(tree.model->field("D", 0, "C1"));
    EXPECT_FALSE(treeC1->engineParserObj()->ranCompiled());
}

TEST(CompiledRecalc, InvalidInputAfterANullResultStaysIllegal)
{
    // C2 of record 0 gives a null, then C2 of record 1 reads an illegal C1: that result is
    // illegal, not null (and a refresh tries it again), in both evaluation modes.
    for (CKXPParser::EvaluationMode mode : {CKXPParser::emTree, CKXPParser::emCompiled}) {
        CKXPParser::setDefaultEvaluationMode(mode);
        RecalcModel m{{{"D",
                        {{"Qty", fkNormalData},
                         {"C1", fkCalc, dtDouble, "100 / Qty"},
                         {"C2", fkCalc, dtDouble, "C1 * 2"}}}}};
        IKXPEngine *engine = m.model->engine();
        engine->setAnsiNulls(true);
        m.run();
        m.insert("D", {{QVariant()}, {0}, {4}});
        CKTBTable *d = m.table("D");
        CKTBFieldSchema *c1 = m.fs("D", "C1"), *c2 = m.fs("D", "C2");
        auto state = [&](int row, CKTBFieldSchema *fs) {
            CKTBRecord *r = d->recordAt(row);
            return r->isInvalid(fs) ? QStringLiteral("illegal")
                   : r->isFieldNull(fs) ? QStringLiteral("null")
                                        : r->fieldAsVariant(fs).toString();
        };
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(state(1, c1), QStringLiteral("illegal")) << "mode " << mode << " pass " << pass;
            const QStringList got{state(0, c2), state(1, c2), state(2, c2)};
            EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), "null illegal 50") << "mode " << mode << " pass " << pass;
            refreshAllValues(m.model);
        }
        if (mode == CKXPParser::emCompiled)
            EXPECT_TRUE(ktbFieldExpression(m.field("D", 0, "C2"))->engineParserObj()->ranCompiled());
        engine->setAnsiNulls(false);
        engine->Release();
    }
    CKXPParser::setDefaultEvaluationMode(CKXPParser::emAuto);
}

} // namespace ktbcompiledrecalc_test
