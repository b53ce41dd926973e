#pragma once

// What the web view's event streams may take of the monitor, beside the metrics server's own
// MetricsLimits, which the page and its snapshots are served under.
struct WebLimits
{
    // Streams at once; for another one, the one idle longest (the least written to the
    // client since) is dropped.
    int streams = 16;
    // A stream with bytes unsent this long since its client last took any is dropped.
    int unreadMs = 10000;
    // Bytes a stream may hold unsent; one frame more than that drops it.
    int heldBytes = 256 * 1024;
    // The system's send buffer of a stream's socket, so that a client that stops reading is
    // seen soon and costs the system little.
    int sendBufferBytes = 64 * 1024;
    // Changes are sent at most once a frame, at the window's frame interval.
    int frameMs = 17;
    // A stream with no change for this long gets a heartbeat, so that the page sees it live.
    int heartbeatMs = 15000;
    // How soon a page whose stream ended opens it again, told in the stream's first event:
    // a restarted monitor is live on its pages within a second, not after the browser's own
    // wait of several.
    int retryMs = 1000;
};
