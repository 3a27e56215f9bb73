#include "runtime/free_memory.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

void give_back_free_memory()
{
#ifdef __GLIBC__
    // Every arena, the worker threads' included; pages in use stay.
    malloc_trim(0);
#endif
}
