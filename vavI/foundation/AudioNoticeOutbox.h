#pragma once

#include "foundation/DMessage.h"

#include <cstddef>

namespace marrowfen {

class DNode;

/// Where the notices of a node that defers them (DNode::DeferNoticesInAudioTurns) wait, in a turn of the audio thread,
/// while another thread holds the tree lock: a transport's mode must neither make the audio thread wait nor be lost,
/// since the recorder ends a take on it. Once one waits here, every later one does too, so that they go in order. Each
/// turn begins by sending them, for as long as the lock is free.
///
/// Any thread may keep notices; the kept ones hold their messages, and the senders only by reference.
namespace AudioNoticeOutbox {

/// More than a block's transports could send while the main thread holds the lock; past it, a notice waits.
inline constexpr size_t kCapacity = 256;

/// In a turn, sends the notice if the tree lock is free and nothing is kept, and keeps it otherwise. False when the
/// caller is to send it itself: outside a turn, in an offline render, or when the outbox is full, once what it kept
/// has been sent.
bool SendOrKeep(const DNode& sender, const DMessagePtr& notice);

/// Sends what was kept, in order, until one finds the tree lock held: for the audio thread, as a turn begins.
void SendWhileTreeIsFree();

/// Sends all that was kept, waiting for the lock: for an engine whose turns end, so that nothing is left behind.
void SendAll();

size_t KeptCount();

} // namespace AudioNoticeOutbox

} // namespace marrowfen
