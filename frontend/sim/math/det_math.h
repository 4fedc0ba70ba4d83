#pragma once
// Deterministic arithmetic for the simulation.
//
// Every result that feeds the world must be the same double on every machine and
// in both builds, so the simulation never calls the platform's trigonometry or
// pow (C libraries and JavaScript engines round them differently). These helpers
// use only IEEE-754 basic operations (+, -, *, /, floor, which every platform
// rounds identically; the engine is built without FMA contraction) and a
// checked-in sine table.
//
// - sin(x) = table[floor(frac(x / 2pi) * 1296)], frac(y) = y - floor(y); the
//   table has 1296 entries over one turn (sine_table.h). sin(0) is exactly 0 and
//   a non-finite x gives NaN. cos(x) = sin(x + pi/2).
// - asin: binary search of the table's first quarter (x >= 0) or third quarter
//   (x < 0), taking the nearer entry (the lower index on a tie); the angle is
//   index * 2pi/1296, negated for x < 0. NaN outside [-1, 1]. acos = pi/2 - asin.
// - atan2: a polynomial on t = min(|x|,|y|) / max(|x|,|y|), mirrored into the
//   octant and quadrant; zeros, infinities and NaN as in JavaScript's Math.atan2.
// - sqrt: Newton iteration from x/3 until two successive estimates differ by at
//   most 5e-15. NaN for negative and NaN input, infinity for infinity, 0 for 0;
//   inputs below 2^-40 are scaled by powers of four first (the absolute stopping
//   rule would stop far too early there), and the iteration is bounded (it ends
//   on a two-value cycle, where the plain rule would never stop).
// - pow(a, b): if both are safe integers, or either is not finite, the power
//   itself (integer powers are correctly rounded; non-finite operands follow
//   JavaScript's ** rules); otherwise b must be a safe integer (else
//   std::domain_error "Exponent must be a safe integer") and the result is
//   floor(a * 10^6)^b / (10^6)^b.
namespace kestrum::sim::det {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 2 * kPi;
inline constexpr double kHalfPi = kPi / 2;
// One step of the sine table: 1/1296 of a turn.
inline constexpr double kSineStep = kTwoPi / 1296;

double sin(double x);
double cos(double x);
double asin(double x);
double acos(double x);
double atan2(double y, double x);
double sqrt(double x);
double pow(double a, double b);

}  // namespace kestrum::sim::det
