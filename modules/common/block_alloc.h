// The one way the module asks for memory: every size is computed in 64 bits and checked here
// before it reaches KernelAlloc, whose size argument is 32 bits. A size of 0 or one the
// argument cannot carry gets no block, exactly as if the kernel had returned null.
#ifndef WPG_FILTER_BLOCK_ALLOC_H
#define WPG_FILTER_BLOCK_ALLOC_H

#include <stdint.h>

#include "wpgfilter/kernel_services.h"

static inline void* AllocBlock(uint64_t size) {
    if (size == 0 || size > UINT32_MAX) return 0;
    return KernelAlloc((uint32_t)size);
}

#endif
