#include "ToolMain.h"

// The arguments arrive as the bytes the names are made of.
int main(int argc, char** argv) { return quindle::tool::ToolMain(argc, argv); }
