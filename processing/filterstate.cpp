#include "processing/filterstate.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "processing/simdfour.h"

namespace vz {

namespace {

// Partial sums of an output: tap k goes into sum k mod 8. The final sum is
// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)).
constexpr int kPartials = 8;
constexpr int kLanes = 4;
// Values a ring keeps after the new samples, so that the last outputs of a
// call can be computed as wide as the others (the extra lanes are dropped).
constexpr int kPadding = 256;
// Zeros after the folded coefficients: a pass of the four-set filter runs
// at most 44 steps past its last tap.
constexpr int kFoldPadding = 64;

// Saturated truncation of four sums, as SaturateToInt16 does each (NaN
// gives 0); n of them written.
__attribute__((always_inline, target("avx2"))) inline void EmitFour(__m256d sum, int16_t* out, ptrdiff_t n) {
    if (n <= 0) return;
    const __m128i w = ClampTruncateFour(sum);
    const __m128i h = _mm_packs_epi32(w, w);
    if (n >= kLanes) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), h);
        return;
    }
    alignas(16) int16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), h);
    for (ptrdiff_t l = 0; l < n; ++l) out[l] = lanes[l];
}

// ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)), lane for lane.
__attribute__((always_inline, target("avx2"))) inline __m256d SumOfPartials(const __m256d* s) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s[0], s[1]), _mm256_add_pd(s[2], s[3])),
                         _mm256_add_pd(_mm256_add_pd(s[4], s[5]), _mm256_add_pd(s[6], s[7])));
}

// Symmetry: 1 folds x[-k] + x[-(T-1-k)], -1 folds x[-k] - x[-(T-1-k)], 0 runs
// every tap. For an odd symmetric length the middle tap is the last term.

template <int Sign>
__attribute__((target("avx2,fma"))) void RunVectorSigned(const double* c, int taps, const double* x, int stride,
                                                           int count, int16_t* out) {
    const int terms = Sign != 0 ? taps / 2 : taps;
    const bool middle = Sign > 0 && taps % 2 == 1;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    for (int j = 0; j < count; j += kLanes) {
        const double* a = x + j;
        __m256d s[kPartials];
#pragma GCC unroll 8
        for (int p = 0; p < kPartials; ++p) s[p] = _mm256_setzero_pd();
        // Tap k (folded with its mirror) into partial sum p.
        auto term = [&](int k, int p) __attribute__((always_inline, target("avx2,fma"))) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(k) * stride;
            __m256d v = _mm256_loadu_pd(a - o);
            if constexpr (Sign > 0) v = _mm256_add_pd(v, _mm256_loadu_pd(a - far + o));
            if constexpr (Sign < 0) v = _mm256_sub_pd(v, _mm256_loadu_pd(a - far + o));
            s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + k), v, s[p]);
        };
        int k = 0;
        for (; k + kPartials <= terms; k += kPartials) {
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p) term(k + p, p);
        }
#pragma GCC unroll 8
        for (int p = 0; p < kPartials; ++p) {
            if (k + p >= terms) break;
            term(k + p, p);
        }
        if (middle) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(terms) * stride;
            const __m256d v = _mm256_loadu_pd(a - o);
#pragma GCC unroll 8
            for (int p = 0; p < kPartials; ++p)
                if (p == terms % kPartials) s[p] = _mm256_fmadd_pd(_mm256_broadcast_sd(c + terms), v, s[p]);
        }
        EmitFour(SumOfPartials(s), out + j, count - j);
    }
}

void RunVector(const double* c, int taps, int symmetry, const double* x, int stride, int count, int16_t* out) {
    if (symmetry > 0)
        RunVectorSigned<1>(c, taps, x, stride, count, out);
    else if (symmetry < 0)
        RunVectorSigned<-1>(c, taps, x, stride, count, out);
    else
        RunVectorSigned<0>(c, taps, x, stride, count, out);
}

// Two sets of four outputs, o.. and o+P.. with P = 2 x stride, for the
// sixteen vector registers of AVX2: the second set's taps are the first
// set's shifted by two, so each loaded history vector serves both (one load
// per fused multiply-add, the coefficient broadcast once for both). The
// eight partial sums of a set run in two passes, the even taps (partial
// sums 0, 2, 4, 6) and then the odd ones (1, 3, 5, 7), so that a pass keeps
// eight sums in registers; each partial sum takes its taps in the same
// order as in RunVector, which makes the arithmetic that of RunVector, lane
// for lane.
template <int Sign>
__attribute__((target("avx2,fma"))) void RunPairFour(const double* c, int taps, const double* a, ptrdiff_t stride,
                                                    __m256d& sumA, __m256d& sumB) {
    const int terms = Sign != 0 ? taps / 2 : taps;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    __m256d partA[kPartials], partB[kPartials];
    for (int parity = 0; parity < 2; ++parity) {
        __m256d sa[4], sb[4];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) sa[i] = sb[i] = _mm256_setzero_pd();
        // near: x[o - (k - 2) stride], the second set's near tap k; ahead:
        // x[o - far + k stride], the first set's far tap k.
        __m256d near = _mm256_loadu_pd(a - static_cast<ptrdiff_t>(parity - 2) * stride);
        __m256d ahead = _mm256_setzero_pd();
        if constexpr (Sign != 0) ahead = _mm256_loadu_pd(a - far + static_cast<ptrdiff_t>(parity) * stride);
        // The empty asm statements keep loaded vectors in their registers.
        auto step = [&](int k, int i) __attribute__((always_inline, target("avx2,fma"))) {
            __m256d cur = _mm256_loadu_pd(a - static_cast<ptrdiff_t>(k) * stride);
            asm("" : "+x"(cur));
            const __m256d b = _mm256_broadcast_sd(c + k);
            __m256d va = cur, vb = near;
            if constexpr (Sign != 0) {
                __m256d next = _mm256_loadu_pd(a - far + static_cast<ptrdiff_t>(k + 2) * stride);
                asm("" : "+x"(next));
                va = Sign > 0 ? _mm256_add_pd(cur, ahead) : _mm256_sub_pd(cur, ahead);
                vb = Sign > 0 ? _mm256_add_pd(near, next) : _mm256_sub_pd(near, next);
                ahead = next;
            }
            sa[i] = _mm256_fmadd_pd(b, va, sa[i]);
            sb[i] = _mm256_fmadd_pd(b, vb, sb[i]);
            near = cur;
        };
        int k = parity;
        for (; k + 6 < terms; k += 8) {
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) step(k + 2 * i, i);
        }
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            if (k + 2 * i >= terms) break;
            step(k + 2 * i, i);
        }
        // The middle tap of an odd symmetric length closes its partial sum.
        if (Sign > 0 && taps % 2 == 1 && terms % 2 == parity) {
            const __m256d b = _mm256_broadcast_sd(c + terms);
            const __m256d va = _mm256_loadu_pd(a - static_cast<ptrdiff_t>(terms) * stride);
            const __m256d vb = _mm256_loadu_pd(a - static_cast<ptrdiff_t>(terms - 2) * stride);
            const int i = (terms % kPartials) / 2;
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j)
                if (j == i) {
                    sa[j] = _mm256_fmadd_pd(b, va, sa[j]);
                    sb[j] = _mm256_fmadd_pd(b, vb, sb[j]);
                }
        }
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            partA[2 * i + parity] = sa[i];
            partB[2 * i + parity] = sb[i];
        }
    }
    sumA = SumOfPartials(partA);
    sumB = SumOfPartials(partB);
}

// Three sets of four outputs, o.., o+P.. and o+2P.. with P = 4 x stride:
// the taps of set i are those of the first set shifted by 4i, so taking the
// partial sums p and p + 4 in one pass (four passes, taps k = p mod 4) each
// loaded history vector serves all three sets, in six sums of registers.
// Fewer instructions per fused multiply-add than two sets, for calls long
// enough to fill the wider blocks; the same arithmetic, lane for lane.
template <int Sign>
__attribute__((target("avx2,fma"))) void RunTripleFour(const double* c, int taps, const double* a, ptrdiff_t stride,
                                                      __m256d& sum0, __m256d& sum1, __m256d& sum2) {
    const int terms = Sign != 0 ? taps / 2 : taps;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    auto at = [&](ptrdiff_t tap) __attribute__((always_inline, target("avx2"))) {
        return _mm256_loadu_pd(a - tap * stride);  // the first set's near tap
    };
    auto farAt = [&](ptrdiff_t tap) __attribute__((always_inline, target("avx2"))) {
        return _mm256_loadu_pd(a - far + tap * stride);  // the first set's far tap
    };
    __m256d part0[kPartials], part1[kPartials], part2[kPartials];
    for (int p = 0; p < 4; ++p) {
        __m256d s0[2], s1[2], s2[2];
#pragma GCC unroll 2
        for (int i = 0; i < 2; ++i) s0[i] = s1[i] = s2[i] = _mm256_setzero_pd();
        // Before tap k: near1 and near2 the near taps of sets 1 and 2 (the
        // first set's k - 4 and k - 8); far0 and far1 the far taps of sets 0
        // and 1 (the first set's k and k + 4).
        __m256d near1 = at(p - 4), near2 = at(p - 8);
        __m256d far0 = _mm256_setzero_pd(), far1 = _mm256_setzero_pd();
        if constexpr (Sign != 0) {
            far0 = farAt(p);
            far1 = farAt(p + 4);
        }
        auto step = [&](int k, int i) __attribute__((always_inline, target("avx2,fma"))) {
            __m256d cur = at(k);
            asm("" : "+x"(cur));
            const __m256d b = _mm256_broadcast_sd(c + k);
            __m256d v0 = cur, v1 = near1, v2 = near2;
            if constexpr (Sign != 0) {
                __m256d far2 = farAt(k + 8);
                asm("" : "+x"(far2));
                v0 = Sign > 0 ? _mm256_add_pd(cur, far0) : _mm256_sub_pd(cur, far0);
                v1 = Sign > 0 ? _mm256_add_pd(near1, far1) : _mm256_sub_pd(near1, far1);
                v2 = Sign > 0 ? _mm256_add_pd(near2, far2) : _mm256_sub_pd(near2, far2);
                far0 = far1;
                far1 = far2;
            }
            s0[i] = _mm256_fmadd_pd(b, v0, s0[i]);
            s1[i] = _mm256_fmadd_pd(b, v1, s1[i]);
            s2[i] = _mm256_fmadd_pd(b, v2, s2[i]);
            near2 = near1;
            near1 = cur;
        };
        int k = p;
        for (; k + 12 < terms; k += 16) {
            step(k, 0);      // partial sum p
            step(k + 4, 1);  // partial sum p + 4
            step(k + 8, 0);
            step(k + 12, 1);
        }
        for (; k + 4 < terms; k += 8) {
            step(k, 0);
            step(k + 4, 1);
        }
        if (k < terms) step(k, 0);
        // The middle tap of an odd symmetric length closes its partial sum.
        if (Sign > 0 && taps % 2 == 1 && terms % 4 == p) {
            const __m256d b = _mm256_broadcast_sd(c + terms);
            const __m256d v0 = at(terms), v1 = at(terms - 4), v2 = at(terms - 8);
            const int i = (terms % kPartials) / 4;
#pragma GCC unroll 2
            for (int j = 0; j < 2; ++j)
                if (j == i) {
                    s0[j] = _mm256_fmadd_pd(b, v0, s0[j]);
                    s1[j] = _mm256_fmadd_pd(b, v1, s1[j]);
                    s2[j] = _mm256_fmadd_pd(b, v2, s2[j]);
                }
        }
#pragma GCC unroll 2
        for (int i = 0; i < 2; ++i) {
            part0[p + 4 * i] = s0[i];
            part1[p + 4 * i] = s1[i];
            part2[p + 4 * i] = s2[i];
        }
    }
    sum0 = SumOfPartials(part0);
    sum1 = SumOfPartials(part1);
    sum2 = SumOfPartials(part2);
}

// Twelve steps of a pass of RunQuadFour (taps k, k + 4, ..., k + 44) in the
// sixteen vector registers, written out because the compiler spills them:
// ymm0..7 the partial sums (set i, the pass's first or second partial sum
// in ymm 2i and 2i + 1), three registers the near taps k - 4, k - 8, k - 12
// of the first set (those of sets 1..3 at tap k), three its far taps k,
// k + 4, k + 8 (those of sets 0..2), one the far tap k + 12 (set 3's) as it
// is loaded, ymm15 the coefficient. A step folds set 3's pair into the
// register of its near tap, which then takes the new near tap k, and the
// other sets' pairs into that of the far tap k; the roles rotate through
// the twelve steps back to where they started. pn points at the near tap
// k, pf at the far tap k + 12, pc at c[k]; d is four taps in bytes.
#define VZ_QUAD_STEP(OP, J, N4, N8, N12, F0, F4, F8, T, A0, A1, A2, A3) \
    "vmovupd (%[pf]), %%ymm" #T "\n\t"                                 \
    "vbroadcastsd " #J "*32(%[pc]), %%ymm15\n\t"                        \
    OP " %%ymm" #T ", %%ymm" #N12 ", %%ymm" #N12 "\n\t"                \
    "vfmadd231pd %%ymm" #N12 ", %%ymm15, %%ymm" #A3 "\n\t"              \
    "vmovupd (%[pn]), %%ymm" #N12 "\n\t"                                \
    OP " %%ymm" #F0 ", %%ymm" #N12 ", %%ymm" #F0 "\n\t"                \
    "vfmadd231pd %%ymm" #F0 ", %%ymm15, %%ymm" #A0 "\n\t"               \
    OP " %%ymm" #F4 ", %%ymm" #N4 ", %%ymm" #F0 "\n\t"                 \
    "vfmadd231pd %%ymm" #F0 ", %%ymm15, %%ymm" #A1 "\n\t"               \
    OP " %%ymm" #F8 ", %%ymm" #N8 ", %%ymm" #F0 "\n\t"                 \
    "vfmadd231pd %%ymm" #F0 ", %%ymm15, %%ymm" #A2 "\n\t"               \
    "add %[d], %[pf]\n\t"                                               \
    "sub %[d], %[pn]\n\t"
#define VZ_QUAD_TWELVE(OP) \
    VZ_QUAD_STEP(OP, 0, 8, 9, 10, 11, 12, 13, 14, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 1, 10, 8, 9, 12, 13, 14, 11, 1, 3, 5, 7) \
    VZ_QUAD_STEP(OP, 2, 9, 10, 8, 13, 14, 11, 12, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 3, 8, 9, 10, 14, 11, 12, 13, 1, 3, 5, 7) \
    VZ_QUAD_STEP(OP, 4, 10, 8, 9, 11, 12, 13, 14, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 5, 9, 10, 8, 12, 13, 14, 11, 1, 3, 5, 7) \
    VZ_QUAD_STEP(OP, 6, 8, 9, 10, 13, 14, 11, 12, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 7, 10, 8, 9, 14, 11, 12, 13, 1, 3, 5, 7) \
    VZ_QUAD_STEP(OP, 8, 9, 10, 8, 11, 12, 13, 14, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 9, 8, 9, 10, 12, 13, 14, 11, 1, 3, 5, 7) \
    VZ_QUAD_STEP(OP, 10, 10, 8, 9, 13, 14, 11, 12, 0, 2, 4, 6) \
    VZ_QUAD_STEP(OP, 11, 9, 10, 8, 14, 11, 12, 13, 1, 3, 5, 7)
// A whole pass: the windows loaded (near taps k - 4, k - 8, k - 12 from pn,
// far taps k, k + 4, k + 8 back from pf), the sums cleared, the blocks of
// twelve steps, and the sums stored to pp (set i's two at 256i and
// 256i + 128 bytes, the pass's partial sums p and p + 4 of part[i]).
#define VZ_QUAD_START \
    "vmovupd (%[pn],%[d],1), %%ymm8\n\t" "vmovupd (%[pn],%[d],2), %%ymm9\n\t" "vmovupd (%[pn],%[d3],1), %%ymm10\n\t" \
    "vmovupd (%[pf],%[nd3],1), %%ymm11\n\t" "vmovupd (%[pf],%[nd],2), %%ymm12\n\t" \
    "vmovupd (%[pf],%[nd],1), %%ymm13\n\t" "vxorpd %%xmm0, %%xmm0, %%xmm0\n\t" "vxorpd %%xmm1, %%xmm1, %%xmm1\n\t" \
    "vxorpd %%xmm2, %%xmm2, %%xmm2\n\t" "vxorpd %%xmm3, %%xmm3, %%xmm3\n\t" "vxorpd %%xmm4, %%xmm4, %%xmm4\n\t" \
    "vxorpd %%xmm5, %%xmm5, %%xmm5\n\t" "vxorpd %%xmm6, %%xmm6, %%xmm6\n\t" "vxorpd %%xmm7, %%xmm7, %%xmm7\n\t"
#define VZ_QUAD_SAVE \
    "vmovapd %%ymm0, 0(%[pp])\n\t" "vmovapd %%ymm1, 128(%[pp])\n\t" "vmovapd %%ymm2, 256(%[pp])\n\t" \
    "vmovapd %%ymm3, 384(%[pp])\n\t" "vmovapd %%ymm4, 512(%[pp])\n\t" "vmovapd %%ymm5, 640(%[pp])\n\t" \
    "vmovapd %%ymm6, 768(%[pp])\n\t" "vmovapd %%ymm7, 896(%[pp])\n\t"
#define VZ_QUAD_PASS(OP)                                                                                 \
    asm volatile(VZ_QUAD_START "1:\n\t" VZ_QUAD_TWELVE(OP) "add $384, %[pc]\n\t"                        \
                                                          "dec %[blocks]\n\t"                           \
                                                          "jnz 1b\n\t" VZ_QUAD_SAVE                     \
                 : [pn] "+r"(pn), [pf] "+r"(pf), [pc] "+r"(pc), [blocks] "+r"(left)                        \
                 : [d] "r"(d), [d3] "r"(3 * d), [nd] "r"(-d), [nd3] "r"(-3 * d), [pp] "r"(&part[0][p])     \
                 : "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8",     \
                   "xmm9", "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15")

// Four sets of four outputs, o.., o+P.., o+2P.. and o+3P.. with P = 4 x
// stride, in eight sums of registers: the taps of set i are those of the
// first set shifted by 4i, so in a pass over the taps k = p mod 4 (partial
// sums p and p + 4) each near and far vector loaded serves all four sets
// in turn (one history load per two fused multiply-adds, the coefficient
// broadcast once for four). Eight independent sums keep both fused
// multiply-add units busy through their latency, where the six of
// RunTripleFour cannot. The same arithmetic, lane for lane.
template <int Sign>
__attribute__((target("avx2,fma"))) void RunQuadFour(const double* c, const double* padded, int taps, const double* a,
                                                    ptrdiff_t stride, __m256d* sums) {
    const int terms = Sign != 0 ? taps / 2 : taps;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    auto at = [&](ptrdiff_t tap) __attribute__((always_inline, target("avx2"))) {
        return _mm256_loadu_pd(a - tap * stride);  // the first set's near tap
    };
    auto farAt = [&](ptrdiff_t tap) __attribute__((always_inline, target("avx2"))) {
        return _mm256_loadu_pd(a - far + tap * stride);  // the first set's far tap
    };
    auto fold = [&](__m256d near, __m256d farTap) __attribute__((always_inline, target("avx2"))) {
        if constexpr (Sign > 0) near = _mm256_add_pd(near, farTap);
        if constexpr (Sign < 0) near = _mm256_sub_pd(near, farTap);
        return near;
    };
    __m256d part[4][kPartials];
    for (int p = 0; p < 4; ++p) {
        __m256d s[4][2];
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) s[i][0] = s[i][1] = _mm256_setzero_pd();
        // Before tap k: near1..near3 the near taps of sets 1..3 (the first
        // set's k - 4, k - 8, k - 12); far0..far2 the far taps of sets 0..2
        // (the first set's k, k + 4, k + 8).
        __m256d near1 = at(p - 4), near2 = at(p - 8), near3 = at(p - 12);
        __m256d far0 = _mm256_setzero_pd(), far1 = far0, far2 = far0;
        if constexpr (Sign != 0) {
            far0 = farAt(p);
            far1 = farAt(p + 4);
            far2 = farAt(p + 8);
        }
        int k = p;
#if !defined(__GNUC__) || defined(__clang__)
        (void)padded;
#else
        // The whole pass in the registers: blocks of twelve steps, those past
        // the last tap with a coefficient of 0 (adding 0 x v leaves a sum as
        // it is, but for the sign of a zero, which no output keeps) while
        // the history holds the taps they read.
        if constexpr (Sign != 0) {
            const int steps = (terms - p + 3) / 4;
            const long blocks = (steps + 11) / 12;
            const int lastTap = p + 4 * (12 * static_cast<int>(blocks) - 1);
            if (padded && steps > 0 && lastTap + 12 <= taps - 1) {
                const double* pn = a - static_cast<ptrdiff_t>(k) * stride;
                const double* pf = a - far + static_cast<ptrdiff_t>(k + 12) * stride;
                const double* pc = padded + k;
                const ptrdiff_t d = 4 * stride * static_cast<ptrdiff_t>(sizeof(double));
                long left = blocks;
                if constexpr (Sign > 0)
                    VZ_QUAD_PASS("vaddpd");
                else
                    VZ_QUAD_PASS("vsubpd");
                if (Sign > 0 && taps % 2 == 1 && terms % 4 == p) {
                    const __m256d b = _mm256_broadcast_sd(c + terms);
                    const int h = (terms % kPartials) / 4;
#pragma GCC unroll 4
                    for (int i = 0; i < 4; ++i)
                        part[i][p + 4 * h] = _mm256_fmadd_pd(b, at(terms - 4 * i), part[i][p + 4 * h]);
                }
                continue;
            }
        }
#endif
        auto step = [&](int k, int h) __attribute__((always_inline, target("avx2,fma"))) {
            __m256d far3 = _mm256_setzero_pd();
            if constexpr (Sign != 0) far3 = farAt(k + 12);
            const __m256d b = _mm256_broadcast_sd(c + k);
            const __m256d cur = at(k);
            s[3][h] = _mm256_fmadd_pd(b, fold(near3, far3), s[3][h]);
            s[0][h] = _mm256_fmadd_pd(b, fold(cur, far0), s[0][h]);
            s[1][h] = _mm256_fmadd_pd(b, fold(near1, far1), s[1][h]);
            s[2][h] = _mm256_fmadd_pd(b, fold(near2, far2), s[2][h]);
            near3 = near2;
            near2 = near1;
            near1 = cur;
            far0 = far1;
            far1 = far2;
            far2 = far3;
        };
        // (Twelve steps end on the second partial sum: the next step is on the first.)
        for (; k + 4 < terms; k += 8) {
            step(k, 0);
            step(k + 4, 1);
        }
        if (k < terms) step(k, 0);
        // The middle tap of an odd symmetric length closes its partial sum.
        if (Sign > 0 && taps % 2 == 1 && terms % 4 == p) {
            const __m256d b = _mm256_broadcast_sd(c + terms);
            const int h = (terms % kPartials) / 4;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) {
                const __m256d v = at(terms - 4 * i);
#pragma GCC unroll 2
                for (int j = 0; j < 2; ++j)
                    if (j == h) s[i][j] = _mm256_fmadd_pd(b, v, s[i][j]);
            }
        }
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            part[i][p] = s[i][0];
            part[i][p + 4] = s[i][1];
        }
    }
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) sums[i] = SumOfPartials(part[i]);
}

#undef VZ_QUAD_PASS
#undef VZ_QUAD_SAVE
#undef VZ_QUAD_START
#undef VZ_QUAD_TWELVE
#undef VZ_QUAD_STEP

// The outputs in blocks of 2P (P = 2 x stride, a multiple of four for an
// even stride): pairs (o, o + P) for o in the block's first half. Past the
// end of the call a pair still runs while the buffer holds what it reads
// (`slack` values after the last sample), its extra lanes dropped; a last
// block whose second half holds no output, what is left when the buffer
// ends, and every output of an odd stride go four at a time.
template <int Sign>
__attribute__((target("avx2,fma"))) void RunPairs(const double* c, int taps, const double* x, int stride, int count,
                                                 int16_t* out, int slack) {
    const ptrdiff_t pitch = 2 * static_cast<ptrdiff_t>(stride);
    for (ptrdiff_t b = 0; b < count; b += 2 * pitch) {
        if (count - b <= pitch || stride % 2 != 0) {
            RunVectorSigned<Sign>(c, taps, x + b, stride, static_cast<int>(count - b), out + b);
            return;
        }
        for (ptrdiff_t o = b; o < b + pitch; o += kLanes) {
            if (o + pitch + kLanes > count + slack) {
                RunVectorSigned<Sign>(c, taps, x + o, stride, static_cast<int>(b + pitch - o), out + o);
                return;
            }
            __m256d sumA, sumB;
            RunPairFour<Sign>(c, taps, x + o, stride, sumA, sumB);
            EmitFour(sumA, out + o, count - o);
            EmitFour(sumB, out + o + pitch, count - o - pitch);
        }
    }
}

// Blocks of 4P (P = 4 x stride) as quadruples (o, o + P, o + 2P, o + 3P)
// for o in the block's first quarter, then blocks of 3P as triples, then
// the rest as pairs.
template <int Sign>
__attribute__((target("avx2,fma"))) void RunFour(const double* c, const double* padded, int taps, const double* x,
                                                int stride, int count, int16_t* out, int slack) {
    const ptrdiff_t pitch = 4 * static_cast<ptrdiff_t>(stride);
    ptrdiff_t b = 0;
    // The folded coefficients followed by zeros, for the steps of a pass
    // past its last tap: the kernel's, or made here for a view.
    if (Sign != 0 && !padded && count > 3 * pitch) {
        thread_local std::vector<double> padding;
        padding.assign(static_cast<size_t>(taps / 2) + kFoldPadding, 0.0);
        std::copy(c, c + taps / 2, padding.begin());
        padded = padding.data();
    }
    // Blocks of 4P as quadruples first; a last block runs as one too when
    // it is mostly outputs and the buffer holds what it reads.
    for (; b < count; b += 4 * pitch) {
        const ptrdiff_t left = count - b;
        if (left < 4 * pitch && (left <= 3 * pitch || b + 4 * pitch > count + slack)) break;
        for (ptrdiff_t o = b; o < b + pitch; o += kLanes) {
            __m256d s[4];
            RunQuadFour<Sign>(c, padded, taps, x + o, stride, s);
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i) EmitFour(s[i], out + o + i * pitch, count - o - i * pitch);
        }
    }
    for (; b < count; b += 3 * pitch) {
        // A last block runs as triples too when it is mostly outputs and
        // the buffer holds what it reads.
        const ptrdiff_t left = count - b;
        if (left < 3 * pitch && (left <= 2 * pitch || b + 3 * pitch > count + slack)) break;
        for (ptrdiff_t o = b; o < b + pitch; o += kLanes) {
            __m256d s0, s1, s2;
            RunTripleFour<Sign>(c, taps, x + o, stride, s0, s1, s2);
            EmitFour(s0, out + o, count - o);
            EmitFour(s1, out + o + pitch, count - o - pitch);
            EmitFour(s2, out + o + 2 * pitch, count - o - 2 * pitch);
        }
    }
    if (b < count) RunPairs<Sign>(c, taps, x + b, stride, static_cast<int>(count - b), out + b, slack);
}

template <int Sign>
void RunFourStride(const double* c, const double* padded, int taps, const double* x, int stride, int count,
                   int16_t* out, int slack) {
    // A call that one set of four covers gains nothing from the blocks.
    if (stride > 0 && count > 2 * stride)
        RunFour<Sign>(c, padded, taps, x, stride, count, out, slack);
    else
        RunVectorSigned<Sign>(c, taps, x, stride, count, out);
}

#define VZ_WIDE __attribute__((always_inline, target("avx2,fma,avx512f,avx512vl"))) static inline

// Four lanes in a ymm register, or eight in a zmm one (AVX-512): the same
// operations lane for lane.
struct Lanes4 {
    using V = __m256d;
    static constexpr int kWidth = 4;
    VZ_WIDE V Zero() { return _mm256_setzero_pd(); }
    VZ_WIDE V Load(const double* p) { return _mm256_loadu_pd(p); }
    VZ_WIDE V Splat(const double* p) { return _mm256_broadcast_sd(p); }
    VZ_WIDE V Add(V a, V b) { return _mm256_add_pd(a, b); }
    VZ_WIDE V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    VZ_WIDE V Fma(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
    // Saturated truncation, as SaturateToInt16 does each: NaN gives 0; n lanes written.
    VZ_WIDE void Emit(V sum, int16_t* out, ptrdiff_t n) { EmitFour(sum, out, n); }
};

struct Lanes8 {
    using V = __m512d;
    static constexpr int kWidth = 8;
    VZ_WIDE V Zero() { return _mm512_setzero_pd(); }
    VZ_WIDE V Load(const double* p) { return _mm512_loadu_pd(p); }
    VZ_WIDE V Splat(const double* p) { return _mm512_set1_pd(*p); }
    VZ_WIDE V Add(V a, V b) { return _mm512_add_pd(a, b); }
    VZ_WIDE V Sub(V a, V b) { return _mm512_sub_pd(a, b); }
    VZ_WIDE V Fma(V a, V b, V c) { return _mm512_fmadd_pd(a, b, c); }
    VZ_WIDE void Emit(V sum, int16_t* out, ptrdiff_t n) {
        if (n <= 0) return;
        const __mmask8 number = _mm512_cmp_pd_mask(sum, sum, _CMP_ORD_Q);
        // (The zero-masked forms: the plain ones leave GCC 12 warning about undefined sources.)
        const __m512d v = _mm512_maskz_max_pd(
            number, _mm512_maskz_min_pd(0xFF, sum, _mm512_set1_pd(32767.0)), _mm512_set1_pd(-32768.0));
        const __m256i w = _mm512_maskz_cvttpd_epi32(0xFF, v);
        const __m128i h = _mm_packs_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
        if (n >= kWidth) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), h);
            return;
        }
        alignas(16) int16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), h);
        for (ptrdiff_t l = 0; l < n; ++l) out[l] = lanes[l];
    }
};

// Two sets of outputs at once, o.. and o+P.. with P = M x stride: the
// second set's taps are the first set's shifted by M, so each loaded vector
// of the history serves both (one load per fused multiply-add instead of
// two) and each coefficient is broadcast once for both. The sixteen partial
// sums need the 32 vector registers of AVX-512 machines; the arithmetic is
// that of RunVector, lane for lane.
template <class L, int Sign, int M>
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void RunPair(const double* c, int taps, const double* a,
                                                                   ptrdiff_t stride, typename L::V& sumA,
                                                                   typename L::V& sumB) {
    using V = typename L::V;
    const int terms = Sign != 0 ? taps / 2 : taps;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    V sa[kPartials], sb[kPartials];
#pragma GCC unroll 8
    for (int p = 0; p < kPartials; ++p) sa[p] = sb[p] = L::Zero();
    // near[i]: x[o - (k - 1 - i) stride] (the first set's near taps k-1 .. k-M);
    // ahead[i]: x[o - far + (k + i) stride] (its far taps k .. k+M).
    V near[M], ahead[M + 1];
#pragma GCC unroll 4
    for (int i = 0; i < M; ++i) near[i] = L::Load(a + static_cast<ptrdiff_t>(i + 1) * stride);
    if constexpr (Sign != 0) {
#pragma GCC unroll 4
        for (int i = 0; i < M; ++i) ahead[i] = L::Load(a - far + static_cast<ptrdiff_t>(i) * stride);
    }
    // The empty asm statements keep loaded vectors in their registers (the
    // compiler would otherwise load them again for each use).
    auto step = [&](int k, int p) __attribute__((always_inline, target("avx2,fma,avx512f,avx512vl"))) {
        V cur = L::Load(a - static_cast<ptrdiff_t>(k) * stride);
        asm("" : "+v"(cur));
        const V b = L::Splat(c + k);
        V va = cur, vb = near[M - 1];
        if constexpr (Sign != 0) {
            ahead[M] = L::Load(a - far + static_cast<ptrdiff_t>(k + M) * stride);
            asm("" : "+v"(ahead[M]));
            va = Sign > 0 ? L::Add(cur, ahead[0]) : L::Sub(cur, ahead[0]);
            vb = Sign > 0 ? L::Add(near[M - 1], ahead[M]) : L::Sub(near[M - 1], ahead[M]);
#pragma GCC unroll 4
            for (int i = 0; i < M; ++i) ahead[i] = ahead[i + 1];
        }
        sa[p] = L::Fma(b, va, sa[p]);
        sb[p] = L::Fma(b, vb, sb[p]);
#pragma GCC unroll 4
        for (int i = M - 1; i > 0; --i) near[i] = near[i - 1];
        near[0] = cur;
    };
    int k = 0;
    for (; k + kPartials <= terms; k += kPartials) {
#pragma GCC unroll 8
        for (int p = 0; p < kPartials; ++p) step(k + p, p);
    }
#pragma GCC unroll 8
    for (int p = 0; p < kPartials; ++p) {
        if (k + p >= terms) break;
        step(k + p, p);
    }
    if (Sign > 0 && taps % 2 == 1) {
        const ptrdiff_t o = static_cast<ptrdiff_t>(terms) * stride;
        const V va = L::Load(a - o), vb = L::Load(a + M * stride - o);
        const V b = L::Splat(c + terms);
#pragma GCC unroll 8
        for (int p = 0; p < kPartials; ++p)
            if (p == terms % kPartials) {
                sa[p] = L::Fma(b, va, sa[p]);
                sb[p] = L::Fma(b, vb, sb[p]);
            }
    }
    sumA = L::Add(L::Add(L::Add(sa[0], sa[1]), L::Add(sa[2], sa[3])), L::Add(L::Add(sa[4], sa[5]), L::Add(sa[6], sa[7])));
    sumB = L::Add(L::Add(L::Add(sb[0], sb[1]), L::Add(sb[2], sb[3])), L::Add(L::Add(sb[4], sb[5]), L::Add(sb[6], sb[7])));
}

// The outputs in blocks of 2P: pairs (o, o + P) for o in the block's first
// half; P = M x stride is a multiple of the vector width, so the pairs tile
// the block. Past the end of the call a pair still runs while the buffer
// holds what it reads (`slack` values after the last sample), its extra
// lanes dropped; what is left then goes four at a time: the rest of the
// first half, and of the second half what the pairs before did not reach.
template <class L, int Sign, int M>
__attribute__((target("avx2,fma,avx512f,avx512vl"))) void RunWide(const double* c, int taps, const double* x,
                                                                   int stride, int count, int16_t* out, int slack) {
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(M) * stride;
    for (ptrdiff_t b = 0; b < count; b += 2 * pitch) {
        for (ptrdiff_t o = b; o < b + pitch && o < count; o += L::kWidth) {
            if (o + pitch + L::kWidth > count + slack) {
                RunVector(c, taps, Sign, x + o, stride, static_cast<int>(std::min<ptrdiff_t>(b + pitch, count) - o),
                          out + o);
                if (o + pitch < count)
                    RunVector(c, taps, Sign, x + o + pitch, stride, static_cast<int>(count - o - pitch),
                              out + o + pitch);
                return;
            }
            typename L::V sumA, sumB;
            RunPair<L, Sign, M>(c, taps, x + o, stride, sumA, sumB);
            L::Emit(sumA, out + o, count - o);
            L::Emit(sumB, out + o + pitch, count - o - pitch);
        }
    }
}

#undef VZ_WIDE

template <int Sign>
void RunWideStride(const double* c, int taps, const double* x, int stride, int count, int16_t* out, int slack) {
    // Eight lanes where a shift M of 1, 2 or 4 makes M x stride a multiple
    // of eight, else four lanes (M x stride a multiple of four).
    if (stride % 8 == 0)
        RunWide<Lanes8, Sign, 1>(c, taps, x, stride, count, out, slack);
    else if (stride % 4 == 0)
        RunWide<Lanes8, Sign, 2>(c, taps, x, stride, count, out, slack);
    else if (stride % 2 == 0 && count > 8)
        RunWide<Lanes8, Sign, 4>(c, taps, x, stride, count, out, slack);
    else if (stride % 2 == 0)  // one pair of four covers the call: fewer loads across cache lines
        RunWide<Lanes4, Sign, 2>(c, taps, x, stride, count, out, slack);
    else
        RunWide<Lanes4, Sign, 4>(c, taps, x, stride, count, out, slack);
}

// The same sums one lane at a time, for machines without fused
// multiply-adds in vector registers (std::fma rounds once, as they do).
void RunPlain(const double* c, int taps, int symmetry, const double* x, int stride, int count, int16_t* out) {
    const int terms = symmetry != 0 ? taps / 2 : taps;
    const bool middle = symmetry > 0 && taps % 2 == 1;
    const ptrdiff_t far = static_cast<ptrdiff_t>(taps - 1) * stride;
    for (int j = 0; j < count; ++j) {
        const double* a = x + j;
        double s[kPartials] = {};
        for (int k = 0; k < terms; ++k) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(k) * stride;
            const double v = symmetry > 0 ? a[-o] + a[o - far] : symmetry < 0 ? a[-o] - a[o - far] : a[-o];
            s[k % kPartials] = std::fma(c[k], v, s[k % kPartials]);
        }
        if (middle) {
            const ptrdiff_t o = static_cast<ptrdiff_t>(terms) * stride;
            s[terms % kPartials] = std::fma(c[terms], a[-o], s[terms % kPartials]);
        }
        out[j] = SaturateToInt16(((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7])));
    }
}

bool HasVectorFma() {
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
}

bool HasWideRegisters() {
    static const bool has = HasVectorFma() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    return has;
}

FirPath WidestPath() {
    return HasWideRegisters() ? FirPath::EightLanes : HasVectorFma() ? FirPath::FourLanes : FirPath::Plain;
}

std::atomic<FirPath>& ActivePath() {
    static std::atomic<FirPath> path{WidestPath()};
    return path;
}

}  // namespace

const char* FirPathName(FirPath path) {
    switch (path) {
        case FirPath::EightLanes: return "eight_lanes";
        case FirPath::FourLanes: return "four_lanes";
        case FirPath::Plain: return "plain";
    }
    return "?";
}

bool FirPathAvailable(FirPath path) {
    switch (path) {
        case FirPath::EightLanes: return HasWideRegisters();
        case FirPath::FourLanes: return HasVectorFma();
        case FirPath::Plain: return true;
    }
    return false;
}

FirPath CurrentFirPath() { return ActivePath().load(std::memory_order_relaxed); }

FirPath SetFirPath(FirPath path) {
    const FirPath before = CurrentFirPath();
    if (FirPathAvailable(path)) ActivePath().store(path, std::memory_order_relaxed);
    return before;
}

int16_t SaturateToInt16(double value) {
    if (!(value > -32768.0)) return value != value ? 0 : -32768;  // NaN gives 0
    if (value >= 32767.0) return 32767;
    return static_cast<int16_t>(static_cast<int32_t>(value));  // truncates toward zero
}

namespace {

// 1 symmetric, -1 antisymmetric (an odd length's middle tap 0), 0 neither.
int Symmetry(const double* c, int taps) {
    if (taps < 2) return 0;
    bool symmetric = true, antisymmetric = true;
    for (int i = 0; i < taps / 2 && (symmetric || antisymmetric); ++i) {
        const double a = c[i], b = c[taps - 1 - i];
        symmetric = symmetric && a == b;
        antisymmetric = antisymmetric && a == -b;
    }
    if (antisymmetric && taps % 2 == 1 && c[taps / 2] != 0) antisymmetric = false;
    return symmetric ? 1 : antisymmetric ? -1 : 0;
}

// The same test four pairs at a time (the last four taps reversed against the first four).
__attribute__((target("avx2"))) int SymmetryVector(const double* c, int taps) {
    if (taps < 2) return 0;
    const int half = taps / 2;
    const __m256d sign = _mm256_set1_pd(-0.0);
    int symmetric = 0xF, antisymmetric = 0xF;
    int i = 0;
    for (; i + 4 <= half && (symmetric | antisymmetric); i += 4) {
        const __m256d a = _mm256_loadu_pd(c + i);
        const __m256d b = _mm256_permute4x64_pd(_mm256_loadu_pd(c + taps - 4 - i), 0x1B);
        symmetric &= _mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_EQ_OQ));
        antisymmetric &= _mm256_movemask_pd(_mm256_cmp_pd(a, _mm256_xor_pd(b, sign), _CMP_EQ_OQ));
    }
    bool sym = symmetric == 0xF, anti = antisymmetric == 0xF;
    for (; i < half && (sym || anti); ++i) {
        const double a = c[i], b = c[taps - 1 - i];
        sym = sym && a == b;
        anti = anti && a == -b;
    }
    if (anti && taps % 2 == 1 && c[taps / 2] != 0) anti = false;
    return sym ? 1 : anti ? -1 : 0;
}

// Eight pairs at a time (AVX-512), the test ending at the first pair that
// rules out both.
__attribute__((target("avx2,avx512f"))) int SymmetryWide(const double* c, int taps) {
    if (taps < 2) return 0;
    const int half = taps / 2;
    const __m512i reverse = _mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7);
    const __m512d sign = _mm512_set1_pd(-0.0);
    __mmask8 symmetric = 0xFF, antisymmetric = 0xFF;
    int i = 0;
    for (; i + 8 <= half && (symmetric | antisymmetric); i += 8) {
        const __m512d a = _mm512_loadu_pd(c + i);
        const __m512d b = _mm512_maskz_permutexvar_pd(0xFF, reverse, _mm512_loadu_pd(c + taps - 8 - i));
        symmetric &= _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
        antisymmetric &= _mm512_cmp_pd_mask(a, _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(b),
                                                                                    _mm512_castpd_si512(sign))),
                                            _CMP_EQ_OQ);
    }
    bool sym = symmetric == 0xFF, anti = antisymmetric == 0xFF;
    for (; i < half && (sym || anti); ++i) {
        const double a = c[i], b = c[taps - 1 - i];
        sym = sym && a == b;
        anti = anti && a == -b;
    }
    if (anti && taps % 2 == 1 && c[taps / 2] != 0) anti = false;
    return sym ? 1 : anti ? -1 : 0;
}

}  // namespace

FirKernel FirKernel::Prepare(const double* coefficients, int taps) {
    FirKernel k;
    k.taps = coefficients ? std::max(taps, 0) : 0;
    if (k.taps == 0) return k;
    k.coefficients.assign(coefficients, coefficients + k.taps);
    k.symmetry = Symmetry(coefficients, k.taps);
    if (k.symmetry != 0) {
        k.padded.assign(static_cast<size_t>(k.taps / 2) + kFoldPadding, 0.0);
        std::copy(coefficients, coefficients + k.taps / 2, k.padded.begin());
    }
    return k;
}

FirKernel FirKernel::View(const double* coefficients, int taps) {
    FirKernel k;
    k.taps = coefficients ? std::max(taps, 0) : 0;
    if (k.taps == 0) return k;
    k.view = coefficients;
    k.symmetry = HasWideRegisters() ? SymmetryWide(coefficients, k.taps)
                 : HasVectorFma()     ? SymmetryVector(coefficients, k.taps)
                                      : Symmetry(coefficients, k.taps);
    return k;
}

void FirRun(const FirKernel& kernel, const double* x, int stride, int count, int16_t* out, int slack) {
    if (count <= 0) return;
    if (kernel.taps <= 0) {
        std::fill(out, out + count, int16_t{0});
        return;
    }
    const double* c = kernel.Coefficients();
    slack = std::max(slack, 3);
    switch (CurrentFirPath()) {
        case FirPath::EightLanes:
            if (stride > 0) {
                if (kernel.symmetry > 0)
                    RunWideStride<1>(c, kernel.taps, x, stride, count, out, slack);
                else if (kernel.symmetry < 0)
                    RunWideStride<-1>(c, kernel.taps, x, stride, count, out, slack);
                else
                    RunWideStride<0>(c, kernel.taps, x, stride, count, out, slack);
            } else {
                RunVector(c, kernel.taps, kernel.symmetry, x, stride, count, out);
            }
            break;
        case FirPath::FourLanes: {
            const double* padded = kernel.padded.empty() ? nullptr : kernel.padded.data();
            if (kernel.symmetry > 0)
                RunFourStride<1>(c, padded, kernel.taps, x, stride, count, out, slack);
            else if (kernel.symmetry < 0)
                RunFourStride<-1>(c, padded, kernel.taps, x, stride, count, out, slack);
            else
                RunFourStride<0>(c, padded, kernel.taps, x, stride, count, out, slack);
            break;
        }
        case FirPath::Plain:
            RunPlain(c, kernel.taps, kernel.symmetry, x, stride, count, out);
            break;
    }
}

void FilterRing::Reset(int taps, int slots) {
    taps_ = std::max(taps, 0);
    slots_ = std::max(slots, 0);
    history_ = taps_ > 0 ? static_cast<size_t>(taps_ - 1) * slots_ : 0;
    next_ = 0;
    anyStarted_ = false;
    started_ = 0;
    lineStarted_.assign(slots_, 0);
    head_ = 0;
    buffer_.assign(2 * history_ + kPadding, 0.0);
}

// The window (history and new samples) slides along a buffer about twice
// its length (at least 8192 values past the history) and is moved back to
// the start only when it reaches the end.
double* FilterRing::Input(int count) {
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (head_ + history_ + n + kPadding > buffer_.size()) {
        std::memmove(buffer_.data(), buffer_.data() + head_, history_ * sizeof(double));
        head_ = 0;
        const size_t need = history_ + std::max<size_t>(history_, 8192) + n + kPadding;
        if (buffer_.size() < need) buffer_.resize(need, 0.0);
    }
    return buffer_.data() + head_ + history_;
}

// The history holds taps - 1 frames of each line; position q of it belongs
// to line (next - history + q) mod D. A call whose first frame is not the
// next one (a pause in filtering, a recording filtered from its start) puts
// each line's history where that line's frames now fall.
void FilterRing::Realign(uint64_t first) {
    if (!anyStarted_ || first == next_ || slots_ <= 1) {
        next_ = first;
        return;
    }
    const uint64_t d = static_cast<uint64_t>(slots_);
    const uint64_t oldBase = (next_ + d - history_ % d) % d;  // line of position 0 before
    const uint64_t newBase = (first % d + d - history_ % d) % d;
    if (oldBase != newBase) {
        double* h = buffer_.data() + head_;
        std::vector<double> old(h, h + history_);
        for (uint64_t line = 0; line < d; ++line) {
            const size_t from = static_cast<size_t>((line + d - oldBase) % d);
            const size_t to = static_cast<size_t>((line + d - newBase) % d);
            for (size_t i = 0; i < history_ / d; ++i) h[to + i * d] = old[from + i * d];
        }
    }
    next_ = first;
}

// A line's first sample fills its history.
void FilterRing::StartLines(int count) {
    const uint64_t d = static_cast<uint64_t>(std::max(slots_, 1));
    double* h = buffer_.data() + head_;
    const double* in = h + history_;
    for (int j = 0; j < count && started_ < slots_; ++j) {
        const size_t line = static_cast<size_t>((next_ + j) % d);
        if (lineStarted_[line]) continue;
        lineStarted_[line] = 1;
        ++started_;
        // Positions of this line before the new sample: history + j - D, - 2D, ...
        for (ptrdiff_t q = static_cast<ptrdiff_t>(history_) + j - static_cast<ptrdiff_t>(d); q >= 0;
             q -= static_cast<ptrdiff_t>(d))
            h[q] = in[j];
    }
    anyStarted_ = true;
}

void FilterRing::Run(const FirKernel& kernel, uint64_t first, int count, int16_t* out) {
    if (count <= 0) return;
    const bool room = head_ + history_ + static_cast<size_t>(count) + kPadding <= buffer_.size();
    if (taps_ <= 0 || slots_ <= 0 || kernel.taps != taps_ || !room) {
        std::fill(out, out + count, int16_t{0});
        return;
    }
    // The new samples sit after the history; realigning moves only the history.
    Realign(first);
    if (started_ < slots_) StartLines(count);
    FirRun(kernel, buffer_.data() + head_ + history_, slots_, count, out, kPadding);
    // The newest frames become the history of the next call.
    head_ += static_cast<size_t>(count);
    next_ = first + static_cast<uint64_t>(count);
}

int16_t DelayLine::Step(int x, const FirKernel& kernel) {
    if (ring_.Taps() <= 0 || kernel.taps != ring_.Taps()) return 0;
    *ring_.Input(1) = x;
    int16_t out = 0;
    ring_.Run(kernel, frame_++, 1, &out);
    return out;
}

void FilterBank::Reset(int taps, int slots, int rings) {
    taps_ = std::max(taps, 0);
    slots_ = std::max(slots, 0);
    rings_ = std::max(rings, 0);
    width_ = 0;
    next_ = 0;
    ring_ = FilterRing{};
    ring_.Reset(taps_, 0);
    parked_.assign(rings_, Parked{});
}

// The woven rings become rings 0..active-1: rings that stay keep their
// lines in place, rings that leave park theirs, and rings that come back
// take theirs up as if they had paused until the next frame.
void FilterBank::Regroup(int active) {
    const int was = width_;
    const size_t d = static_cast<size_t>(slots_);
    const size_t rows = taps_ > 0 ? static_cast<size_t>(taps_ - 1) * d : 0;
    const FilterRing& old = ring_;
    const double* from = old.buffer_.data() + old.head_;
    for (int r = active; r < was; ++r) {
        Parked& p = parked_[r];
        p.held = false;
        p.started.assign(d, 0);
        for (size_t s = 0; s < d; ++s) {
            p.started[s] = old.lineStarted_[s * was + r];
            p.held = p.held || p.started[s];
        }
        p.next = next_;
        p.history.resize(rows);
        for (size_t i = 0; i < rows; ++i) p.history[i] = from[i * was + r];
    }
    FilterRing woven;
    woven.Reset(taps_, slots_ * active);
    double* to = woven.buffer_.data();
    for (int r = 0; r < std::min(active, was); ++r) {
        for (size_t i = 0; i < rows; ++i) to[i * active + r] = from[i * was + r];
        for (size_t s = 0; s < d; ++s) woven.lineStarted_[s * active + r] = old.lineStarted_[s * was + r];
    }
    for (int r = was; r < active; ++r) {
        Parked& p = parked_[r];
        if (!p.held) continue;
        // Row i holds frame next - rows + i, of line (next + i) mod D.
        const size_t shift = static_cast<size_t>((next_ % d + d - p.next % d) % d);  // d > 0: rows > 0
        for (size_t i = 0; i < rows; ++i) to[i * active + r] = p.history[(i % d + shift) % d + i / d * d];
        for (size_t s = 0; s < d; ++s) woven.lineStarted_[s * active + r] = p.started[s];
        p = Parked{};
    }
    woven.started_ = static_cast<int>(std::count(woven.lineStarted_.begin(), woven.lineStarted_.end(), 1));
    woven.anyStarted_ = old.anyStarted_ || woven.started_ > 0;
    woven.next_ = next_ * static_cast<uint64_t>(active);
    ring_ = std::move(woven);
    width_ = active;
}

double* FilterBank::Input(int active, int count) {
    active = std::clamp(active, 0, rings_);
    if (active > 0 && active != width_) Regroup(active);
    return ring_.Input(active > 0 ? std::max(count, 0) * active : 0);
}

void FilterBank::Run(const FirKernel& kernel, uint64_t first, int active, int count, int16_t* out) {
    if (count <= 0 || active <= 0) return;
    if (active != width_) {
        std::fill(out, out + static_cast<size_t>(count) * active, int16_t{0});
        return;
    }
    const uint64_t w = static_cast<uint64_t>(width_);
    ring_.Run(kernel, first * w, count * width_, out);
    next_ = ring_.next_ / w;
}

int DesignTaps(int taps) { return std::clamp(taps, 0, kFilterMaxTaps); }
int DesignSlots(int interleave) { return std::clamp(interleave, 0, FilterState::kMaxSlots); }

void FilterState::Alloc(const FilterDesign& design) {
    Free();
    mainTaps_ = DesignTaps(design.MainTaps);
    mainSlots_ = DesignSlots(design.MainInterleave);
    dopTaps_ = DesignTaps(design.DopTaps);
    dopSlots_ = DesignSlots(design.DopInterleave);
    mainBank_.Reset(mainTaps_, mainSlots_, kAdditionalRingX);
    additionalBank_.Reset(dopTaps_, dopSlots_, kRings - kAdditionalRingX);
}

void FilterState::Free() {
    mainBank_ = FilterBank{};
    additionalBank_ = FilterBank{};
    mainTaps_ = mainSlots_ = dopTaps_ = dopSlots_ = -1;
}

bool FilterState::Empty() const { return mainTaps_ < 0; }

bool FilterState::Matches(const FilterDesign& design) const {
    return mainTaps_ == DesignTaps(design.MainTaps) && mainSlots_ == DesignSlots(design.MainInterleave) &&
           dopTaps_ == DesignTaps(design.DopTaps) && dopSlots_ == DesignSlots(design.DopInterleave);
}

int FilterState::Lines(int ring) const {
    if (ring < 0 || ring >= kRings) return 0;
    return ring < kAdditionalRingX ? mainBank_.Slots() : additionalBank_.Slots();
}

int FilterState::Taps(int ring) const {
    if (ring < 0 || ring >= kRings) return 0;
    return ring < kAdditionalRingX ? mainBank_.Taps() : additionalBank_.Taps();
}

const FirKernel& FilterState::Kernel(FirKernel& kernel, const double* coefficients, int taps) {
    // The coefficients are compared whole: the table's may change in place.
    const int wanted = coefficients ? std::max(taps, 0) : 0;
    if (kernel.taps != wanted ||
        (wanted > 0 && std::memcmp(kernel.coefficients.data(), coefficients, sizeof(double) * wanted) != 0))
        kernel = FirKernel::Prepare(coefficients, taps);
    return kernel;
}

const FirKernel& FilterState::MainKernel(const FilterDesign& design) {
    return Kernel(main_, design.MainCoeffs, DesignTaps(design.MainTaps));
}

const FirKernel& FilterState::AdditionalKernel(const FilterDesign& design) {
    return Kernel(additional_, design.DopCoeffs, DesignTaps(design.DopTaps));
}

}  // namespace vz
