#pragma once
// Constants shared by the package's signal code, so that windows and filters agree bit for bit.

namespace velomir {

// 2 pi as the single-precision literal 6.283185 (one unit in the last place below the single
// nearest to 2 pi); the mel window and the output filters are defined with it.
inline constexpr float kTwoPiSingle = 6.283185f;

}  // namespace velomir
