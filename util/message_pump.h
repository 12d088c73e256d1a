#pragma once

// Lets the calling thread's waiting messages through, one at a time, until
// none waits or the quit message arrives. Returns 0.
int PumpPendingMessages();
