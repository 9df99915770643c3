/*
 * Turns the quantity rows of the ETL model into index figures in the index model: quantities per
 * row definition, shares of a parent row, concrete and formwork ratios, and floor-by-type pivot
 * tables. Run() drives the steps in a fixed order, because definitions must be copied before they
 * are computed and the dimension and parameter maps must exist before a row's conditions and
 * denominator are looked up. The quantity rows are read once into an in-memory index that Sum()
 * searches. Results are written straight into the index model's records. Cancellation is tested
 * between steps and inside the longer loops.
 */
#include "civil/kvqindexcalculator.h"
#include "kvncommon/kvnfiguretext.h"

#include "civil/kvqdataloader.h"
#include "civil/kvqindexquery.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "tasks/kmxtasks.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"
#include "utils/vastoktbfields.h"
#include "vasto/vastostrutils.h"

#include <algorithm>
#include <cmath>

namespace {

// Literals are turned into GBK because str() also returns GBK bytes. Comparisons and hash lookups
// work on bytes, so both sides must have the same encoding.
QByteArray gbk(const char *utf8) { return kgbk::encode(QString::fromUtf8(utf8)); }
QByteArray str(IKTBRecord *r, const char *field) { return kgbk::encode(r->asString(QString::fromLatin1(field))); }
void set(IKTBRecord *r, const char *field, const QByteArray &value)
{
    r->setAsString(QString::fromLatin1(field), kgbk::decode(value));
}
TIntf<IKTBRecord> recordAt(IKTBTable *t, int i) { return TIntf<IKTBRecord>::Adopt(t->records(i)); }

TIntf<IKTBTable> select(IKTBTable *table, const QByteArray &statement)
{
    return TIntf<IKTBTable>::Adopt(table->executeSQL(kgbk::decode(statement), false));
}

QByteArray cellText(double value) { return KVQFixed4(value); }

} // namespace

void TKmxIndexCalculator::Execute(IKTBModel *etl, IKTBModel *index, IExtractorTask *task)
{
    TKmxIndexCalculator calculator(etl, index, task);
    calculator.Run();
}

// The task may be null: the project id is then empty, Cancelled() stays false and Progress() does
// nothing.
TKmxIndexCalculator::TKmxIndexCalculator(IKTBModel *etl, IKTBModel *index, IExtractorTask *task)
    : m_etl(etl), m_projectId(task ? task->ProjectId() : QByteArray()), m_index(index), m_task(task)
{
}

// Returns null for a missing table and leaves the decision to the caller: ParameterMap() goes on
// without parameters, while ReadRows() and PivotTable() throw.
TIntf<IKTBTable> TKmxIndexCalculator::Etl(const char *name) const
{
    return TIntf<IKTBTable>::Adopt(m_etl->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
}

// Unlike Etl(), throws on a missing table, so callers use the result without testing it.
TIntf<IKTBTable> TKmxIndexCalculator::Index(const char *name) const
{
    TIntf<IKTBTable> t =
        TIntf<IKTBTable>::Adopt(m_index->findTable(QStringLiteral("Business"), QString::fromLatin1(name)));
    if (!t)
        throw EVastoError(QStringLiteral("指标模型缺少表 %1").arg(QString::fromLatin1(name)));
    return t;
}

bool TKmxIndexCalculator::Cancelled() const { return m_task && m_task->IsCancelled(); }

void TKmxIndexCalculator::Progress(const char *step, int percent)
{
    if (m_task)
        m_task->ReportProgress("1", step, percent);
}

// SummaryValues() needs the rows of CopyElements() and both maps, and Shares() needs the codes
// that SummaryValues() collects. Step "bb" is split between them: copying up to 30, dimensions to
// 40, parameters to 50, summary values to 90 and shares to 100. The formwork rows report under
// "bc" and the pivot tables under "bd".
void TKmxIndexCalculator::Run()
{
    if (Cancelled())
        return;
    Progress("bb", 0);
    CopyElements();
    Progress("bb", 30);
    if (Cancelled())
        return;
    DimensionMap();
    Progress("bb", 40);
    if (Cancelled())
        return;
    ParameterMap();
    Progress("bb", 50);
    if (Cancelled())
        return;
    SummaryValues();
    Progress("bb", 90);
    if (Cancelled())
        return;
    Shares();
    Progress("bb", 100);
    if (Cancelled())
        return;
    Progress("bc", 0);
    FormworkValues();
    Progress("bc", 100);
    if (Cancelled())
        return;
    Progress("bd", 0);
    PivotTables();
    Progress("bd", 100);
}

// Returns the quoted ids of the models whose type is in typeNames, joined by commas for use in an
// "in [...]" clause, or an empty text when none fits. Progress moves from start across weight
// points: 5 models with start 11 and weight 16 give a step of 3 and the reports 14, 17, 20, 23 and
// 26.
QByteArray TKmxIndexCalculator::ModelList(const QByteArray &typeNames, bool includeUntyped, int weight, int start)
{
    const QList<QByteArray> names = SplitDelimited(typeNames, ',');
    TIntf<IKTBTable> models = Index("tb_qtymodel");
    const int count = models->recordCount();
    const int step = std::max(1, count > 0 ? weight / count : weight);
    int value = start;
    QByteArray list;
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            break;
        TIntf<IKTBRecord> r = recordAt(models.get(), i);
        const QByteArray type = str(r.get(), "custommodeltype");
        // A model without a type is decided by includeUntyped alone and isn't looked up in the
        // names.
        const bool taken = type.isEmpty() ? includeUntyped : KVQListHolds(names, type);
        if (taken) {
            if (!list.isEmpty())
                list.append(',');
            list.append(KVQQuote(str(r.get(), "qtymodelid")));
        }
        value += step;
        // The step is at least 1, so with more models than points the value runs past the range;
        // those reports are dropped to keep the percentage from entering the next step's range.
        if (value < start + weight)
            Progress("bb", value);
    }
    return list;
}

// The list must not be empty, as it goes into the "in [...]" clause as it stands; CopyElements()
// tests this before both calls.
void TKmxIndexCalculator::CopyModels(const QByteArray &list, const char *target, const char *idField)
{
    TIntf<IKTBTable> elements = Index("tb_qtyelement");
    TIntf<IKTBTable> rows = select(elements.get(), "select * FROM tb_qtyelement where qtymodelid in [" + list + "]");
    TIntf<IKTBTable> out = Index(target);
    for (int i = 0; rows && i < rows->recordCount(); ++i) {
        TIntf<IKTBRecord> source = recordAt(rows.get(), i);
        TIntf<IKTBRecord> copy = TIntf<IKTBRecord>::Adopt(out->newRecord());
        for (int f = 0; f < source->fieldCount(); ++f) {
            TIntf<IKTBField> field = TIntf<IKTBField>::Adopt(source->fields(f));
            if (!field)
                continue;
            // Fields are matched by name, so a source field that the target table lacks is
            // skipped, and a null source value leaves the new record's field as it was created.
            TIntf<IKTBField> into = FieldOf(copy.get(), field->fieldName());
            // The record keys of the two tables are their own.
            if (into && into->fieldKind() != fkPrimaryKey && !field->isNull())
                into->setValue(field->asVariant());
        }
        // Comes after the field loop so that the task's project id replaces a value copied from
        // the definition.
        if (FieldOf(copy.get(), QStringLiteral("qtyprojid")))
            set(copy.get(), "qtyprojid", m_projectId);
        out->append(copy.get());
    }
    if (QByteArray(idField) == "projqtyelementid")
        Progress("bb", 10);
    // The primary key was left out of the copy, so every row of the target table gets a fresh id
    // here.
    for (int i = 0; i < out->recordCount(); ++i)
        set(recordAt(out.get(), i).get(), idField, NewGuidText());
}

void TKmxIndexCalculator::CopyElements()
{
    Progress("bb", 2);
    // Without the service's index definitions there are no indices to compute.
    int status = 0;
    if (!TKVQDataLoader::LoadQtyElements(m_index, &status)) {
        if (m_task)
            m_task->FailAfter(status);
        return;
    }
    Progress("bb", 6);
    if (Cancelled())
        return;
    // Models without a type count as summary models here and are excluded from the formwork call
    // below, so an untyped model is copied to one target only.
    const QByteArray summary = ModelList(gbk("汇总表"), true, 2, 6);
    Progress("bb", 8);
    if (Cancelled())
        return;
    if (!summary.isEmpty())
        CopyModels(summary, "tb_projqtyelement", "projqtyelementid");
    Progress("bb", 11);
    if (Cancelled())
        return;
    const QByteArray formwork = ModelList(gbk("钢筋混凝土模板分析表"), false, 16, 11);
    Progress("bb", 27);
    if (!formwork.isEmpty())
        CopyModels(formwork, "tb_sctqtyelement", "sctqtyelementid");
    Progress("bb", 28);
}

void TKmxIndexCalculator::DimensionMap()
{
    Progress("bb", 31);
    m_dimensions.Clear();
    KVQFillDimensionMap(m_dimensions);
    // The map is filled by a single call, so these reports follow one another directly after it.
    for (int p : {33, 35, 37, 38, 39})
        Progress("bb", p);
}

void TKmxIndexCalculator::ParameterMap()
{
    m_params.Clear();
    TIntf<IKTBTable> params = Etl("tb_qtyparam");
    if (!params)
        return;
    const int count = params->recordCount();
    // Integer division: 4 parameters give a step of 2 and the reports 42, 44, 46 and 48, while
    // more than 10 give a step of 0 and repeat 40.
    const int step = count > 0 ? 10 / count : 10;
    int value = 40 + step;
    for (int i = 0; i < count; ++i) {
        TIntf<IKTBRecord> r = recordAt(params.get(), i);
        const QByteArray figure = QByteArray::number(r->asFloat("paramvalue"), 'g', 17); // no figure rounded: every digit
        m_params.Add(str(r.get(), "paramname"), figure);
        if (value < 50)
            Progress("bb", value);
        value += step;
    }
}

// Builds the row's conditions from its name, dimension, option and further dimension fields.
// Depends on m_dimensions, so DimensionMap() has to run first.
TKVQTerms TKmxIndexCalculator::Terms(IKTBRecord *row) const
{
    return KVQWhereTerms(m_dimensions, str(row, "qtyelementname"), str(row, "dimname"), str(row, "dimoptionvalue"),
                         str(row, "otherdim"));
}

// Loads the ETL quantities once and builds an inverted index for each dimension column. Each
// distinct text gets a number, and m_rowsOf lists the rows holding it. A column with the texts A,
// B, A gets the numbers 0, 1, 0 and the row lists {0, 2} and {1}. Later calls return at once, so
// changes made to the table after the first call are not seen.
void TKmxIndexCalculator::ReadRows()
{
    if (m_rowsRead)
        return;
    TIntf<IKTBTable> quantities = Etl("tb_elementqty");
    if (!quantities)
        throw EVastoError(QStringLiteral("ETL 结果模型缺少表 tb_elementqty"));
    const QList<QByteArray> &columns = KVQDimensionColumns();
    QStringList names;
    for (const QByteArray &c : columns)
        names.append(QString::fromLatin1(c));
    m_rows.resize(size_t(quantities->recordCount()));
    for (int i = 0; i < quantities->recordCount(); ++i) {
        TIntf<IKTBRecord> r = recordAt(quantities.get(), i);
        TKVQQtyRow &row = m_rows[size_t(i)];
        for (int c = 0; c < columns.size() && c < 6; ++c) {
            const QByteArray text = kgbk::encode(r->asString(names.at(c)));
            auto found = m_texts[c].constFind(text);
            if (found == m_texts[c].cend()) {
                // The new number is the size of m_rowsOf[c] before it grows, so it is also the
                // index of the list added next. The two statements must stay together and in this
                // order.
                found = m_texts[c].insert(text, int(m_rowsOf[c].size()));
                m_rowsOf[c].emplace_back();
            }
            row.Columns[c] = *found;
            // Rows are visited in ascending order, so each list is sorted by row number without
            // further work.
            m_rowsOf[c][size_t(*found)].push_back(i);
        }
        row.Quantity = r->asFloat("quantity");
        row.BillQuantity = r->asFloat("billquantity");
    }
    m_rowsRead = true;
}

// Adds up the rows that meet all terms, where a term is met by any one of its values. The result
// says whether a row matched, which separates "no rows" from rows that sum to zero. Both totals
// are 0 when it is false.
bool TKmxIndexCalculator::Sum(const TKVQTerms &terms, double &quantity, double &bill) const
{
    quantity = bill = 0;
    // Each term as the numbers of its texts that some row holds; a term no row meets matches none.
    struct Term {
        int column;
        std::vector<int> ids;
        size_t rows = 0;
    };
    std::vector<Term> wanted;
    wanted.reserve(size_t(terms.size()));
    for (const TKVQTerm &t : terms) {
        if (t.Column < 0 || t.Column >= 6)
            return false;
        Term term{t.Column, {}, 0};
        for (const QByteArray &v : t.Values) {
            const auto found = m_texts[t.Column].constFind(v);
            // A value given twice is taken once; otherwise its rows would enter the merged list
            // twice and be counted double.
            if (found == m_texts[t.Column].cend() ||
                std::find(term.ids.begin(), term.ids.end(), *found) != term.ids.end())
                continue;
            term.ids.push_back(*found);
            term.rows += m_rowsOf[t.Column][size_t(*found)].size();
        }
        // All terms must hold, so one term without a matching text settles the result for the
        // whole query.
        if (term.ids.empty())
            return false;
        wanted.push_back(std::move(term));
    }
    // Compares text numbers instead of texts. This works because the numbers in wanted and in the
    // rows come from the same m_texts tables.
    auto meets = [&wanted](const TKVQQtyRow &row) {
        for (const Term &t : wanted)
            if (std::find(t.ids.begin(), t.ids.end(), row.Columns[t.column]) == t.ids.end())
                return false;
        return true;
    };
    bool found = false;
    FigureTotal quantities, bills;
    // Without terms every row counts.
    if (wanted.empty()) {
        for (const TKVQQtyRow &row : m_rows) {
            found = true;
            quantities += row.Quantity;
            bills += row.BillQuantity;
        }
        quantity = quantities.value();
        bill = bills.value();
        return found;
    }
    // The rows of the narrowest term, in row order, so the sums add up as a pass over all rows would.
    const Term &narrow = *std::min_element(wanted.begin(), wanted.end(),
                                           [](const Term &a, const Term &b) { return a.rows < b.rows; });
    std::vector<int> merged;
    // With a single value the index's own list is used without a copy.
    const std::vector<int> *candidates = &m_rowsOf[narrow.column][size_t(narrow.ids.front())];
    if (narrow.ids.size() > 1) {
        merged.reserve(narrow.rows);
        for (int id : narrow.ids) {
            const std::vector<int> &rows = m_rowsOf[narrow.column][size_t(id)];
            merged.insert(merged.end(), rows.begin(), rows.end());
        }
        // A row has one text per column, so the joined lists share no row, but they follow each
        // other value by value. Sorting restores the row order: {0, 5} and {2, 3} become {0, 2, 3,
        // 5}.
        std::sort(merged.begin(), merged.end());
        candidates = &merged;
    }
    for (int i : *candidates) {
        const TKVQQtyRow &row = m_rows[size_t(i)];
        if (!meets(row))
            continue;
        found = true;
        quantities += row.Quantity;
        bills += row.BillQuantity;
    }
    quantity = quantities.value();
    bill = bills.value();
    return found;
}

// Looks up the row's denominator by parameter name. False means that there is no such parameter,
// and value is then untouched. The map holds the figure with 17 significant digits, enough to get
// the same double back.
bool TKmxIndexCalculator::Denominator(IKTBRecord *row, double &value) const
{
    const TStrKeyStrHash::TEntry *e = m_params.FindValue(str(row, "denominator"));
    if (!e)
        return false;
    value = e->Value.toDouble();
    return true;
}

// Fills quantity, bill quantity and both per-unit figures of each summary row, and records the
// totals under "model id-element code" for Shares().
void TKmxIndexCalculator::SummaryValues()
{
    TIntf<IKTBTable> rows = Index("tb_projqtyelement");
    ReadRows();
    const int count = rows->recordCount();
    const int step = std::max(1, count > 0 ? 40 / count : 40);
    int value = 50 + step;
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> row = recordAt(rows.get(), i);
        const TKVQTerms terms = Terms(row.get());
        // Sum() treats an empty term list as "every row", so a row without conditions is skipped
        // here instead of receiving the grand total.
        if (!terms.isEmpty()) {
            double q = 0, b = 0, d = 0;
            const bool found = Denominator(row.get(), d);
            double measure = 0;
            if (Sum(terms, q, b)) {
                // The quantity is rounded to four places before it is stored and divided, while
                // the bill quantity is used as summed. With a quantity of 123.45678 and a
                // denominator of 100, 123.4568 is stored and the unit figure is 1.2346.
                measure = KVQRound4(q);
                row->setAsFloat("measurevalue", measure);
                row->setAsFloat("billmeasurevalue", b);
                // A missing denominator or one within 0.00001 of zero gives unit figures of 0
                // instead of a division by almost nothing.
                const bool usable = found && std::fabs(d) > 0.00001;
                row->setAsFloat("unitqty", usable ? KVQRound4(measure / d) : 0);
                row->setAsFloat("billunitqty", usable ? KVQRound4(b / d) : 0);
                row->setAsFloat("denominatorvalue", found ? d : 0);
            } else {
                // No quantity row matched: measurevalue is not written, and Shares() passes over
                // rows where it is null.
                b = 0;
                if (found)
                    row->setAsFloat("denominatorvalue", d);
            }
            // Recorded even when no row matched, with zero totals. A child row then finds its
            // parent and gets a share of 0 rather than the 1 given to rows without a parent.
            auto code = std::make_unique<TQtyCodeObject>();
            code->QtyModelId = str(row.get(), "qtymodelid");
            code->QtyElementCode = str(row.get(), "qtyelementcode");
            code->MeasureValue = measure;
            code->BillMeasureValue = b;
            m_codes.Add(code->QtyModelId + "-" + code->QtyElementCode, code.get());
            // The smart pointer lets go only after Add() has returned, so the object is not leaked
            // if Add() throws.
            code.release();
        }
        if (value < 90)
            Progress("bb", value);
        value += step;
    }
}

// Divides each summary row by its parent's total. Must run after SummaryValues() has finished all
// rows, since a parent may come later in the table than its children.
void TKmxIndexCalculator::Shares()
{
    TIntf<IKTBTable> rows = Index("tb_projqtyelement");
    const int count = rows->recordCount();
    const int step = std::max(1, count > 0 ? 10 / count : 10);
    int value = 90 + step;
    for (int i = 0; i < count; ++i) {
        TIntf<IKTBRecord> row = recordAt(rows.get(), i);
        if (!row->isNull("measurevalue")) {
            QByteArray parent = str(row.get(), "qtymodelid") + "-" + str(row.get(), "qtyelementcode");
            // The parent's code is the row's own code without its last two characters: "M-0102"
            // looks for "M-01". A top code such as "M-01" becomes "M-", finds nothing and gets the
            // share 1.
            parent.chop(2);
            if (const TQtyCodeObject *p = m_codes.Get(parent)) {
                // A parent total that is not above 0.00001, negative ones included, gives a share
                // of 0.
                row->setAsFloat("percent",
                                p->MeasureValue > 0.00001 ? row->asFloat("measurevalue") / p->MeasureValue : 0);
                row->setAsFloat("billpercent", p->BillMeasureValue > 0.00001
                                                   ? row->asFloat("billmeasurevalue") / p->BillMeasureValue
                                                   : 0);
            } else {
                row->setAsFloat("percent", 1);
                row->setAsFloat("billpercent", 1);
            }
        }
        if (value < 100)
            Progress("bb", value);
        value += step;
    }
}

// For each formwork row, sums concrete and formwork under the same conditions and derives both
// per-unit figures and the formwork-to-concrete ratio.
void TKmxIndexCalculator::FormworkValues()
{
    TIntf<IKTBTable> rows = Index("tb_sctqtyelement");
    ReadRows();
    const int count = rows->recordCount();
    const int step = std::max(1, count > 0 ? 100 / count : 100);
    int value = step;
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return;
        TIntf<IKTBRecord> row = recordAt(rows.get(), i);
        const TKVQTerms terms = Terms(row.get());
        // The clause and (qtytypename = type); without a clause the type alone.
        auto ofType = [&](const char *type, double &quantity, double &bill) {
            TKVQTerms withType = terms;
            withType.append({0, {gbk(type)}});
            return Sum(withType, quantity, bill);
        };
        // Sum() resets its outputs, so a type without rows leaves its two figures at 0 and the
        // ratio below can use them without a further test.
        double c = 0, bc = 0, t = 0, bt = 0;
        const bool concrete = ofType("混凝土", c, bc);
        const bool formwork = ofType("模板", t, bt);
        if (concrete) {
            // The rounded value replaces the sum, so the stored quantity, the unit figure and the
            // ratio all rest on the same number.
            c = KVQRound4(c);
            row->setAsFloat("concretequantity", c);
            row->setAsFloat("billconcretequantity", bc);
        }
        if (formwork) {
            t = KVQRound4(t);
            row->setAsFloat("templatequantity", t);
            row->setAsFloat("billtemplatequantity", bt);
        }
        double d = 0;
        if (Denominator(row.get(), d)) {
            // The denominator is stored even when it is too close to zero to divide by; the unit
            // figures are then left unwritten.
            row->setAsFloat("denominatorvalue", d);
            if (std::fabs(d) > 0.00001) {
                if (concrete) {
                    row->setAsFloat("concreteunitqty", KVQRound4(c / d));
                    row->setAsFloat("billconcreteunitqty", KVQRound4(bc / d));
                }
                if (formwork) {
                    row->setAsFloat("templateunitqty", KVQRound4(t / d));
                    row->setAsFloat("billtemplateunitqty", KVQRound4(bt / d));
                }
            }
        }
        // Without concrete there is nothing to divide by: the ratios become 0 if formwork exists
        // and stay unwritten if neither was found. Otherwise 860 of formwork over 100 of concrete
        // gives 8.6.
        if (std::fabs(c) <= 0.00001) {
            if (formwork) {
                row->setAsFloat("templateratio", 0);
                row->setAsFloat("billtemplateratio", 0);
            }
        } else {
            row->setAsFloat("templateratio", KVQRound4(t / c));
            // Divided by the concrete quantity, not the bill one.
            row->setAsFloat("billtemplateratio", KVQRound4(bt / c));
        }
        if (value < 100)
            Progress("bc", value);
        value += step;
    }
}

// Builds one pivot table for each model that has floor quantity codes. With 3 models each gets 33
// points, starting at 0, 33 and 66; Run() reports the closing 100. Cancellation is tested between
// models, so a table once begun is completed.
void TKmxIndexCalculator::PivotTables()
{
    TIntf<IKTBTable> codes = Index("tb_floorqtycode");
    TIntf<IKTBTable> models = select(codes.get(), "select Distinct qtymodelid FROM tb_floorqtycode");
    const int count = models ? models->recordCount() : 0;
    if (count == 0)
        return;
    const int weight = std::max(1, 100 / count);
    for (int i = 0; i < count; ++i) {
        if (Cancelled())
            return;
        PivotTable(str(recordAt(models.get(), i).get(), "qtymodelid"), i * weight, weight);
    }
}

// Writes one grid with a heading row and a row per floor. With n codes, column 1 is the floor,
// columns 2 to n+1 the quantities, column n+2 the floor area and columns n+3 to 2n+2 the
// quantities per area.
void TKmxIndexCalculator::PivotTable(const QByteArray &modelId, int start, int weight)
{
    TIntf<IKTBTable> codeTable = Index("tb_floorqtycode");
    // The order by ord fixes the column order of the codes, in the quantity half and the per-area
    // half alike.
    TIntf<IKTBTable> codes =
        select(codeTable.get(), "select * FROM tb_floorqtycode where qtymodelid = " + KVQQuote(modelId) + " order by ord");
    TIntf<IKTBTable> floorTable = Etl("tb_floor");
    if (!floorTable)
        throw EVastoError(QStringLiteral("ETL 结果模型缺少表 tb_floor"));
    ReadRows();
    TIntf<IKTBTable> floors = select(floorTable.get(), "select * FROM tb_floor");
    const int n = codes ? codes->recordCount() : 0;
    const int m = floors ? floors->recordCount() : 0;

    TIntf<IKTBTable> pivots = Index("tb_pivottable");
    TIntf<IKTBRecord> pivot = TIntf<IKTBRecord>::Adopt(pivots->newRecord());
    const QByteArray pivotId = NewGuidText();
    set(pivot.get(), "pivottableid", pivotId);
    set(pivot.get(), "qtyprojid", m_projectId);
    set(pivot.get(), "qtymodelid", modelId);
    // For 5 floors and 3 codes this gives 6 rows and 8 columns, the heading row and floor column
    // included.
    pivot->setAsInteger("rowcount", m + 1);
    pivot->setAsInteger("colcount", 2 * n + 2);
    pivots->append(pivot.get());

    TIntf<IKTBTable> cells = Index("tb_pivottablecell");
    TIntf<IKTBTable> billCells = Index("tb_pivotbillcell");
    auto cell = [&](IKTBTable *table, int row, int col, const QByteArray &value) {
        TIntf<IKTBRecord> r = TIntf<IKTBRecord>::Adopt(table->newRecord());
        set(r.get(), "pivottablecellid", NewGuidText());
        set(r.get(), "qtyprojid", m_projectId);
        set(r.get(), "pivottableid", pivotId);
        r->setAsInteger("row", row);
        r->setAsInteger("col", col);
        set(r.get(), "value", value);
        table->append(r.get());
    };
    // Quantities and bill quantities go to separate cell tables with the same positions and the
    // same pivot id, so each position is written to both.
    auto both = [&](int row, int col, const QByteArray &value, const QByteArray &billValue) {
        cell(cells.get(), row, col, value);
        cell(billCells.get(), row, col, billValue);
    };
    const int cellsCount = m * n + n;
    const int step = cellsCount > 0 ? weight / cellsCount : 0;
    // The first report of the first model is at least 1. The step is 0 when there are more cells
    // than points, and the same percentage is then repeated.
    int value = start + step == 0 ? 1 : start + step;
    auto advance = [&] {
        if (value < start + weight) {
            Progress("bd", value);
            value += step;
        }
    };

    both(1, 1, gbk("楼层"), gbk("楼层"));
    both(1, n + 2, gbk("计算口径值"), gbk("计算口径值"));
    std::vector<QByteArray> types;
    for (int g = 0; g < n; ++g) {
        TIntf<IKTBRecord> code = recordAt(codes.get(), g);
        both(1, g + 2, str(code.get(), "qtycaption"), str(code.get(), "qtycaption"));
        both(1, n + 3 + g, str(code.get(), "qtyindexcaption"), str(code.get(), "qtyindexcaption"));
        // Kept in column order, so types[g] belongs to the columns g+2 and n+3+g when the floor
        // rows are filled.
        types.push_back(str(code.get(), "qtytypename"));
        advance();
    }
    for (int j = 0; j < m; ++j) {
        TIntf<IKTBRecord> floor = recordAt(floors.get(), j);
        const QByteArray name = str(floor.get(), "Description");
        const double area = floor->asFloat("FloorArea");
        // Grid positions count from 1 and row 1 holds the headings, so floor j goes to row j+2.
        both(j + 2, 1, name, name);
        both(j + 2, n + 2, cellText(area), cellText(area));
        for (int g = 0; g < n; ++g) {
            // where (floorname = name) and (qtytypename = type)
            double q = 0, b = 0;
            const bool present = Sum({{2, {name}}, {0, {types[g]}}}, q, b);
            // A dash marks a floor without rows of this type, as opposed to a computed total of
            // zero.
            both(j + 2, g + 2, present ? cellText(q) : "-", present ? cellText(b) : "-");
            // For a floor with no usable area the per-area cells are not created at all, not even
            // with a dash. Otherwise a quantity of 120 on an area of 600 gives 0.2.
            if (std::fabs(area) > 0.00001)
                both(j + 2, n + 3 + g, present ? cellText(q / area) : "-", present ? cellText(b / area) : "-");
            advance();
        }
    }
}
