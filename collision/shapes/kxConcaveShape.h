#ifndef KX_CONCAVE_SHAPE_H
#define KX_CONCAVE_SHAPE_H

#include "collision/shapes/kxCollisionShape.h"

class kxTriangleCallback;

// Shape made of triangles that is never tested as a whole: pair algorithms
// ask it for the triangles overlapping a box and test those one by one.
class kxConcaveShape : public kxCollisionShape
{
public:
	kxConcaveShape() : m_collisionMargin(kxScalar(0)) {}
	~kxConcaveShape() override {}

	// Margin given to the triangles produced from this shape.
	void setMargin(kxScalar collisionMargin) override { m_collisionMargin = collisionMargin; }
	kxScalar getMargin() const override { return m_collisionMargin; }

	// Calls callback->processTriangle for every triangle that may overlap the
	// local box [aabbMin, aabbMax].
	virtual void processAllTriangles(kxTriangleCallback* callback, const kxVector3& aabbMin,
									 const kxVector3& aabbMax) const = 0;

protected:
	kxScalar m_collisionMargin;
};

#endif
