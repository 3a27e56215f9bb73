#include "runtime/free_memory.h"

#include <malloc.h>

void give_back_free_memory() { _heapmin(); }
