// A malloc for the whole test process that can be told to fail, and that
// tracks what it hands out inside a window so that leaks show.
#ifndef ZOLRC_FAULT_MALLOC_H
#define ZOLRC_FAULT_MALLOC_H

#include <stddef.h>

namespace fault {

enum class Mode { kOnce, kFromThenOn };

// Arms the allocator: allocation number n (1-based, counted from now) fails,
// and in kFromThenOn every one after it too. Allocations from now on are
// tracked until they are freed.
void arm(long n, Mode mode);

// Stops failing and tracking; returns whether any allocation failed.
bool disarm();

// Allocations made while armed and not freed since.
size_t live();

}  // namespace fault

#endif
