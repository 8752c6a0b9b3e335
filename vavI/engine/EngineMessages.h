#pragma once

#include <cstdint>

namespace marrowfen {

// Message codes.
inline constexpr int32_t kMsgAddBay = 512;         ///< kKeyBay, a node.
inline constexpr int32_t kMsgConnectBays = 513;    ///< kKeyFromBay, kKeyExport, kKeyToBay and kKeyImport, all names.
inline constexpr int32_t kMsgDisconnectBay = 515;  ///< kKeyBay and kKeyImport, both names.
inline constexpr int32_t kMsgEngineSettings = 518; ///< What DBay::Init is given; see DEngineSettings.
/// What the root bay's observers hear when its driver has lost the device, and the loop's own thread has taken over.
inline constexpr int32_t kMsgAudioDeviceLost = 519;
inline constexpr int32_t kMsgMixdownCancelled = 1283;
inline constexpr int32_t kMsgMixdownFinished = 1284;

// Item keys.
inline constexpr char kKeyBay[] = "bay";
inline constexpr char kKeyFromBay[] = "frombay";
inline constexpr char kKeyToBay[] = "tobay";
inline constexpr char kKeyExport[] = "export";
inline constexpr char kKeyImport[] = "import";
inline constexpr char kKeySampleRate[] = "samplerate";
inline constexpr char kKeyMaxBuffer[] = "maxbuf";
inline constexpr char kKeyInputLatency[] = "inputlatency";
inline constexpr char kKeyOutputLatency[] = "outputlatency";

} // namespace marrowfen
