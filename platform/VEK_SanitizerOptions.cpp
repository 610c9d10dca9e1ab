// Linked into the programs that open a GL context; does something only in a build with
// AddressSanitizer, whose leak checker runs at exit.
//
// By then SDL has closed its GL library and with it Mesa's driver. What those libraries
// allocated and still held in their own globals is then reachable from nowhere the checker
// can see (their data is unmapped), so it is reported as leaked, from code that is no
// longer mapped either: the report can name neither module nor function, and suppressions
// cannot tell Mesa's allocations from ours. Here dlclose leaves every library loaded (the
// process ends moments later anyway): their globals stay roots, their stacks stay named,
// and a real leak of ours is still reported.
#include "VEK_AddressSanitizer.h"

#ifdef VEK_ADDRESS_SANITIZER
extern "C" int dlclose(void*) { return 0; }
#endif
