// The desktop program. It takes no command-line arguments of its own.
#include "host/app/host_gtk.h"

int main() { return kestrum::host::run_host({}); }
