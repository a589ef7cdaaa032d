// Kestro: browse a host-script package and open its files in the right editor or viewer.

#include "front/program.h"

int main(int argc, char** argv) { return front::ProgramEntry(argc, argv); }
