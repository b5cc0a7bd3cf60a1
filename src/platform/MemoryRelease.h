#pragma once

// Giving memory the program has freed back to the system.

namespace tidewick {

/// Hands freed heap memory back to the system where the allocator keeps it for reuse (many small
/// freed blocks otherwise stay resident). Costs a walk over the heap: call after letting go of much.
void returnFreedMemory();

} // namespace tidewick
