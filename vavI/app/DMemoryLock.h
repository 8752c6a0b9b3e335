#pragma once

namespace marrowfen {

/// Keeps the program's memory in RAM, so that the audio thread never waits for a page to come back from swap. Pages
/// are locked as they are first touched, so a song's untouched echo lines take no memory for it. The program locks at
/// its start, before it holds a song: locking a loaded song at its first play takes a tenth of a second, in which no
/// other thread may fault a page in, the audio thread included. The lock holds until the program ends; unlocking
/// would also release what JACK's client library has locked of its shared memory.
///
/// The system counts every page that the program maps, touched or not, and once a lock of all that is mapped reaches
/// the limit of locked memory, every later mapping fails: the program would end on a long song. So it locks only
/// where no limit applies: where the limit is unlimited, as it usually is for an audio group, or where the system
/// lets it lock past the limit, which is asked of the system itself (a capability that the process's own status
/// shows may count only inside its user namespace). Elsewhere it runs unlocked, and says why in the log.
class DMemoryLock {
public:
    /// Main thread, once.
    static void LockWhereAllowed();
};

} // namespace marrowfen
