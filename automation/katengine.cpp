// The shared library's own entry points join here; the engine's code comes from its core.
