// orvanent: the archive manager's main window.
#include "window/startup.h"

int main(int argc, char** argv) { return orvane::RunOrvane(argc, argv); }
