#pragma once

#include <immintrin.h>

namespace vz {

// Four doubles saturated to the 16-bit range and truncated toward zero, as
// SaturateToInt16 does each; NaN gives 0. The results stay 32-bit.
__attribute__((always_inline, target("avx2"))) inline __m128i ClampTruncateFour(__m256d v) {
    const __m256d number = _mm256_cmp_pd(v, v, _CMP_ORD_Q);
    const __m256d c = _mm256_max_pd(_mm256_min_pd(v, _mm256_set1_pd(32767.0)), _mm256_set1_pd(-32768.0));
    return _mm256_cvttpd_epi32(_mm256_and_pd(c, number));
}

}  // namespace vz
