#pragma once
// The index templates of one kind by model id, walked in the order they were read from the
// service's reply: what is calculated over several templates (the units of two bill standards)
// is listed in the same order on every run.
#include "korderedhash.h"

#include <QString>

class KSingleTemplateData;

using KTemplateTable = KOrderedHash<QString, KSingleTemplateData *>;
