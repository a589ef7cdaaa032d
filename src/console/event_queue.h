// The queue of keys and mouse reports between the wait loop, which puts in what it decodes, and
// the key operations, which take it out.
#pragma once

#include "host/key_decoder.h"

namespace console {

// Makes room for one more event. Keys are never dropped: when the queue holds only keys, false,
// and the rest waits in the decoder and the terminal (someone reading keys will take them).
// Mouse reports are dropped oldest first, so that they can never stall the reading of keys.
bool MakeRoomForEvent();

// Puts a key or a mouse report at the end of the queue, which has room for it. A press outside
// the screen (a terminal's bad report, or bytes that merely look like one) is no click and no
// key in any wait: it is dropped. A release anywhere still lets the button go.
void QueueEvent(const host::InputEvent& event);

// Empties the queue.
void ClearEventQueue();

}  // namespace console
