#pragma once

#include "Canvas.h"

// The app's small palette: one calm blue for everything that acts, one warm
// orange for "today" and the call to start, three signal colours, and a ramp
// of cool greys.
namespace quorvia::art::palette {

inline constexpr Color primary{0x3D8BDA};
inline constexpr Color primaryDark{0x2E6DB3};
inline constexpr Color primaryLight{0x6AA8E8};
inline constexpr Color primaryTint{0xE6F0FB};
inline constexpr Color primaryTintDeep{0xD3E4F7};

inline constexpr Color accent{0xF29A4A};
inline constexpr Color accentDark{0xD27C30};
inline constexpr Color accentTint{0xFDF0E3};

inline constexpr Color success{0x3FAE82};
inline constexpr Color successDark{0x2F8E68};
inline constexpr Color danger{0xE0606A};
inline constexpr Color warning{0xE9AD3C};

inline constexpr Color ink{0x2E3A48};
inline constexpr Color inkSoft{0x5A6777};
inline constexpr Color muted{0x95A1AE};
inline constexpr Color faint{0xBAC5D1};
inline constexpr Color line{0xDEE5ED};
inline constexpr Color mist{0xF1F5F9};
inline constexpr Color paper{0xFFFFFF};
inline constexpr Color slate{0x2C4058};
inline constexpr Color slateLight{0x3D5268};

inline constexpr Color white{0xFFFFFF};
inline constexpr Color black{0x000000};
inline constexpr Color none{0x000000, 0};

}  // namespace quorvia::art::palette
