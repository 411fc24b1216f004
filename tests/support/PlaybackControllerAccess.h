// What the tests read of a playback controller beyond its interface: its
// playback thread.
#pragma once

#include "sources/PlaybackController.h"

struct PlaybackControllerAccess {
    // Waits until the playback thread has left its loop, without handling
    // any queued call.
    static void join(PlaybackController& c)
    {
        if (c.playbackThread.joinable()) {
            c.playbackThread.join();
        }
    }
    static bool threadRuns(PlaybackController& c) { return c.playbackThread.joinable(); }
};
