#!/usr/bin/env python3
"""check-figure-sums.py against one sample of each running total it must list, and of each clean
form it must pass, one at a time: a form the scanner stops seeing, or a clean line it starts to
list, fails here by name."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('check_figure_sums', os.path.join(HERE, 'check-figure-sums.py'))
checker = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(checker)

# Each sample as a product source holds it, and the form the scanner must name, at the sample's
# line that holds the sum.
CAUGHT = [
    ("double total = 0;\nfor (const Row &r : rows)\n    total += r.amount;", "running total total +="),
    ("double total = 0;\nfor (int i = 0; i < n; ++i) {\n    total -= refunds[i];\n}", "running total total -="),
    ("double total = 0;\nwhile (next())\n    total += value();", "running total total +="),
    ("double total = 0;\ndo {\n    total += value();\n} while (next());", "running total total +="),
    ("double total = 0;\nforeach (const Row &r, rows)\n    total += r.amount;", "running total total +="),
    ("double total = 0;\nQ_FOREACH (const Row &r, rows)\n    total += r.amount;", "running total total +="),
    ("double total = 0;\nfor (const Row &r : rows)\n    if (r.ok)\n        total += r.amount;",
     "running total total +="),
    ("double total = 0;\nfor (const Row &r : rows) {\n    if (r.ok) {\n        total += r.amount;\n    }\n}",
     "running total total +="),
    ("double total = 0;\nfor (const Row &r : rows)\n    for (const Part &p : r.parts)\n        total += p.amount;",
     "running total total +="),
    ("double total = 0;\nfor (const Row &r : rows)\n    if (r.ok)\n        ;\n    else\n        total += r.amount;",
     "running total total +="),
    ("float total = 0;\nfor (float x : xs)\n    total += x;", "running total total +="),
    ("qreal total = 0;\nfor (qreal x : xs)\n    total += x;", "running total total +="),
    ("long double total = 0;\nfor (double x : xs)\n    total += x;", "running total total +="),
    ("auto total = 0.0;\nfor (double x : xs)\n    total += x;", "running total total +="),
    ("double labour = 0, total = 0;\nfor (double x : xs)\n    total += x;", "running total total +="),
    ("void add(double &total, const Rows &rows)\n{\n    for (const Row &r : rows)\n        total += r.amount;\n}",
     "running total total +="),
    ("void add(double *total, const Rows &rows)\n{\n    for (const Row &r : rows)\n        *total += r.amount;\n}",
     "running total total +="),
    ("double &sum = sums[key];\nfor (const Row &r : rows)\n    sum += r.amount;", "running total sum +="),
    ("QHash<QString, double> sums;\nfor (const Row &r : rows)\n    sums[r.code] += r.amount;",
     "running total sums[r.code] +="),
    ("QMap<QString, QVector<int>> seen;\nstd::map<int, double> sums;\nfor (const Row &r : rows)\n    sums[r.id] += r.amount;",
     "running total sums[r.id] +="),
    ("QVector<double> columns(n);\nfor (const Row &r : rows)\n    columns[r.column] += r.amount;",
     "running total columns[r.column] +="),
    ("struct Sum {\n    double value = 0;\n};\nSum sum;\nfor (const Row &r : rows)\n    sum.value += r.amount;",
     "running total sum.value +="),
    ("double total = 0;\nfor (const Row &r : rows)\n    total = total + r.amount;", "running total total = total +"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total = r.amount + total;", "running total total = total +"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total = total - r.amount;", "running total total = total +"),
    ("double sum = 0;\nconst auto add = [&](double x) { sum += x; };", "running total sum +="),
    ("double sum = 0;\nstd::for_each(rows.begin(), rows.end(), [&sum](const Row &r) {\n    sum += r.amount;\n});",
     "running total sum +="),
    ("double sum = 0;\nvisit(rows, [&](const Row &r) mutable -> void { sum += r.amount; });", "running total sum +="),
    ("const double all = std::accumulate(v.begin(), v.end(), 0.0);", "accumulate from a floating value"),
    ("const double all = std::accumulate(v.begin(), v.end(), double(0));", "accumulate from a floating value"),
    ("const float all = accumulate(v.begin(), v.end(), 0.f);", "accumulate from a floating value"),
    # A running total chained through figureSum in a loop: exact only while it keeps 15 digits.
    ("double total = 0;\nfor (const Row &r : rows)\n    total = figureSum(total, r.amount);",
     "running total total = figureSum(total, ...)"),
    ("double values[8];\nfor (const Row &r : rows)\n    for (int i = 0; i < 8; ++i)\n        values[i] = figureSum(values[i], r.parts[i]);",
     "running total values[i] = figureSum(values[i], ...)"),
    ("double values[8];\nfor (int i = 0; i < 8; ++i)\n    values[0] = figureSum(values[0], more[i]);",
     "running total values[0] = figureSum(values[0], ...)"),
    ("double balance = 0;\nwhile (next())\n    balance = figureDifference(balance, value());",
     "running total balance = figureDifference(balance, ...)"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total = figureTotal(total, r.labour, r.amount);",
     "running total total = figureTotal(total, ...)"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total = heldSum(total, r.amount);", "running total total = heldSum(total, ...)"),
    ("QHash<QString, double> sums;\nfor (const Row &r : rows)\n    sums[r.code] = figureSum(sums.value(r.code), r.amount);",
     "running total sums[r.code] = figureSum(sums.value(...), ...)"),
    # A floating member of a pair.
    ("QPair<QString, double> entry;\nfor (const Row &r : rows)\n    entry.second += r.amount;", "running total entry.second +="),
    ("std::pair<double, int> sum;\nfor (const Row &r : rows)\n    sum.first -= r.refund;", "running total sum.first -="),
    ("QVector<QPair<QString, double>> rows;\nfor (auto &p : rows)\n    p.second += extra;", "running total p.second +="),
    ("QHash<QString, QPair<QString, double>> sums;\nfor (const Row &r : rows)\n    sums[r.code].second += r.amount;",
     "running total sums[r.code].second +="),
    # A bare sum or difference of figures in one expression, in a loop or not.
    ("double labour = 0, material = 0;\nconst double total = labour + material;", "sum of figures labour + material"),
    ("double a = 0;\ndouble b = 0;\nreturn a - b;", "difference of figures a - b"),
    ("struct Base {\n    double LaborAmount = 0;\n};\nBase base;\ndouble x = 0;\nconst double labor = base.LaborAmount + x;",
     "sum of figures base.LaborAmount + x"),
    ("double rate = 0, quantity = 0;\nvoid f(double e1)\n{\n    g(weight * quantity);\n    g((rate * quantity + e1) * 2);\n}",
     "sum of figures quantity + e1"),
    ("result->setAsFloat(a.asFloat() + b.asFloat());", "sum of figures a.asFloat(...) + b.asFloat(...)"),
    ("double base = 0;\nconst double all = base + row->asFloat(QStringLiteral(\"Amount\"));",
     "sum of figures base + row->asFloat(...)"),
    ("double rest = 0;\nconst double all = record.asFloatOf(at) - rest;", "difference of figures record.asFloatOf(...) - rest"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total += r.amount; // no figure summed", "names no reason"),
    ("double total = 0;\nfor (const Row &r : rows)\n    total += r.amount; // no figure summed:   ", "names no reason"),
]

CLEAN = [
    "FigureTotal total;\nfor (const Row &r : rows)\n    total += r.amount;",
    "FigureTotal unitIndex(rest), percent(100);\nfor (const Row &r : rows) {\n    unitIndex -= r.unitIndex;\n"
    "    percent -= r.percent;\n}",
    "KDecimalSum total;\nfor (const Row &r : rows)\n    total += r.amount;",
    "int count = 0;\nfor (const Row &r : rows)\n    count += r.items;",
    "qint64 cents = 0;\nfor (const Row &r : rows)\n    cents += r.cents;",
    "QString text;\nfor (const QString &part : parts)\n    text += part;",
    "double total = 0;\ntotal += tax;",  # not a loop
    "double y = 0;\nfor (const Line &line : lines)\n    y += line.height(); // no figure summed: pixels",
    "double y = 0;\nfor (const Line &line : lines) {\n    y += line.height(); /* no figure summed: pixels */\n}",
    "// for (x : xs) total += x; in a comment\ndouble total = 0;",
    "double total = 0;\nfor (const Row &r : rows)\n    total = r.amount;",
    "double total = 0;\nfor (const Row &r : rows)\n    other = total + r.amount;",
    "double total = 0;\nfor (const Row &r : rows)\n    if (total == r.amount) break;",
    "int sum = 0;\nfor (int x : xs)\n    sum += x;\ndouble average = sum;",
    "QHash<QString, int> counts;\nfor (const Row &r : rows)\n    counts[r.code] += 1;",
    "const int all = std::accumulate(v.begin(), v.end(), 0);",
    "double total = 0;\nconst auto text = [](const Row &r) { return r.name + QLatin1Char(' '); };",
    "double *p = values;\nfor (int i = 0; i < n; ++i)\n    p += 1;",
    "double total = 0;\nfor (const Row &r : rows)\n    total = figureSum(r.labour, r.amount);",
    "double values[8];\nfor (int i = 0; i < 8; ++i)\n    values[i] = figureSum(values[i], more[i]);",
    "int count = 0, more = 0;\nconst int all = count + more;",
    "double x = 0, width = 0;\nconst double right = x + width; // no figure summed: pixels",
    "double *p = values;\nconst double *q = p + 1;",
    "QPair<QString, int> entry;\nfor (const Row &r : rows)\n    entry.second += r.items;",
    "QVector<QPair<QString, qint64>> rows;\nfor (auto &p : rows)\n    p.second += 1;",
    "double weight = 0, quantity = 0;\nconst double w = weight * quantity;",
    "const double e = 1e-5 + 2.5;",
    "const int n = row->asInteger(QStringLiteral(\"N\")) + 1;",
    "const double x = row->asFloat(QStringLiteral(\"A\")) * 2;",
    "const int count = 0;\nconst double x = count + row->asFloat(QStringLiteral(\"A\"));",
    "double total = 0;\nconst double rest = figureDifference(total, tax);",
    "QStringList lines;\nfor (const Row &r : rows)\n    lines[0] += r.name;",
]


def found_in(sample, header=''):
    return checker.findings('main/sample.cpp', sample + '\n', header)


class FigureSums(unittest.TestCase):
    def test_every_form_is_listed(self):
        for sample, form in CAUGHT:
            with self.subTest(sample=sample):
                found = found_in(sample)
                self.assertEqual(len(found), 1, found)
                self.assertIn(form, found[0])
                at = next(n for n, line in enumerate(sample.split('\n'), 1)
                          if any(k in line for k in ('+=', '-=', 'accumulate', '= total', '+ total;', '= figure', ' + ',
                                                     ' - ', '+ b.', 'asFloatOf(at) -', '= heldSum')))
                self.assertTrue(found[0].startswith(f'main/sample.cpp:{at}: '), found)

    def test_clean_forms_pass(self):
        for sample in CLEAN:
            with self.subTest(sample=sample):
                self.assertEqual(found_in(sample), [])

    def test_a_member_declared_in_the_header(self):
        sample = "void Totals::read(const Rows &rows)\n{\n    for (const Row &r : rows)\n        m_total += r.amount;\n}"
        self.assertEqual(len(found_in(sample, 'class Totals {\n    double m_total = 0;\n};')), 1)
        self.assertEqual(found_in(sample, 'class Totals {\n    FigureTotal m_total;\n};'), [])

    def test_a_member_of_an_included_header(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'platform', 'global'))
            with open(os.path.join(root, 'platform', 'global', 'kjob.h'), 'w') as f:
                f.write('struct KJob {\n    QHash<QString, double> quantities;\n    QHash<QString, int> counts;\n};\n')
            headers = checker.Headers(root)
            sample = ('#include "global/kjob.h"\nvoid read(KJob *job, const Rows &rows)\n{\n    for (const Row &r : rows) {\n'
                      '        job->quantities[r.id] += r.quantity;\n        job->counts[r.id] += 1;\n    }\n}\n')
            found = checker.findings('kce5/sample.cpp', sample, '', headers.included(sample))
            self.assertEqual(len(found), 1, found)
            self.assertTrue(found[0].startswith('kce5/sample.cpp:5: '), found)

    def test_tests_and_the_sums_themselves_are_not_product_code(self):
        self.assertTrue(checker.formats.is_test_path('main/compare/tests/projcards_test.cpp'))
        self.assertIn('engine/foundation/kdecimalsum.h', checker.SUM_FILES)

    def test_a_tree_with_a_running_total_fails_and_one_without_passes(self):
        with tempfile.TemporaryDirectory() as root:
            for i in range(100):
                folder = os.path.join(root, 'main', f'area{i}')
                os.makedirs(folder)
                with open(os.path.join(folder, 'clean.cpp'), 'w') as f:
                    f.write('FigureTotal total;\nfor (const Row &r : rows)\n    total += r.amount;\n')
            os.makedirs(os.path.join(root, 'main', 'area0', 'tests'))
            with open(os.path.join(root, 'main', 'area0', 'tests', 'sums_test.cpp'), 'w') as f:
                f.write('double total = 0;\nfor (const Row &r : rows)\n    total += r.amount;\n')
            self.assertEqual(checker.check_tree(root), 0)
            with open(os.path.join(root, 'main', 'area7', 'bad.cpp'), 'w') as f:
                f.write('double total = 0;\nfor (const Row &r : rows)\n    total += r.amount;\n')
            self.assertEqual(checker.check_tree(root), 1)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
