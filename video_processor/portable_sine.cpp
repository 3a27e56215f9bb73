#include "portable_sine.h"

#include <cmath>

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

double portable_sin(double x)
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
