// A malloc for the whole test process that can be told to fail, and that
// tracks what it hands out inside a window so that leaks show; and an fread
// that can be told to come up short.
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

// The next fread returns half of what it was asked for; with `error` set it
// also leaves the stream's error flag set, as a failing device would.
void short_next_read(bool error);

}  // namespace fault

#endif
