#!/usr/bin/env python3
"""Writes the suite's unit settings: the five unit systems, each with its ten measures, whose units
name every registered unit parser with the rounding options and symbols a user meets. It is the
settings file shipped beside the units host and the conversion tests' settings.
Usage: make-unit-settings.py <output file>."""
import sys
from xml.sax.saxutils import quoteattr

SYSTEMS = ["US Imperial System", "UK Imperial System", "Standard Metric System", "Taiwan Metric System",
           "India Metric System"]

FRACTION_ROUNDS = [("To the nearest 1/16\"", "1/16"), ("To the nearest 1/8\"", "1/8"),
                   ("To the nearest 1/4\"", "1/4"), ("To the nearest 1/2\"", "1/2"),
                   ("To the nearest 1\"", "1"), ("To the nearest 1'", "12")]
DECIMAL_ROUNDS = [("0.1", "0.1"), ("0.01", "0.01"), ("0.001", "0.001"), ("1", "1"), ("Custom", "0.005", True)]

# (identify code, description, parser, rounds, symbols, default symbol when none)
LENGTH = [
    (11, "Feet and fractional inches", "KFeetAndFractionalInchParser", FRACTION_ROUNDS, ["None"], "ft"),
    (10, "Decimal feet", "KDecimalFeetParser", DECIMAL_ROUNDS, ["None", "'", "ft"], "ft"),
    (13, "Fractional inches", "KFractionalInchParser", FRACTION_ROUNDS, ["None"], "in"),
    (12, "Decimal inches", "KDecimalInchParser", DECIMAL_ROUNDS, ["None", "\"", "in"], "in"),
    (14, "Meters", "KMetreParser", DECIMAL_ROUNDS, ["None", "m"], "m"),
    (15, "Centimeters", "KCentimeterParser", DECIMAL_ROUNDS, ["None", "cm"], "cm"),
    (16, "Millimeters", "KMillimetreParser", DECIMAL_ROUNDS, ["None", "mm"], "mm"),
]


def simple(code, description, parser, symbol):
    return (code, description, parser, DECIMAL_ROUNDS, ["None", symbol], symbol)


MEASURES = [
    ("Length (Basic Information)", 0, "1234.5", LENGTH),
    ("Length (Calculation Result)", 7, "1676.4", LENGTH),
    ("Elevation/Segment", 3, "3048", LENGTH),
    ("Area", 1, "1234567.5", [simple(20, "Square feet", "KSquareFootParser", "ft\u00b2"),
                              simple(21, "Square inches", "KSquareInchParser", "in\u00b2"),
                              simple(22, "Square meters", "KSquareMeterParser", "m\u00b2"),
                              simple(23, "Square centimeters", "KSquareCentimetreParser", "cm\u00b2"),
                              simple(24, "Square millimeters", "KSquareMillimeterParser", "mm\u00b2")]),
    ("Volume", 2, "1000000000", [simple(30, "Cubic yards", "KCubicYardParser", "yd\u00b3"),
                                 simple(31, "Cubic feet", "KCubicFootParser", "ft\u00b3"),
                                 simple(32, "Cubic inches", "KCubicInchParser", "in\u00b3"),
                                 simple(33, "Cubic meters", "KCubicMeterParser", "m\u00b3"),
                                 simple(34, "Cubic centimeters", "KCubicCentimeterParser", "cm\u00b3"),
                                 simple(35, "Cubic millimeters", "KCubicMillimetreParser", "mm\u00b3")]),
    ("Mass", 6, "1000", [simple(50, "Kilograms", "KKilogramsParser", "kg"),
                         simple(51, "Pounds", "KBangParser", "lb"),
                         simple(52, "Tonnes", "KTonneParser", "t"),
                         simple(53, "Short tons", "KShortTonneParser", "ton"),
                         simple(54, "Long tons", "KLongTonneParser", "LT")]),
    ("Mass Density", 4, "2400", [simple(40, "Kilograms per cubic meter", "KKiogramsPerCubicMeterParser", "kg/m\u00b3"),
                                 simple(41, "Pounds per cubic foot", "KPoundPerCubicFootParser", "lb/ft\u00b3"),
                                 simple(42, "Pounds per cubic yard", "KPoundPerCubicYardParser", "lb/yd\u00b3")]),
    ("Volume per Unit Length", 5, "0.5", [simple(60, "Cubic meters per meter", "KCubicMetersPerMeterParser", "m\u00b3/m"),
                                          simple(61, "Cubic feet per foot", "KCubicFeetPerFootParser", "ft\u00b3/ft"),
                                          simple(62, "Cubic yards per foot", "KCubicYardsPerFootParser", "yd\u00b3/ft")]),
    ("Mass per Unit Length", 8, "7.85", [simple(70, "Kilograms per meter", "KKgPerMParser", "kg/m"),
                                         simple(71, "Pounds per foot", "KPoundPerFootParser", "lb/ft")]),
    ("Volume per Unit Area", 9, "0.2", [
        simple(80, "Cubic meters per square meter", "KCubicMetersPerSquareMetersParser", "m\u00b3/m\u00b2"),
        simple(81, "Cubic feet per square foot", "KCubicFeetPerSquareFeetParser", "ft\u00b3/ft\u00b2"),
        simple(82, "Cubic yards per square foot", "KCubicYardsPerSquareFeetParser", "yd\u00b3/ft\u00b2"),
        simple(83, "Cubic meters per square meter (mm)", "KM3PerM2Parser", "m\u00b3/m\u00b2"),
        simple(84, "Cubic feet per square foot (mm)", "KFoot3PerFoot2Parser", "ft\u00b3/ft\u00b2"),
        simple(85, "Cubic yards per square foot (mm)", "KYard3PerFoot2Parser", "yd\u00b3/ft\u00b2")]),
]

# Imperial systems show the first unit of a measure, the metric ones the metric unit nearest to it.
METRIC_UNIT = {0: 4, 7: 4, 3: 4, 1: 2, 2: 3, 6: 0, 4: 0, 5: 0, 8: 0, 9: 0}
SWITCHES = ["UseProjectSetting", "SuppressTrail0", "Suppress0Feet", "ShowPlusSymbolForPosValue", "UseDigitGroup",
            "SuppressSpace"]


def attrs(**values):
    return " ".join("%s=%s" % (k, quoteattr(str(v))) for k, v in values.items())


def unit_xml(order, unit):
    code, description, parser, rounds, symbols, none_symbol = unit
    round_index = 1 if rounds is DECIMAL_ROUNDS else 0
    symbol_index = 1 if len(symbols) > 1 else 0
    out = ["    <Unit %s>" % attrs(UnitIdentifyCode=code, Description=description, OrderIndex=order,
                                    DefUnitSymbolWhenNone=none_symbol, UnitParserClassName=parser,
                                    DefRoundIndex=round_index, CurRoundIndex=round_index,
                                    DefUnitSymbolIndex=symbol_index, CurUnitSymbolIndex=symbol_index), "     <Rounds>"]
    for i, r in enumerate(rounds):
        editable = len(r) > 2 and r[2]
        out.append("      <Round %s/>" % attrs(Description=r[0], Increment=r[1],
                                               IncrementCanEdit="True" if editable else "False",
                                               IncrementCanVisible="True", OrderIndex=i))
    out.append("     </Rounds>")
    out.append("     <UnitSymbols>")
    for i, s in enumerate(symbols):
        out.append("      <UnitSymbol %s/>" % attrs(Description=s, OrderIndex=i))
    out.append("     </UnitSymbols>")
    out.append("     <Format>")
    for name in SWITCHES:
        on = "True" if name == "UseDigitGroup" else "False"
        out.append("      <%s %s/>" % (name, attrs(DefEnable="True", Enable="True", DefChecked=on, Checked=on)))
    out.append("     </Format>")
    out.append("    </Unit>")
    return out


def main():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Unit>", ' <TemplateConfig CurConfigIndex="2">']
    for c, system in enumerate(SYSTEMS):
        lines.append("  <Config %s>" % attrs(Description=system, OrderIndex=c))
        for m, (description, code, example, units) in enumerate(MEASURES):
            unit_index = 0 if c < 2 else METRIC_UNIT[code]
            lines.append("   <Measurement %s>" % attrs(ExampleValue=example, ClassifyCode=code,
                                                       Description=description, OrderIndex=m,
                                                       DefUnitIndex=unit_index, CurUnitIndex=unit_index))
            for u, unit in enumerate(units):
                lines.extend(unit_xml(u, unit))
            lines.append("   </Measurement>")
        lines.append("  </Config>")
    lines.append(" </TemplateConfig>")
    lines.append(' <DigitFormatStyle CurDigitFormatStyleIndex="0">')
    groups = [("123,456,789", "KUV::KDigitGroup3CommaParser"), ("1,2345,6789", "KUV::KDigitGroup4CommaParser"),
              ("12,34,56,789", "KUV::KDigitGroup23CommaParser")]
    for i, (decimal, separator) in enumerate([(".", ","), (",", "."), (".", " ")]):
        lines.append("  <DigitFormat %s>" % attrs(DigitFormatIndex=i, DecimalFormat=decimal,
                                                  DigitSeparatorFormat=separator))
        lines.append('   <DigitGroup CurDigitGroupIndex="0">')
        for g, (description, parser) in enumerate(groups):
            lines.append("    <CGroup %s/>" % attrs(Description=description, OrderIndex=g,
                                                    DigitGroupParserClassName=parser))
        lines.append("   </DigitGroup>")
        lines.append("  </DigitFormat>")
    lines.append(" </DigitFormatStyle>")
    lines.append("</Unit>")
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
