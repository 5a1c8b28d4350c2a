#ifndef KX_CYLINDER_SHAPE_X_H
#define KX_CYLINDER_SHAPE_X_H

#include "collision/shapes/kxCylinderShape.h"

// Cylinder whose axis is the local x axis.
class kxCylinderShapeX : public kxCylinderShape
{
public:
	explicit kxCylinderShapeX(const kxVector3& halfExtents) : kxCylinderShape(halfExtents, 0) {}

	const char* getName() const override { return "CylinderX"; }
};

#endif
