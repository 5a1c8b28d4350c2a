#ifndef GEOMETRY_TEST_SUPPORT_H
#define GEOMETRY_TEST_SUPPORT_H

// Poses for test scenes and a component-wise vector comparison.

#include <gtest/gtest.h>

#include "foundation/kxQuaternion.h"
#include "foundation/kxTransform.h"

// The pose with the given origin and rotation (none by default).
inline kxTransform at(const kxVector3& origin, const kxQuaternion& rotation = kxQuaternion(0, 0, 0, 1))
{
	return kxTransform(rotation, origin);
}

// A pure translation to (x, y, z).
inline kxTransform at(float x, float y, float z)
{
	kxTransform t;
	t.setIdentity();
	t.setOrigin(kxVector3(x, y, z));
	return t;
}

// x, y and z of a and b agree within tol.
inline void expectNear(const kxVector3& a, const kxVector3& b, kxScalar tol)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}

#endif
