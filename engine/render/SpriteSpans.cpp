// The sprite batch's pixel loop. Each row of a square is cut to the pixels whose centres lie
// inside it, exactly, in the fixed-point steps the loop takes. The loop then takes four pixels at
// a time: their texel addresses and bilinear weights side by side, each pixel's two texel pairs
// read with one load a row, weighted and summed lane by lane, the four tinted together and added
// to (with saturation) or blended over the frame's pixels. Written with the compiler's vector
// types, so it runs wherever the renderer does; a few lane steps use SSE2 on x86 and
// WebAssembly's vector instructions in the browser directly.
//
// Sections: the level's pairs - lanes - one span - the rows of a square.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/render/SpriteBatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace engine {

// --- the level's pairs --------------------------------------------------------------------------

void prepareSampling(SpriteLevels::Level& level) {
    const int pw = level.width + 2, ph = level.height + 2;
    level.pairs.assign(std::size_t(pw) * ph, 0);
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            std::uint32_t left = level.pixels[std::size_t(y) * pw + x];
            // The last column is never read as a left texel; its pair repeats it.
            std::uint32_t right = x + 1 < pw ? level.pixels[std::size_t(y) * pw + x + 1] : left;
            std::uint64_t pair = 0;
            for (int c = 0; c < 4; ++c) {
                pair |= std::uint64_t((left >> (8 * c)) & 0xff) << (16 * c);
                pair |= std::uint64_t((right >> (8 * c)) & 0xff) << (16 * c + 8);
            }
            level.pairs[std::size_t(y) * pw + x] = pair;
        }
    }
}

// --- lanes --------------------------------------------------------------------------------------

namespace {

using I32x4 = std::int32_t __attribute__((vector_size(16)));
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using I16x8 = std::int16_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U8x16 = std::uint8_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));

// Neighbouring lanes multiplied and added: {a0 b0 + a1 b1, a2 b2 + a3 b3, ...}.
inline I32x4 pairSums(I16x8 a, I16x8 b) {
#if defined(__SSE2__)
    return (I32x4)_mm_madd_epi16((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    return (I32x4)wasm_i32x4_dot_i16x8((v128_t)a, (v128_t)b);
#else
    I32x4 wa = (I32x4)a, wb = (I32x4)b;
    return ((wa << 16) >> 16) * ((wb << 16) >> 16) + (wa >> 16) * (wb >> 16);
#endif
}

// Two pixels' channels (each at most 255, one to a 32-bit lane) as 16-bit lanes.
inline U16x8 packPixels(I32x4 a, I32x4 b) {
#if defined(__SSE2__)
    return (U16x8)_mm_packs_epi32((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    return (U16x8)wasm_i16x8_narrow_i32x4((v128_t)a, (v128_t)b);
#else
    return __builtin_shufflevector((U16x8)a, (U16x8)b, 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// Four pixels' channels (each at most 255) as bytes.
inline U8x16 packBytes(U16x8 a, U16x8 b) {
#if defined(__SSE2__)
    return (U8x16)_mm_packus_epi16((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    return (U8x16)wasm_u8x16_narrow_i16x8((v128_t)a, (v128_t)b);
#else
    return __builtin_shufflevector((U8x16)a, (U8x16)b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22,
                                   24, 26, 28, 30);
#endif
}

inline U8x16 addSaturated(U8x16 a, U8x16 b) {
#if defined(__SSE2__)
    return (U8x16)_mm_adds_epu8((__m128i)a, (__m128i)b);
#elif defined(__wasm_simd128__)
    return (U8x16)wasm_u8x16_add_sat((v128_t)a, (v128_t)b);
#else
    U8x16 sum = a + b;
    return sum | (U8x16)(sum < a);
#endif
}

// A texel pair's eight bytes as 16-bit lanes.
inline I16x8 widen(const std::uint64_t* pair) {
#if defined(__SSE2__)
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair));
    return (I16x8)_mm_unpacklo_epi8(bytes, _mm_setzero_si128());
#else
    U8x8 bytes;
    std::memcpy(&bytes, pair, 8);
    return __builtin_convertvector(bytes, I16x8);
#endif
}

// x * y / 255 rounded, lane by lane (both at most 255).
inline U16x8 mul255(U16x8 x, U16x8 y) {
    U16x8 t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied "over" of two source pixels onto two frame pixels (the low or high half).
template <bool HIGH>
inline U16x8 over(U16x8 source, U8x16 frame) {
    U8x8 half = HIGH ? __builtin_shufflevector(frame, frame, 8, 9, 10, 11, 12, 13, 14, 15)
                     : __builtin_shufflevector(frame, frame, 0, 1, 2, 3, 4, 5, 6, 7);
    U16x8 d = __builtin_convertvector(half, U16x8);
    U16x8 alpha = __builtin_shufflevector(source, source, 3, 3, 3, 3, 7, 7, 7, 7);
    U16x8 result = source + mul255(d, 255 - alpha);
    return result > 255 ? U16x8{} + 255 : result;
}

// --- one span -----------------------------------------------------------------------------------

// Where a span's pixels sample: 16.16 texel coordinates of the bordered level at the first
// pixel, and their steps from one pixel to the next.
struct SpanStart {
    std::uint32_t u, v, du, dv;
};

// Pixel K's sample of a group: the two texel pairs under it, each weighted by its row's weights
// (packed two to a lane). Weights sum to 128, so a channel's sum is at most 255 * 128.
template <int K>
inline I32x4 sampleOf(const std::uint64_t* pairs, int pw, I32x4 index, I32x4 top, I32x4 bottom) {
    const std::uint64_t* p = pairs + index[K];
    return pairSums(widen(p), (I16x8)__builtin_shufflevector(top, top, K, K, K, K)) +
           pairSums(widen(p + pw), (I16x8)__builtin_shufflevector(bottom, bottom, K, K, K, K));
}

// The lanes' products divided by 65536, rounded.
inline U16x8 mulRounded(U16x8 a, U16x8 b) {
#if defined(__SSE2__)
    U16x8 high = (U16x8)_mm_mulhi_epu16((__m128i)a, (__m128i)b);
#else
    using U32x8 = std::uint32_t __attribute__((vector_size(32)));
    U32x8 product = __builtin_convertvector(a, U32x8) * __builtin_convertvector(b, U32x8);
    U16x8 high = __builtin_convertvector(product >> 16, U16x8);
#endif
    return high + ((a * b) >> 15);
}

// Where the processor has 256-bit lanes (AVX2), additive spans take eight pixels at a time: each
// pair of pixels' texel pairs in one register, one multiply-add for both. The arithmetic is the
// four-pixel loop's, so are the pixels.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define SPRITE_WIDE_LANES 1
#include <immintrin.h>

std::atomic<bool> gWideAllowed{true};

bool wideLanes() {
    static const bool present = __builtin_cpu_supports("avx2");
    return present && gWideAllowed.load(std::memory_order_relaxed);
}

// Pixels 2k and 2k + 1 of a group of eight: their weighted sums, one pixel to each half.
__attribute__((target("avx2"))) inline __m256i twoSamples(const std::uint64_t* pairs, int pw,
                                                          const std::int32_t* at, int k,
                                                          __m256i top, __m256i bottom) {
    const std::uint64_t *p = pairs + at[2 * k], *q = pairs + at[2 * k + 1];
    __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    upper =
        _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(upper), reinterpret_cast<const double*>(q)));
    __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pw));
    lower = _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(lower), reinterpret_cast<const double*>(q + pw)));
    const __m256i pick =
        _mm256_setr_epi32(2 * k, 2 * k, 2 * k, 2 * k, 2 * k + 1, 2 * k + 1, 2 * k + 1, 2 * k + 1);
    return _mm256_add_epi32(
        _mm256_madd_epi16(_mm256_cvtepu8_epi16(upper), _mm256_permutevar8x32_epi32(top, pick)),
        _mm256_madd_epi16(_mm256_cvtepu8_epi16(lower), _mm256_permutevar8x32_epi32(bottom, pick)));
}

// Adds whole groups of eight pixels of a span; how many pixels it drew.
template <bool TINTED>
__attribute__((target("avx2"))) int addEights(std::uint32_t* out, int count, SpanStart s,
                                              const std::uint64_t* pairs, int pw, U16x8 tint) {
    using I32x8 = std::int32_t __attribute__((vector_size(32)));
    using U32x8 = std::uint32_t __attribute__((vector_size(32)));
    using U16x16 = std::uint16_t __attribute__((vector_size(32)));
    const U32x8 lane = {0, 1, 2, 3, 4, 5, 6, 7};
    U32x8 u = s.u + lane * s.du, v = s.v + lane * s.dv;
    const __m256i toIndex = _mm256_set1_epi32(1 | (pw << 16));
    const U16x16 tints = (U16x16)_mm256_broadcastsi128_si256((__m128i)tint);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 8 <= count; i += 8, u += 8 * s.du, v += 8 * s.dv) {
        alignas(32) std::int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_madd_epi16((__m256i)((u >> 16) | ((v >> 16) << 16)), toIndex));
        I32x8 fx = (I32x8)((u >> 9) & 127), fy = (I32x8)((v >> 9) & 127);
        I32x8 both = (I32x8)((U16x16)fx * (U16x16)fy) >> 7;
        __m256i top = (__m256i)((128 - fx - fy + both) | ((fx - both) << 16));
        __m256i bottom = (__m256i)((fy - both) | (both << 16));
        // Packing works within halves: a holds pixels 0 2 | 1 3, b 4 6 | 5 7.
        U16x16 a = (U16x16)_mm256_packs_epi32(twoSamples(pairs, pw, at, 0, top, bottom),
                                              twoSamples(pairs, pw, at, 1, top, bottom));
        U16x16 b = (U16x16)_mm256_packs_epi32(twoSamples(pairs, pw, at, 2, top, bottom),
                                              twoSamples(pairs, pw, at, 3, top, bottom));
        if constexpr (TINTED) {
            U16x16 a2 = a << 1, b2 = b << 1;
            a = (U16x16)_mm256_mulhi_epu16((__m256i)a2, (__m256i)tints) + ((a2 * tints) >> 15);
            b = (U16x16)_mm256_mulhi_epu16((__m256i)b2, (__m256i)tints) + ((b2 * tints) >> 15);
        } else {
            a = (a + 64) >> 7;
            b = (b + 64) >> 7;
        }
        __m256i bytes =
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16((__m256i)a, (__m256i)b), order);
        __m256i* d = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(d, _mm256_adds_epu8(bytes, _mm256_loadu_si256(d)));
    }
    return i;
}
#endif

// Draws pixels along a row, four at a time.
template <bool ADDITIVE, bool TINTED>
class SpanPainter {
public:
    SpanPainter(const std::uint64_t* pairs, int pw, std::uint32_t tint) : mPairs(pairs), mPw(pw) {
        const U8x16 bytes = (U8x16)(U32x4{} + tint);
        const U16x8 lanes = __builtin_convertvector(
            __builtin_shufflevector(bytes, bytes, 0, 1, 2, 3, 4, 5, 6, 7), U16x8);
        // About tint 256 / 255: 255 becomes 256, so an untinted channel comes out as the sample.
        mTint = lanes + (lanes >> 7);
        mToIndex = (I16x8)(I32x4{} + (1 | (pw << 16)));
    }

    // `count` pixels from `out` on, every one inside the square; `room` pixels of the row from
    // `out` on may be read and written back unchanged.
    void span(std::uint32_t* out, int count, int room, SpanStart s) const {
        int i = 0;
#if SPRITE_WIDE_LANES
        if (ADDITIVE && count >= 8 && wideLanes())
            i = addEights<TINTED>(out, count, s, mPairs, mPw, mTint);
#endif
        const U32x4 lane = {0, 1, 2, 3};
        U32x4 u = s.u + (lane + std::uint32_t(i)) * s.du,
              v = s.v + (lane + std::uint32_t(i)) * s.dv;
        for (; i + 4 <= count; i += 4, u += 4 * s.du, v += 4 * s.dv)
            group(out + i, u, v, U32x4{} - 1);
        const int n = count - i;
        if (n == 0)
            return;
        // Lanes past the span read the first pixel's texels with no weight, which leaves their
        // pixels as they are; near the end of the frame's row they go through a copy.
        U32x4 inside = (U32x4)(lane < std::uint32_t(n));
        u = (u & inside) | ((U32x4{} + u[0]) & ~inside);
        v = (v & inside) | ((U32x4{} + v[0]) & ~inside);
        if (room - i >= 4) {
            group(out + i, u, v, inside);
            return;
        }
        std::uint32_t spare[4] = {};
        std::memcpy(spare, out + i, std::size_t(n) * 4);
        group(spare, u, v, inside);
        std::memcpy(out + i, spare, std::size_t(n) * 4);
    }

private:
    void group(std::uint32_t* out, U32x4 u, U32x4 v, U32x4 weighted) const {
        I32x4 index = pairSums((I16x8)((u >> 16) | ((v >> 16) << 16)), mToIndex);
        I32x4 fx = (I32x4)((u >> 9) & 127), fy = (I32x4)((v >> 9) & 127);
        // The four weights sum to 128: the bottom-right one is fx fy, the others what is left.
        I32x4 both = (I32x4)((U16x8)fx * (U16x8)fy) >> 7;
        I32x4 top = ((128 - fx - fy + both) | ((fx - both) << 16)) & (I32x4)weighted;
        I32x4 bottom = ((fy - both) | (both << 16)) & (I32x4)weighted;
        U16x8 a = packPixels(sampleOf<0>(mPairs, mPw, index, top, bottom),
                             sampleOf<1>(mPairs, mPw, index, top, bottom));
        U16x8 b = packPixels(sampleOf<2>(mPairs, mPw, index, top, bottom),
                             sampleOf<3>(mPairs, mPw, index, top, bottom));
        if constexpr (TINTED) {
            // sum / 128 * tint / 255, as (2 sum) (tint 256 / 255) / 65536.
            a = mulRounded(a << 1, mTint);
            b = mulRounded(b << 1, mTint);
        } else {
            a = (a + 64) >> 7;
            b = (b + 64) >> 7;
        }
        U8x16 frame;
        std::memcpy(&frame, out, 16);
        U8x16 result;
        if constexpr (ADDITIVE) {
            result = addSaturated(packBytes(a, b), frame);
        } else {
            result = packBytes(over<false>(a, frame), over<true>(b, frame));
        }
        std::memcpy(out, &result, 16);
    }

    const std::uint64_t* mPairs;
    int mPw;
    U16x8 mTint;
    I16x8 mToIndex;
};

// --- the rows of a square -----------------------------------------------------------------------

// v in 16.16 fixed point, rounded; far values are held far outside any square (placed squares
// step at most a few thousand texels a pixel).
inline std::int64_t toFixed(double v) {
    double t = std::clamp(v * 65536.0 + 0.5, -1e12, 1e12);
    auto i = std::int64_t(t);
    return i - (double(i) > t);
}

// The steps of one square's rows, worked out once for all of them. Bordered sample
// coordinates: texel centre u + 0.5 sits at u + 1, so a sample point p reads texels
// floor(p + 0.5) and the one after. A pixel is drawn while 0 <= p < width, that is
// 0.5 <= p + 0.5 < width + 0.5. Every row steps from its pixel at region.x0, so a pixel's sample
// does not depend on where the area drawn starts.
class SquareRows {
public:
    explicit SquareRows(const PlacedSprite& sprite) : mTop(sprite.region.y0) {
        const AffineTransform& m = sprite.toLevel;
        const double x0 = sprite.region.x0 + 0.5, y0 = sprite.region.y0 + 0.5;
        // Row by row the samples move by whole fixed-point steps from the region's first row.
        mU0 = toFixed(m.a * x0 + m.c * y0 + m.tx + 0.5), mUy = toFixed(m.c);
        mV0 = toFixed(m.b * x0 + m.d * y0 + m.ty + 0.5), mVy = toFixed(m.d);
        dU = toFixed(m.a), dV = toFixed(m.b);
        const std::int64_t highU = std::int64_t(sprite.level->width) * 65536 + LOW;
        const std::int64_t highV = std::int64_t(sprite.level->height) * 65536 + LOW;
        // Stepping forwards the span starts where the low edge is passed; backwards, the high.
        mU =
            Axis{dU > 0 ? LOW : highU, dU > 0 ? highU : LOW, highU, dU == 0 ? 0 : 1.0 / double(dU)};
        mV =
            Axis{dV > 0 ? LOW : highV, dV > 0 ? highV : LOW, highV, dV == 0 ? 0 : 1.0 / double(dV)};
    }

    // The steps [lo, hi) of row y (narrowed from the given ones) whose samples lie inside the
    // square, with the samples at step 0. False when there are none.
    bool span(int y, int& lo, int& hi, std::int64_t& U, std::int64_t& V) const {
        U = mU0 + mUy * (y - mTop);
        V = mV0 + mVy * (y - mTop);
        if (!steps(U, dU, mU, lo, hi) || !steps(V, dV, mV, lo, hi))
            return false;
        // The estimates, a step or two wider each way, hold the exact run of steps inside the
        // square; its ends are found from there.
        while (lo < hi && !inside(U, V, lo))
            ++lo;
        while (hi > lo && !inside(U, V, hi - 1))
            --hi;
        return lo < hi;
    }

    std::int64_t dU = 0, dV = 0;

private:
    static constexpr std::int64_t LOW = 1 << 15;
    // The first step inside and the first past it are where p + dp * i reaches `enter` and
    // `leave`; with no step, p must lie in [LOW, high).
    struct Axis {
        std::int64_t enter, leave, high;
        double perStep;
    };
    bool inside(std::int64_t U, std::int64_t V, int i) const {
        std::int64_t u = U + dU * i, v = V + dV * i;
        return u >= LOW && u < mU.high && v >= LOW && v < mV.high;
    }
    // -x cut towards zero and held inside the int range: at most one above -floor(x).
    static int negated(double x) {
        x = std::clamp(x, -1e9, 1e9);
        return -int(x);
    }
    static bool steps(std::int64_t p, std::int64_t dp, const Axis& axis, int& lo, int& hi) {
        if (dp == 0)
            return p >= LOW && p < axis.high;
        lo = std::max(lo, negated(double(p - axis.enter) * axis.perStep) - 1);
        hi = std::min(hi, negated(double(p - axis.leave) * axis.perStep) + 2);
        return lo < hi;
    }

    int mTop;
    std::int64_t mU0, mUy, mV0, mVy;
    Axis mU, mV;
};

template <bool ADDITIVE, bool TINTED>
void drawRows(const PlacedSprite& sprite, const PixelRect& area, std::uint32_t* frame,
              int frameWidth) {
    const PixelRect& region = sprite.region;
    const int top = std::max(region.y0, area.y0), bottom = std::min(region.y1, area.y1);
    const int first = std::max(area.x0, region.x0) - region.x0;
    const int last = std::min(area.x1, region.x1) - region.x0;
    if (top >= bottom || first >= last)
        return;
    const SquareRows rows(sprite);
    const SpriteLevels::Level& l = *sprite.level;
    const SpanPainter<ADDITIVE, TINTED> painter(l.pairs.data(), l.width + 2, sprite.tint);
    for (int y = top; y < bottom; ++y) {
        int lo = first, hi = last;
        std::int64_t U = 0, V = 0;
        if (!rows.span(y, lo, hi, U, V))
            continue;
        SpanStart start{std::uint32_t(U + rows.dU * lo), std::uint32_t(V + rows.dV * lo),
                        std::uint32_t(rows.dU), std::uint32_t(rows.dV)};
        painter.span(frame + std::size_t(y) * frameWidth + region.x0 + lo, hi - lo,
                     frameWidth - region.x0 - lo, start);
    }
}

}  // namespace

void allowWideSpriteLanes(bool allowed) {
#if SPRITE_WIDE_LANES
    gWideAllowed.store(allowed, std::memory_order_relaxed);
#else
    (void)allowed;
#endif
}

void drawSpriteRows(const PlacedSprite& sprite, const PixelRect& area, bool additive,
                    std::uint32_t* frame, int frameWidth) {
    const bool tinted = sprite.tint != 0xffffffff;
    if (additive) {
        tinted ? drawRows<true, true>(sprite, area, frame, frameWidth)
               : drawRows<true, false>(sprite, area, frame, frameWidth);
    } else {
        tinted ? drawRows<false, true>(sprite, area, frame, frameWidth)
               : drawRows<false, false>(sprite, area, frame, frameWidth);
    }
}

}  // namespace engine
