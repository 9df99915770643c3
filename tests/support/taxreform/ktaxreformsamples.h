#pragma once
// Whether a pricing sample agrees with itself: every total its unit files store against the items
// it is made of (the resources' amounts and price differences, the measure titles over their
// children, parts and items, the fee summary's lines, tax and total).
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace ktaxreform {

// One line per stored figure that its items contradict ("KCE_31 1100 分部分项: stored 6000.000,
// its items make 5910.000"); empty when the file agrees with itself. adjustedRates: the bills and
// measures are priced at the adjusted budget rates plus the price differences (Chongqing), not at
// the market rates (Beijing). A file that cannot be read gives its reason in error.
QStringList sampleDisagreements(const QString &kce5File, bool adjustedRates, QString *error = nullptr);

// The kit's description of its pricing files (models and outputs), from which the build makes the
// samples; a test writes changed copies of it.
QJsonObject kitDescription();

// A copy of a pricing file (a zip archive) at target with one entry's bytes changed, as a damaged
// copy a user brings; false when either archive could not be read or written.
bool changedCopy(const QString &source, const QString &target, const QString &entry,
                 const std::function<QByteArray(const QByteArray &)> &change);

} // namespace ktaxreform
