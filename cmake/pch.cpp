// The host of the build's one precompiled header (see cmake/Project.cmake):
// every other target compiles against the header this target builds.
