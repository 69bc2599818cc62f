// Placeholder until this module is written.
#include "platform/options.h"
int main(int argc, char** argv) { (void)parseOptions(argc, argv); return 0; }
