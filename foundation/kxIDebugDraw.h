#ifndef KX_IDEBUG_DRAW_H
#define KX_IDEBUG_DRAW_H

// Debug-draw interface the engine calls to show wireframes, boxes, contact
// normals and frames. The application implements the abstract operations;
// every shape helper below has a default that reduces it to drawLine calls.
// All positions are world space; colours are RGB in [0, 1]; angles radians.
// Virtual slot order is part of the interface: keep it.

#include "foundation/kxTransform.h"
#include "foundation/kxVector3.h"

class kxIDebugDraw
{
public:
	// Debug-mode bits. 64..1024 are spare: they travel with the mode but
	// nothing reads them.
	enum DebugDrawModes
	{
		DRAW_WIREFRAME = 1,
		DRAW_AABB = 2,
		DRAW_FEATURES_TEXT = 4,
		DRAW_CONTACT_POINTS = 8,
		NO_DEACTIVATION = 16,
		NO_HELP_TEXT = 32,
		DRAW_CONSTRAINTS = 2048,
		DRAW_CONSTRAINT_LIMITS = 4096,
		FAST_WIREFRAME = 8192,
		DRAW_NORMALS = 16384,
	};

	// Step callers pass for arcs and sphere patches, in degrees.
	static constexpr kxScalar kDefaultStepDegrees = kxScalar(10);

	virtual ~kxIDebugDraw() {}

	virtual void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& color) = 0;
	// Default: one line in fromColor.
	virtual void drawLine(const kxVector3& from, const kxVector3& to, const kxVector3& fromColor,
						  const kxVector3& toColor);

	// Three diamonds (twelve lines) in the planes of the transform's basis.
	virtual void drawSphere(kxScalar radius, const kxTransform& transform, const kxVector3& color);
	virtual void drawSphere(const kxVector3& p, kxScalar radius, const kxVector3& color);

	// Default ignores the normals.
	virtual void drawTriangle(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2, const kxVector3& n0,
							  const kxVector3& n1, const kxVector3& n2, const kxVector3& color, kxScalar alpha);
	// Default: the three edges; alpha ignored.
	virtual void drawTriangle(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2, const kxVector3& color,
							  kxScalar alpha);

	// Contact on body B with B's normal; distance < 0 is penetration.
	virtual void drawContactPoint(const kxVector3& PointOnB, const kxVector3& normalOnB, kxScalar distance,
								  int lifeTime, const kxVector3& color) = 0;

	virtual void reportErrorWarning(const char* warningString) = 0;

	virtual void draw3dText(const kxVector3& location, const char* textString) = 0;

	virtual void setDebugMode(int debugMode) = 0;
	virtual int getDebugMode() const = 0;

	// The twelve edges of the axis-aligned box, each exactly once.
	virtual void drawAabb(const kxVector3& from, const kxVector3& to, const kxVector3& color);

	// The basis axes from the origin, orthoLen long, in dark red, green, blue.
	virtual void drawTransform(const kxTransform& transform, kxScalar orthoLen);

	// Elliptic arc in the plane spanned by axis and normal x axis, from minAngle
	// to maxAngle measured from axis; with drawSect the two radii to the ends too.
	virtual void drawArc(const kxVector3& center, const kxVector3& normal, const kxVector3& axis, kxScalar radiusA,
						 kxScalar radiusB, kxScalar minAngle, kxScalar maxAngle, const kxVector3& color, bool drawSect,
						 kxScalar stepDegrees = kDefaultStepDegrees);

	// Latitude/longitude grid over part of a sphere. Latitude (minTh..maxTh) is
	// measured from the equator towards 'up', longitude (minPs..maxPs) from
	// 'axis' around 'up'. minPs > maxPs means a full circle.
	virtual void drawSpherePatch(const kxVector3& center, const kxVector3& up, const kxVector3& axis, kxScalar radius,
								 kxScalar minTh, kxScalar maxTh, kxScalar minPs, kxScalar maxPs, const kxVector3& color,
								 kxScalar stepDegrees = kDefaultStepDegrees);

	virtual void drawBox(const kxVector3& bbMin, const kxVector3& bbMax, const kxVector3& color);
	// A local box [bbMin, bbMax] placed by trans.
	virtual void drawBox(const kxVector3& bbMin, const kxVector3& bbMax, const kxTransform& trans,
						 const kxVector3& color);

	// Capsule along local axis upAxis (0, 1, 2): two end spheres and four side lines.
	virtual void drawCapsule(kxScalar radius, kxScalar halfHeight, int upAxis, const kxTransform& transform,
							 const kxVector3& color);
	// Cylinder along local axis upAxis: two side lines and the two end circles.
	virtual void drawCylinder(kxScalar radius, kxScalar halfHeight, int upAxis, const kxTransform& transform,
							  const kxVector3& color);
	// Cone along local axis upAxis, apex at +height/2: four side lines and the base circle.
	virtual void drawCone(kxScalar radius, kxScalar height, int upAxis, const kxTransform& transform,
						  const kxVector3& color);
	// Plane n . x = planeConst (local), as a cross of two lines 200 long.
	virtual void drawPlane(const kxVector3& planeNormal, kxScalar planeConst, const kxTransform& transform,
						   const kxVector3& color);
};

#endif
