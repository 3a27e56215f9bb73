#pragma once

// Hands the heap's free pages back to the system. The C library keeps what
// the program frees for its next allocations, so after a tab full of tiles
// and thumbnails is cleared the process would stay at its largest size; an
// operator who clears the list expects the memory back.
void give_back_free_memory();
