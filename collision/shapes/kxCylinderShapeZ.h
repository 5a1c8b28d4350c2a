#ifndef KX_CYLINDER_SHAPE_Z_H
#define KX_CYLINDER_SHAPE_Z_H

#include "collision/shapes/kxCylinderShape.h"

// Cylinder whose axis is the local z axis.
class kxCylinderShapeZ : public kxCylinderShape
{
public:
	explicit kxCylinderShapeZ(const kxVector3& halfExtents) : kxCylinderShape(halfExtents, 2) {}

	const char* getName() const override { return "CylinderZ"; }
};

#endif
