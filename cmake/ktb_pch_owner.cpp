// Compiles nothing of its own: its target only builds the shared precompiled header.
