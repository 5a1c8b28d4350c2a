#ifndef KX_MIN_MAX_H
#define KX_MIN_MAX_H

// Minimum, maximum and clamping for any type with operator<.

template <class T>
inline const T& kxMin(const T& a, const T& b)
{
	return a < b ? a : b;
}

template <class T>
inline const T& kxMax(const T& a, const T& b)
{
	return a > b ? a : b;
}

// The value limited to [lb, ub].
template <class T>
inline const T& kxClamped(const T& a, const T& lb, const T& ub)
{
	return a < lb ? lb : (ub < a ? ub : a);
}

template <class T>
inline void kxSetMin(T& a, const T& b)
{
	if (b < a)
		a = b;
}

template <class T>
inline void kxSetMax(T& a, const T& b)
{
	if (a < b)
		a = b;
}

// Limits a to [lb, ub] in place.
template <class T>
inline void kxClamp(T& a, const T& lb, const T& ub)
{
	if (a < lb)
		a = lb;
	else if (ub < a)
		a = ub;
}

#endif
