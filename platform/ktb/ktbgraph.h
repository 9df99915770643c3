#pragma once
// The expression engine's directed graphs of integer-keyed vertices (CKTBCustomGraph,
// CKTBVertice, CKTBCustomVertice) and their circle exception, exported from this library.
#include "ktbexceptions.h"
#include "ktbgraphexport.h"
