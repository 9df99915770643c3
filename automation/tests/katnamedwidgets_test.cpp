// The meta-objects of the shared test widgets (katnamedwidgets_test.h) are made here.
#include "katnamedwidgets_test.h"
