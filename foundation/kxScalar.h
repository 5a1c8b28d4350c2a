#ifndef KX_SCALAR_H
#define KX_SCALAR_H

// Scalar type, named constants and thin wrappers over the single-precision
// C math functions. Everything in the engine is computed in float.

#include <cmath>
#include <cstddef>

typedef float kxScalar;

// Single-precision machine epsilon, 2^-23.
#define KX_EPSILON 1.1920929e-07f
// Threshold for an almost-zero squared length, 2^-46.
#define KX_EPSILON2 1.4210855e-14f
// Large value used to make boxes unbounded and as "no hit yet" distance.
#define KX_LARGE_FLOAT 1e18f
// Largest finite float (used for unlimited impulse bounds).
#define KX_INFINITY 3.4028235e38f

#define KX_PI 3.1415927f
#define KX_2_PI 6.2831855f
#define KX_HALF_PI 1.5707964f
#define KX_RADS_PER_DEG 0.017453292f
#define KX_DEGS_PER_RAD 57.29578f
// 1/sqrt(2): switch between the two plane-space constructions.
#define KX_SQRT12 0.70710677f
// Largest rotation (radians) one integration step may apply: a quarter turn.
#define KX_ANGULAR_MOTION_THRESHOLD 0.7853982f

inline kxScalar kxSqrt(kxScalar x) { return sqrtf(x); }
inline kxScalar kxFabs(kxScalar x) { return fabsf(x); }
inline kxScalar kxCos(kxScalar x) { return cosf(x); }
inline kxScalar kxSin(kxScalar x) { return sinf(x); }
inline kxScalar kxTan(kxScalar x) { return tanf(x); }
inline kxScalar kxAtan(kxScalar x) { return atanf(x); }
inline kxScalar kxAtan2(kxScalar y, kxScalar x) { return atan2f(y, x); }
inline kxScalar kxExp(kxScalar x) { return expf(x); }
inline kxScalar kxLog(kxScalar x) { return logf(x); }
inline kxScalar kxPow(kxScalar x, kxScalar y) { return powf(x, y); }
inline kxScalar kxFmod(kxScalar x, kxScalar y) { return fmodf(x, y); }

// The arc functions clamp their argument to [-1, 1] so that rounding just
// outside the domain does not produce NaN.
inline kxScalar kxAcos(kxScalar x)
{
	if (x < kxScalar(-1))
		x = kxScalar(-1);
	if (x > kxScalar(1))
		x = kxScalar(1);
	return acosf(x);
}
inline kxScalar kxAsin(kxScalar x)
{
	if (x < kxScalar(-1))
		x = kxScalar(-1);
	if (x > kxScalar(1))
		x = kxScalar(1);
	return asinf(x);
}

// Float select: b when a >= 0, otherwise c (picks box corners by the sign of a direction).
inline kxScalar kxFsel(kxScalar a, kxScalar b, kxScalar c) { return a >= kxScalar(0) ? b : c; }

inline bool kxFuzzyZero(kxScalar x) { return kxFabs(x) < KX_EPSILON; }

inline kxScalar kxRadians(kxScalar degrees) { return degrees * KX_RADS_PER_DEG; }
inline kxScalar kxDegrees(kxScalar radians) { return radians * KX_DEGS_PER_RAD; }

// Brings an angle into [-pi, pi]: fmod by 2*pi, then one shift by 2*pi.
inline kxScalar kxNormalizeAngle(kxScalar angleInRadians)
{
	angleInRadians = kxFmod(angleInRadians, KX_2_PI);
	if (angleInRadians < -KX_PI)
		return angleInRadians + KX_2_PI;
	if (angleInRadians > KX_PI)
		return angleInRadians - KX_2_PI;
	return angleInRadians;
}

template <typename T>
inline void kxSwap(T& a, T& b)
{
	T tmp = a;
	a = b;
	b = tmp;
}

// The aligned allocator entry points (defined with the allocator). Declared
// here so that the class-level operators below can be used by any class that
// includes only this header.
void* kxAlignedAllocInternal(size_t size, int alignment);
void kxAlignedFreeInternal(void* ptr);

// Class-level allocation operators for engine classes: every heap instance
// comes from a 16-byte aligned block of the engine allocator. The placement
// forms only hand back the given address.
#define KX_DECLARE_ALIGNED_ALLOCATOR()                                                                  \
	inline void* operator new(size_t sizeInBytes) { return kxAlignedAllocInternal(sizeInBytes, 16); }   \
	inline void operator delete(void* ptr) { kxAlignedFreeInternal(ptr); }                              \
	inline void* operator new(size_t, void* ptr) { return ptr; }                                        \
	inline void operator delete(void*, void*) {}                                                        \
	inline void* operator new[](size_t sizeInBytes) { return kxAlignedAllocInternal(sizeInBytes, 16); } \
	inline void operator delete[](void* ptr) { kxAlignedFreeInternal(ptr); }                            \
	inline void* operator new[](size_t, void* ptr) { return ptr; }                                      \
	inline void operator delete[](void*, void*) {}

#endif
