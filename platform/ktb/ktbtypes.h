#pragma once
// The kinds and types callers pass as numbers: the engine's table kinds, data types, field kinds
// and modes, and the model file forms of saveAs.
#include "ktbtypeinterfaces.h"

// The forms KTBModelPersistent::saveAs writes; loadFromFile reads every one of them back.
enum KTBFileFormat : int32_t {
    ffEnciphered = 0,     // enciphered XML document, records in compressed binary blocks
    ffEncipheredAnsi = 1, // the same with 8-bit record texts and unsplit blocks
    ffEnciphered2 = 2,    // as ffEnciphered
    ffPlainXml = 4,       // plain XML document, records as text
    ffEnciphered5 = 5,    // as ffEnciphered
    ffBinary1 = 6,        // bare binary model stream, first layout
    ffBinary2 = 7,        // bare binary model stream, second layout
    ffPlainXmlNested = 8, // plain XML, nested records written inside their owners
};
