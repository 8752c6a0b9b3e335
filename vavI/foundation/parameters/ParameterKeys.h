#pragma once

#include "foundation/FoundationMessages.h"

namespace marrowfen {

// A parameter writes its value under its path, and the rest of its state under the path followed by one of these.
inline constexpr char kSuffixAutomation[] = ".autokeyvalue";
inline constexpr char kSuffixDisabled[] = ".disabled";
inline constexpr char kSuffixIndex[] = ".index";
inline constexpr char kSuffixNormalStart[] = ".normalstart";
inline constexpr char kSuffixPosition[] = ".position";
inline constexpr char kSuffixSize[] = ".size";
inline constexpr char kSuffixStart[] = ".start";
inline constexpr char kSuffixTemporal[] = ".temporal";
inline constexpr char kSuffixUnits[] = ".units";

/// In a kMsgReportChange: the key under which the changed value is found.
inline constexpr char kKeyPath[] = "path";

// The two positions of every switch.
inline constexpr char kSwitchOn[] = "on";
inline constexpr char kSwitchOff[] = "off";

} // namespace marrowfen
