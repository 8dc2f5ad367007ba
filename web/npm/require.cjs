// Reached by require() only on a Node that cannot load ES modules with it
// (before 20.19 and 22.12, or run with --no-experimental-require-module):
// the package is an ES module, and a CommonJS copy of it would be a second
// engine with a second QuindleError that instanceof would not match.
throw new Error(
  "quindle-bmp is an ES module: this Node cannot require() it; use import, or await import('quindle-bmp') in CommonJS");
