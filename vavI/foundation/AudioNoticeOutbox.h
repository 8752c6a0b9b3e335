#pragma once

#include "foundation/DMessage.h"

#include <cstddef>

namespace marrowfen {

class DNode;

/// Where notices and messages wait, in a turn of the audio thread, while another thread holds the tree lock: the audio
/// thread must neither wait to tell of a change nor lose the telling, since a transport's mode ends a take and a
/// parameter's value is what its views show, nor wait to ask another thread for work, such as a take kept. Once one
/// waits here, every later one does too, so that they go in order; and a thread that is about to wait for the lock to
/// send anything else sends these first. Each turn begins by sending them, for as long as the lock is free.
///
/// Any thread may keep them; the kept ones hold their messages, and the senders and targets only by reference.
namespace AudioNoticeOutbox {

/// More than a block's transports could send while the main thread holds the lock; past it, a notice waits.
inline constexpr size_t kCapacity = 256;

/// In a turn, sends the notice if the tree lock is free and nothing is kept, and keeps it otherwise. False when the
/// caller is to send it itself, by then after what was kept: outside a turn, in an offline render, while this thread
/// sends what was kept, or when the outbox is full.
bool SendOrKeep(const DNode& sender, const DMessagePtr& notice);

/// The same for a message to a target, which goes in order with the notices.
bool SendOrKeep(const DNode& sender, DNode& target, const DMessagePtr& message);

/// For a thread that will wait for the tree lock to send anything: sends what was kept first, so that it is not
/// overtaken. Nothing while this thread, or another, is sending them already.
void SendKeptFirst();

/// Sends what was kept, in order, until one finds the tree lock held: for the audio thread, as a turn begins.
void SendWhileTreeIsFree();

/// Sends all that was kept, waiting for the lock: for an engine whose turns end, so that nothing is left behind.
void SendAll();

size_t KeptCount();

} // namespace AudioNoticeOutbox

} // namespace marrowfen
