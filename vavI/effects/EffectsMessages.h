#pragma once

namespace marrowfen {

// Item keys.
inline constexpr char kKeyEffectTransport[] = "transport"; ///< In engine settings: a transport for the effects below.

// A modulator's sweep notice holds four floats, under the path of its "sweepmeter" followed by one of these.
inline constexpr char kSuffixSweepRange[] = ".range";
inline constexpr char kSuffixSweepDepth[] = ".depth";
inline constexpr char kSuffixSweepLeft[] = ".leftValue";
inline constexpr char kSuffixSweepRight[] = ".rightValue";

} // namespace marrowfen
