#pragma once

// Giving memory the program has freed back to the system.

namespace tidewick {

/// Sets the allocator up for a program that stays up all day and now and then holds megabytes of
/// pixels for a while (the expanded panel's frames): big blocks get mappings of their own, which go
/// back to the system the moment they are freed, instead of the heap, where one small block left above
/// them keeps them resident. Call once, before the toolkit starts.
void configureAllocator();

/// Ends the toolkit's worker threads that wait for work. Qt spreads big image conversions and fills
/// over a thread per core, so an expansion starts a dozen of them, and each keeps its stack and cache of
/// freed blocks resident for thirty seconds after its last job; starting one again costs tens of
/// microseconds. Does nothing while any of them works. Call before returnFreedMemory().
void endIdleWorkerThreads();

/// Drops the pixmaps the toolkit keeps of what it rendered (every window's icon at each size, pieces
/// of the widget style), which it draws again when next asked for. Call once nothing has been drawn
/// for a while, before returnFreedMemory().
void dropRenderedPixmaps();

/// Hands freed heap memory back to the system where the allocator keeps it for reuse (many small
/// freed blocks otherwise stay resident). Costs a walk over the heap: call after letting go of much.
void returnFreedMemory();

} // namespace tidewick
