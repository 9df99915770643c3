#!/usr/bin/env python3
"""check-figure-formats.py against one sample of each form it must list, and of each clean form it
must pass, one at a time: a form the scanner stops seeing, or a clean line it starts to list,
fails here by name."""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location('check_figure_formats', os.path.join(HERE, 'check-figure-formats.py'))
checker = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(checker)

# Each sample as a product source holds it, and the form the scanner must name.
CAUGHT = [
    ("QString a = QString::number(x, 'f', 2);", "format letter 'f'"),
    ("QByteArray b = QByteArray::number(x,\n    'f', 4);", "format letter 'f'"),
    ("QString c = QStringLiteral(\"%1 m2\").arg(x, 0, 'f', 2);", "format letter 'f'"),
    ("QString d = QLocale::c().toString(x, 'f', 3);", "format letter 'f'"),
    ("text.setNum(x, 'f', 2);", "format letter 'f'"),
    ("const char format = 'f';", "held for a later call"),
    ("char format{'f'};", "held for a later call"),
    ("format = 'f';", "held for a later call"),
    ("const char format = precise ? 'f' : 'g';", "held for a later call"),
    ("char formatOf(bool fixed) { return 'f'; }", "held for a later call"),
    ("QString e = QString::asprintf(\"%.2f m2\", x);", "printf %.2f"),
    ("QString f = QString::asprintf(\"%8.3lf\", x);", "printf %8.3lf"),
    ("QString g = QString::asprintf(\"%.*f\", n, x);", "printf %.*f"),
    ("QString h = QString::asprintf(\"%f\", x);", "printf %f"),
    ("std::snprintf(out, sizeof out, \"%.2Lf\", x);", "printf %.2Lf"),
    ("std::snprintf(out, sizeof out, \"%.2F\", x);", "printf %.2F"),
    ("std::snprintf(out, sizeof out, \"%-10.3f|\", x);", "printf %-10.3f"),
    ("std::snprintf(out, sizeof out, \"%'.2f\", x);", "printf %'.2f"),
    ("QString i = QString::asprintf(\"%.15g\", x);", "printf %.15g"),
    ("QString j = QString::asprintf(\"%g\", x);", "printf %g"),
    ("QString k = QString::asprintf(\"%.3e\", x);", "printf %.3e"),
    ("QString l = QString::asprintf(\"%.6G\", x);", "printf %.6G"),
    ("out << std::fixed << std::setprecision(2) << x;", "stream precision std::fixed"),
    ("out << std::setprecision(8) << x;", "stream precision setprecision"),
    ("stream << qSetRealNumberPrecision(2) << x;", "stream precision qSetRealNumberPrecision"),
    ("stream.setRealNumberNotation(QTextStream::FixedNotation);", "stream precision setRealNumberNotation"),
    ("const double a = std::round(x * 100) / 100;", "round of a scaled figure"),
    ("const double a = std::round(x / 0.01) * 0.01;", "round of a scaled figure"),
    ("return std::nearbyint(q / 0.0001) * 0.0001;", "nearbyint of a scaled figure"),
    ("return int(std::lround(100 * (1 - a / b)));", "lround of a scaled figure"),
    ("const int cents = qRound(x * 100);", "qRound of a scaled figure"),
    ("const qint64 units = qRound64(x * 1e4);", "qRound64 of a scaled figure"),
    ("const double a = std::rint(x * 1000.0) / 1000.0;", "rint of a scaled figure"),
    ("const qint64 a = iround(x * 100);", "iround of a scaled figure"),
    ("const long long a = std::llround(x * std::pow(10, places));", "llround of a scaled figure"),
    ("const double a = std::round(x * scale) / scale;", "round of a scaled figure"),
    ("const double up = std::ceil(value * 100) / 100;", "ceil of a scaled figure"),
    ("const double down = std::floor(x * 1000.0) / 1000.0;", "floor of a scaled figure"),
    ("const double cut = std::trunc(x * 1e2) * 1e-2;", "trunc of a scaled figure"),
    ("QString m = QString::number(x, 'g', 6);", "format letter 'g'"),
    ("QString n = QString::number(x, 'g');", "format letter 'g'"),
    ("QString o = QString(\"%1\").arg(x, 0, 'g', 6);", "format letter 'g'"),
    ("QString p = QString(\"%1\").arg(x, 0, 'g');", "format letter 'g'"),
    ("QString q = QLocale().toString(x, 'e', 3);", "format letter 'e'"),
    ("QString r = QLocale().toString(x, 'g', 6);", "format letter 'g'"),
    ("QString s = QString::number(x, 'E', 2);", "format letter 'E'"),
    ("QString t = QString::number(x, 'f', 2); // no figure rounded", "names no reason"),
    ("QString u = QString::number(x, 'f', 2); // no figure rounded:   ", "names no reason"),
]

CLEAN = [
    "QString a = figureText(x, 2);",
    "const double a = roundShortestDecimal(x, 2);",
    "QByteArray b = QByteArray::number(x, 'f', QLocale::FloatingPointShortest);",
    "QString c = QString::number(x, 'g', QLocale::FloatingPointShortest);",
    "QString d = QString::number(count);",
    "QString e = QString::number(x, 'f', 1); // no figure rounded: pixels",
    "QString f = QString::number(x, 'f', 1); /* no figure rounded: a pen width */",
    "// QString::number(x, 'f', 2) in a comment",
    "/* \"%.2f\" and std::round(x * 100) / 100 in a comment */",
    "QString g = QStringLiteral(\"100%% full, %1%\").arg(x);",
    "QString h = QStringLiteral(\"%%f\");",
    "QString i = QStringLiteral(\"%1 of %2\").arg(a).arg(b);",
    "const char *escapes[] = {\"%2F\", \"%3E\", \"%5E\", \"%2E\"};",
    "bool j = c >= 'a' && c <= 'f';",
    "if (c == 'f' || c != 'e') return;",
    "switch (c) { case 'f': break; case 'g': break; }",
    "QString k = QString(QLatin1Char('f'));",
    "*out++ = 'e';",
    "out[n++] = 'e';",
    "const QStringList parts = name.split(QLatin1Char('f'));",
    "long l = 1'000'000; QString m = QString::number(l);",
    "const int w = qRound(width * 1.5);",
    "const int h = int(std::ceil(height * 1.25));",
    "auto at = [z](double v) { return int(std::floor(v * z / 100)); };",
    "const double half = std::floor(x / 2.0);",
    "const qint64 n = std::llround(x);",
    "const auto round = [digits](double v) { return RoundValue(digits, 1e-12, v); };\n"
    "items.push_back(round(rate * quantity * ratio / 100));",
]


def found_in(sample):
    return checker.findings('main/sample.cpp', sample + '\n')


class FigureFormats(unittest.TestCase):
    def test_every_form_is_listed(self):
        for sample, form in CAUGHT:
            with self.subTest(sample=sample):
                found = found_in(sample)
                self.assertEqual(len(found), 1, found)
                self.assertIn(form, found[0])

    def test_clean_forms_pass(self):
        for sample in CLEAN:
            with self.subTest(sample=sample):
                self.assertEqual(found_in(sample), [])

    def test_a_form_is_listed_at_its_own_line(self):
        found = found_in("int a = 0;\n\nconst double up = std::ceil(value * 100) / 100;")
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith('main/sample.cpp:3: '), found)

    def test_tests_and_the_rounding_itself_are_not_product_code(self):
        self.assertTrue(checker.is_test_path('main/compare/tests/projcards_test.cpp'))
        self.assertTrue(checker.is_test_path('engine/foundation/kfloatformat_test.cpp'))
        self.assertFalse(checker.is_test_path('main/compare/projeditview.cpp'))
        self.assertIn('engine/foundation/knumeric.cpp', checker.ROUNDING_FILES)


if __name__ == '__main__':
    unittest.main(argv=[sys.argv[0], '-v'])
