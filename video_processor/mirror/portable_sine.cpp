#include "video_processor/mirror/portable_sine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// A value as the unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi;
    double lo;
};

// hi + lo exactly, when |a| >= |b| or a is 0.
DoubleDouble fast_two_sum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, whatever their sizes.
DoubleDouble two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly, by splitting each factor in halves of 26 bits (no fused
// multiply-add, which not every target has and which must not creep in).
DoubleDouble two_product(double a, double b)
{
    constexpr double SPLITTER = 134217729.0;  // 2^27 + 1
    const double ta = SPLITTER * a;
    const double a_hi = ta - (ta - a);
    const double a_lo = a - a_hi;
    const double tb = SPLITTER * b;
    const double b_hi = tb - (tb - b);
    const double b_lo = b - b_hi;
    const double p = a * b;
    return {p, (((a_hi * b_hi - p) + a_hi * b_lo) + a_lo * b_hi) + a_lo * b_lo};
}

DoubleDouble add(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

DoubleDouble add(DoubleDouble a, double b)
{
    const DoubleDouble s = two_sum(a.hi, b);
    return fast_two_sum(s.hi, s.lo + a.lo);
}

DoubleDouble multiply(DoubleDouble a, DoubleDouble b)
{
    const DoubleDouble p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
constexpr double REDUCTION_LIMIT = 0x1p31;

// pi/2 in pieces of at most 22 significant bits: k times a piece is exact for
// every k below 2^31, so x - k * pi/2 loses nothing but the 2^-156 left over.
constexpr double PI_OVER_2_PIECES[] = {
    0x1.921fb00000000p+0,  0x1.5110b00000000p-22,  0x1.1846980000000p-44,  0x1.3198800000000p-69,
    0x1.1701b80000000p-88, 0x1.cd12000000000p-115, 0x1.2049c00000000p-132,
};

// (-1)^i / (2i+1)! for i = 1.., as double-doubles for the leading terms and
// plain doubles for the tail, whose rounding stays below 2^-80 of the result.
constexpr DoubleDouble SIN_HEAD[] = {
    {-0x1.5555555555555p-3, -0x1.5555555555555p-57},
    {0x1.1111111111111p-7, 0x1.1111111111111p-63},
    {-0x1.a01a01a01a01ap-13, -0x1.a01a01a01a01ap-73},
    {0x1.71de3a556c734p-19, -0x1.c154f8ddc6c00p-73},
};
constexpr double SIN_TAIL[] = {
    -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,  -0x1.ae7f3e733b81fp-41,
    0x1.952c77030ad4ap-49,  -0x1.2f49b46814157p-57, 0x1.71b8ef6dcf572p-66,
    -0x1.761b41316381ap-75, 0x1.3f3ccdd165fa9p-84,  -0x1.d1ab1c2dccea3p-94,
};
// (-1)^i / (2i)! for i = 1.., split the same way.
constexpr DoubleDouble COS_HEAD[] = {
    {-0x1.0000000000000p-1, 0.0},
    {0x1.5555555555555p-5, 0x1.5555555555555p-59},
    {-0x1.6c16c16c16c17p-10, 0x1.f49f49f49f49fp-65},
    {0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-76},
    {-0x1.27e4fb7789f5cp-22, -0x1.cbbc05b4fa99ap-76},
};
constexpr double COS_TAIL[] = {
    0x1.1eed8eff8d898p-29,  -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45,
    -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62,  -0x1.0ce396db7f853p-70,
    0x1.f2cf01972f578p-80,  -0x1.88e85fc6a4e5ap-89, 0x1.0a18a2635085dp-98,
};

// The series sum_i c_i z^(i-1) by Horner's rule: the tail in doubles, then the
// head in double-double.
template <std::size_t HEAD, std::size_t TAIL>
DoubleDouble series(const DoubleDouble (&head)[HEAD], const double (&tail)[TAIL], DoubleDouble z)
{
    double t = tail[TAIL - 1];
    for (std::size_t i = TAIL - 1; i-- > 0;)
        t = tail[i] + z.hi * t;
    DoubleDouble sum{t, 0.0};
    for (std::size_t i = HEAD; i-- > 0;)
        sum = add(multiply(sum, z), head[i]);
    return sum;
}

// sin r and cos r for |r| up to a little over pi/4.
DoubleDouble sin_kernel(DoubleDouble r)
{
    const DoubleDouble z = multiply(r, r);
    return add(r, multiply(multiply(series(SIN_HEAD, SIN_TAIL, z), z), r));
}

DoubleDouble cos_kernel(DoubleDouble r)
{
    const DoubleDouble z = multiply(r, r);
    return add(DoubleDouble{1.0, 0.0}, multiply(series(COS_HEAD, COS_TAIL, z), z));
}

}  // namespace

// ---------------------------------------------------------------------------
// The fast path.
//
// |x| = a + r with a = j pi/256 the nearest step and |r| <= pi/512 (a little
// over, by the rounding of j); then sin |x| = sin a cos r + cos a sin r, with
// sin a and cos a as double-doubles from a table and short series for
// cos r - 1 and sin r - r. The result comes out as hi + lo, and hi is returned
// only when every value within the error bound E of hi + lo rounds to hi.
//
// Why it then equals the reference: the reference returns fl(S) for its final
// sum S (its last step is a fast two-sum, whose high part is that rounding),
// and |S - sin x| <= E_ref. The fast path's hi + lo has |hi + lo - sin x| <=
// E_fast. Both bounds are below E, so S lies within E of hi + lo and rounds to
// hi too. Where the test fails (|lo| near half an ulp, a result near a power
// of two, a tiny result) the reference itself answers.
//
// The bounds, for 2^-26 <= |x| < 2^20, with s = |sin x|:
// - E_ref <= 2^-75 s + 2^-98. Reduction: the products k * piece are exact and
//   the partial sums stay below 2 in magnitude for k < 2^21, so the seven
//   double-double additions lose at most 2^-101, and the 154-bit pi/2 at most
//   k 2^-154. Kernel: the tail of the series summed in doubles is below 2^-28
//   of the result and comes within 2^-50 of itself (2^-78); each of the thirty
//   or so double-double steps loses below 2^-100 of the result; the terms left
//   out are below 2^-110.
// - E_fast <= 2^-62 s + 2^-99:
//   * reduction: k < 2^27 times a piece of at most 22 bits is exact; the first
//     difference is exact (Sterbenz: k pi/256 is within a factor 2 of |x|),
//     the others are two-sums whose errors, each below 2^-54, are added with a
//     loss below 2^-103; the pieces dropped weigh k 2^-138.8 < 2^-111.
//   * table: the reference's kernels on j pi/256 (built in double-double),
//     within 2^-75 of sin a and cos a.
//   * with M = |sin a| + |cos a| |r|: cos r - 1 (below 2^-15.6) and sin r - r
//     (below 2^-17.3 |r|) from r's high part: rounding and the neglected r^8/8!,
//     r^9/9! and the low part of r cost below 2^-65.5 M; cos a r is an exact
//     two-product; the seven small terms below 2^-15 M are added with a loss
//     below 2^-65.4 M. In all below 2^-64 M.
//   * M <= 3 s: for a = 0 or pi the sin a terms vanish and M = |r| <= 1.0001 s;
//     otherwise (taking a in [pi/256, pi/2], the rest by symmetry) |r| is at
//     most pi/512 (1 + 2^-23), and there sin(a - |r|) >= (sin a + |r|)/3.
//   E = 2^-60 |hi| + 2^-96 is above twice their sum (s <= |hi| (1 + 2^-52)),
//   which also covers the rounding of the test's own arithmetic.
// Against 400-bit arithmetic on 55,000 carrier, random and awkward arguments
// the largest errors seen were 2^-66.4 s (fast) and 2^-81.5 s (reference).
// The engine's tests compare the two paths over every carrier argument of
// many minutes of sound and millions of random and awkward arguments.
namespace {

constexpr double FAST_LIMIT = 0x1p20;
constexpr double STEPS_OVER_PI = 0x1.45f306dc9c883p+6;  // 256/pi
constexpr int STEPS = 512;                              // table entries per period

// pi/256 in the reference's pieces (divided by 128, which is exact): k times
// a piece is exact for k < 2^31; the seventh, below 2^-138, is left out.
constexpr double PI_OVER_256_PIECES[] = {
    PI_OVER_2_PIECES[0] * 0x1p-7, PI_OVER_2_PIECES[1] * 0x1p-7, PI_OVER_2_PIECES[2] * 0x1p-7,
    PI_OVER_2_PIECES[3] * 0x1p-7, PI_OVER_2_PIECES[4] * 0x1p-7, PI_OVER_2_PIECES[5] * 0x1p-7,
};

// sin r - r = r z (S3 + z (S5 + z S7)) and cos r - 1 = z (C2 + z (C4 + z C6)),
// z = r^2: enough for |r| <= pi/512 (the next terms are below 2^-73).
constexpr double S3 = -0x1.5555555555555p-3;
constexpr double S5 = 0x1.1111111111111p-7;
constexpr double S7 = -0x1.a01a01a01a01ap-13;
constexpr double C2 = -0.5;
constexpr double C4 = 0x1.5555555555555p-5;
constexpr double C6 = -0x1.6c16c16c16c17p-10;

struct TableEntry {
    DoubleDouble sin;
    DoubleDouble cos;
};

struct StepTable {
    TableEntry entry[STEPS];
};

// sin(i pi/256) for i = 0..128 from the reference's kernels; the rest of the
// period by symmetry, so sin 0, sin pi, cos pi/2 … are exact zeros and ones.
StepTable make_step_table()
{
    DoubleDouble quarter[129];
    for (int i = 0; i <= 128; ++i) {
        const int n = i <= 64 ? i : 128 - i;
        DoubleDouble a{0.0, 0.0};
        for (const double piece : PI_OVER_256_PIECES)
            a = add(a, n * piece);
        quarter[i] = i <= 64 ? sin_kernel(a) : cos_kernel(a);
    }
    const auto sin_step = [&](int j) {
        const int q = (j / 128) % 4;
        const int i = j % 128;
        const DoubleDouble v = (q % 2 == 0) ? quarter[i] : quarter[128 - i];
        return q < 2 ? v : DoubleDouble{-v.hi, -v.lo};
    };
    StepTable table{};
    for (int j = 0; j < STEPS; ++j)
        table.entry[j] = {sin_step(j), sin_step(j + 128)};
    return table;
}

const StepTable& step_table()
{
    static const StepTable table = make_step_table();
    return table;
}

// Half the distance from v (finite, normal) to its neighbours, the smaller one
// when v is a power of two.
double half_gap(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    const std::uint64_t exponent = bits & 0x7ff0000000000000u;
    const bool power_of_two = (bits & 0x000fffffffffffffu) == 0;
    // 2^(e - 53): the exponent field lowered by 53, or by 54 below a power of two.
    const std::uint64_t half_bits = exponent - (std::uint64_t{power_of_two ? 54u : 53u} << 52);
    double half = 0.0;
    std::memcpy(&half, &half_bits, sizeof half);
    return half;
}

// sin m for 2^-26 <= m < 2^20 into `result`; false when the reference has to decide.
bool fast_sin(double m, const StepTable& table, double& result)
{
    const double k = std::floor(m * STEPS_OVER_PI + 0.5);

    const double first = m - k * PI_OVER_256_PIECES[0];
    DoubleDouble acc = two_sum(first, -(k * PI_OVER_256_PIECES[1]));
    for (std::size_t i = 2; i < std::size(PI_OVER_256_PIECES); ++i) {
        const DoubleDouble s = two_sum(acc.hi, -(k * PI_OVER_256_PIECES[i]));
        acc = {s.hi, acc.lo + s.lo};
    }
    const DoubleDouble r = two_sum(acc.hi, acc.lo);

    const TableEntry& step = table.entry[static_cast<std::int64_t>(k) & (STEPS - 1)];
    const double z = r.hi * r.hi;
    const double sin_r_minus_r = r.hi * z * (S3 + z * (S5 + z * S7));
    const double cos_r_minus_1 = z * (C2 + z * (C4 + z * C6));

    // sin a + cos a r, the two large terms, exactly; then the small ones.
    const DoubleDouble cos_a_r = two_product(step.cos.hi, r.hi);
    const DoubleDouble head = two_sum(step.sin.hi, cos_a_r.hi);
    const double small = step.sin.hi * cos_r_minus_1 + step.cos.hi * sin_r_minus_r +
                         (head.lo + cos_a_r.lo + step.sin.lo + step.cos.hi * r.lo + step.cos.lo * r.hi);
    const DoubleDouble v = fast_two_sum(head.hi, small);

    const double magnitude = std::fabs(v.hi);
    if (!(magnitude >= 0x1p-900))  // too small for half_gap's arithmetic
        return false;
    const double bound = magnitude * 0x1p-60 + 0x1p-96;
    if (!(std::fabs(v.lo) + bound < half_gap(v.hi)))
        return false;
    result = v.hi;
    return true;
}

}  // namespace

double portable_sin_reference(double x)
{
    const double magnitude = std::fabs(x);
    if (!(magnitude < REDUCTION_LIMIT))  // also NaN and the infinities
        return std::sin(x);
    if (magnitude < 0x1p-26)  // x^3/6 is below half an ulp of x
        return x;

    const double k = std::floor(magnitude * TWO_OVER_PI + 0.5);
    DoubleDouble r{magnitude, 0.0};
    for (const double piece : PI_OVER_2_PIECES)
        r = add(r, -(k * piece));

    const auto quadrant = static_cast<long long>(k) & 3;
    const DoubleDouble v = (quadrant & 1) ? cos_kernel(r) : sin_kernel(r);
    const double unsigned_result = (quadrant & 2) ? -v.hi : v.hi;
    return x < 0 ? -unsigned_result : unsigned_result;
}

namespace {

double sin_with(double x, const StepTable& table)
{
    const double magnitude = std::fabs(x);
    if (magnitude >= 0x1p-26 && magnitude < FAST_LIMIT) {
        double v = 0.0;
        if (fast_sin(magnitude, table, v))
            return x < 0 ? -v : v;
    }
    return portable_sin_reference(x);
}

}  // namespace

double portable_sin(double x) { return sin_with(x, step_table()); }

void portable_sin(const double* x, double* out, std::size_t count)
{
    const StepTable& table = step_table();
    for (std::size_t i = 0; i < count; ++i)
        out[i] = sin_with(x[i], table);
}
