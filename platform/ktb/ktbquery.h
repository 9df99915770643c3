#pragma once
// Outside values in query texts. Every value a statement carries from outside (a file, a server
// reply, the user) goes in through these, so no value can change the statement around it.
#include "ktbexport.h"
#include <QString>
#include <QVariant>
#include <QVariantList>

// The value as a literal of the query language: text between single quotes with each quote
// doubled, numbers in the engine's form ("42", "-1.5", "1e+20"), booleans as True and False, a
// null value as Null. A number that is not finite has no literal and raises KTBException.
KTB_EXPORT QString ktbQuoted(const QVariant &value);

// Fills %1 to %99 of the pattern in one pass (a value never takes part in a later
// substitution). A placeholder that stands inside a quoted literal of the pattern ('%1') takes
// the value's text with its quotes doubled; one outside takes the value as ktbQuoted gives it.
// A placeholder without a value raises KTBException.
KTB_EXPORT QString ktbStatement(const QString &pattern, const QVariantList &values);
