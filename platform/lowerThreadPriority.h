#pragma once

// Lowers the calling thread's scheduling priority, so that work on it yields
// the processor to playback and to the window.
//
// For tests: with ORVANE_KEEP_THREAD_PRIORITY set to a non-zero number (read
// once, at the first call) the priority is left as it is, so that a test's
// background pass is not starved on a machine kept busy by other programs.
void lowerThreadPriority();
