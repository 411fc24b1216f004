#pragma once

// Lowers the calling thread's scheduling priority, so that work on it yields
// the processor to playback and to the window.
void lowerThreadPriority();
