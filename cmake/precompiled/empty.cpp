// The unit the precompiled headers are built for.
