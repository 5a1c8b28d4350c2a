#ifndef CONCAVE_SQUARE_SHAPE_H
#define CONCAVE_SQUARE_SHAPE_H

// A concave test shape: the square of side 4 in the local plane y = 0
// around the origin, as triangle 0 (above the diagonal x = z) and triangle 1
// (below it), both facing +y. Every walk hands out both triangles.

#include "foundation/kxAabbUtil.h"
#include "collision/shapes/kxConcaveShape.h"
#include "collision/shapes/kxTriangleCallback.h"

class ConcaveSquareShape : public kxConcaveShape
{
	kxVector3 m_scaling{1, 1, 1};

public:
	ConcaveSquareShape() { m_shapeType = SHAPE_TRIANGLE_MESH; }
	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override
	{
		kxTransformAabb(kxVector3(2, 0, 2), m_collisionMargin, t, aabbMin, aabbMax);
	}
	void setLocalScaling(const kxVector3& s) override { m_scaling = s; }
	const kxVector3& getLocalScaling() const override { return m_scaling; }
	void calculateLocalInertia(kxScalar, kxVector3& inertia) const override { inertia.setZero(); }
	const char* getName() const override { return "Square"; }
	void processAllTriangles(kxTriangleCallback* callback, const kxVector3&, const kxVector3&) const override
	{
		kxVector3 t0[3] = {kxVector3(-2, 0, -2), kxVector3(-2, 0, 2), kxVector3(2, 0, 2)};
		kxVector3 t1[3] = {kxVector3(-2, 0, -2), kxVector3(2, 0, 2), kxVector3(2, 0, -2)};
		callback->processTriangle(t0, 0, 0);
		callback->processTriangle(t1, 0, 1);
	}
};

#endif
