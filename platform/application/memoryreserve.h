// Memory held back from the start for the one moment that needs it: when
// memory has run out, the box that says so needs memory of its own (its icon
// looked up in the desktop's theme, its text laid out, its window drawn).
// The block is never touched, so it costs address space, not memory in use.
#pragma once

namespace memoryreserve {

// Takes the block, unless it is held already; without it when even that
// cannot be had (the next call tries again).
void hold();

// Lets the block go, so that what follows can use its room.
void release();

}  // namespace memoryreserve
