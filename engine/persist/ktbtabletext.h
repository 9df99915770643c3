#pragma once
// The temporary-table documents behind the text form of a table value: written with the
// records in compressed blocks, read into a new temporary table of its own private model.

// Hands both directions to the expression values.
void ktbInstallTableTextServices();
