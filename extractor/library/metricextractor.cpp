// The library's exported entry points are defined in this file; the units it is built from
// live in the sibling folders.
